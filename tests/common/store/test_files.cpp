// The file layer: whole-file reads that tell missing from unreadable, and
// replacements that leave the old file or the new one, whole, at every
// point a program can be killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "store/files.h"
#include "store/internal/files.h"
#include "support/crash.h"
#include "support/odd_targets.h"
#include "support/temp_dir.h"
#include "text/failure.h"

namespace px {
namespace {

// Counts every entry of the folder, links included, so that a temporary file left behind shows
// whatever its name is.
std::size_t files_in(const TempDir& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++n;
    return n;
}

TEST(ReadFile, TellsMissingUnreadableAndRead) {
    TempDir dir;
    dir.write("DATE.DAT", "03-01-1994\r\n");
    std::filesystem::create_directory(dir / "FOLDER.DAT");
    ::mkfifo((dir / "PIPE.DAT").c_str(), 0644);  // must not hang
    // A link that leads nowhere is read as missing, the same as a name that does not exist, and
    // not as unreadable.
    std::filesystem::create_symlink(dir / "GONE.DAT", dir / "DANGLING.DAT");

    struct Case {
        const char* name;
        FileRead::State state;
        std::string bytes, reason;
    };
    for (const Case& c :
         {Case{"DATE.DAT", FileRead::State::read, "03-01-1994\r\n", ""},
          Case{"NONE.DAT", FileRead::State::missing, "", ""},
          Case{"DANGLING.DAT", FileRead::State::missing, "", ""},
          Case{"FOLDER.DAT", FileRead::State::unreadable, "", "Is a directory"},
          Case{"PIPE.DAT", FileRead::State::unreadable, "", "not a regular file"}}) {
        FileRead r = read_file(dir / c.name);
        EXPECT_EQ(r.state, c.state) << c.name;
        EXPECT_EQ(r.bytes, c.bytes) << c.name;
        EXPECT_EQ(r.reason, c.reason) << c.name;
    }
}

TEST(ReplaceFile, KilledAtEveryStepLeavesTheOldFileOrTheNewOne) {
    // The two contents differ in length and in every byte, so a half-written or mixed file can
    // equal neither.
    const std::string old_bytes(129 * 3, 'O'), new_bytes(129 * 5, 'N');
    // The job keeps a reference to the folder, not a copy, so the TempDir passed in must live
    // until the job has run.
    auto job = [&](const TempDir& dir) {
        return [&] { replace_file(dir / "NAMES.DAT", new_bytes); };
    };
    TempDir probe;
    probe.write("NAMES.DAT", old_bytes);
    const int steps = count_file_operations(job(probe));
    EXPECT_EQ(steps, 4);  // write, flush, rename, flush of the folder
    bool saw_old = false, saw_new = false;
    // The last round, steps + 1, names an operation that is not reached. It shows that the job
    // runs to its end when nothing kills it.
    for (int n = 1; n <= steps + 1; ++n) {
        TempDir dir;
        dir.write("NAMES.DAT", old_bytes);
        CrashRun run = run_killed_at(n, job(dir));
        EXPECT_EQ(run.killed, n <= steps) << n;
        std::string now = dir.read("NAMES.DAT");
        EXPECT_TRUE(now == old_bytes || now == new_bytes) << "after a kill at " << n;
        saw_old |= now == old_bytes;
        saw_new |= now == new_bytes;
    }
    // Without this the loop would also pass if the file were never replaced, or if each kill came
    // too late to matter.
    EXPECT_TRUE(saw_old && saw_new);
}

TEST(ReplaceFile, FailureKeepsTheOldFileAndLeavesNoTemporaryFile) {
    // These are the write, the flush and the rename. The fourth operation is left out because the
    // new file already stands under the name when the folder is flushed.
    for (int n = 1; n <= 3; ++n) {
        TempDir dir;
        dir.write("INVDATE.DAT", "02-10-1994\r\n");
        try {
            run_failing_at(n, n == 1 ? ENOSPC : EIO,
                           [&] { replace_file(dir / "INVDATE.DAT", "03-15-1994\r\n"); });
            ADD_FAILURE() << "no failure at " << n;
        } catch (const Failure& failure) {
            // The message must name the file the caller asked for, not the temporary one that the
            // bytes were going to.
            EXPECT_NE(std::string(failure.what()).find("INVDATE.DAT: "), std::string::npos);
        }
        EXPECT_EQ(dir.read("INVDATE.DAT"), "02-10-1994\r\n") << n;
        EXPECT_EQ(files_in(dir), 1u) << n;
    }
}

TEST(ReplaceFile, PlantedLinksAreNotFollowedAndADataFileLinkStays) {
    TempDir dir, elsewhere;
    elsewhere.write("REAL.DAT", "old");
    std::filesystem::create_symlink(elsewhere / "REAL.DAT", dir / "NAMES.DAT");
    // The link is followed to the real file, which is the one replaced. Renaming over the link
    // instead would cut the data folder off from the place where its file is kept.
    replace_file(dir / "NAMES.DAT", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "NAMES.DAT"));
    EXPECT_EQ(elsewhere.read("REAL.DAT"), "new");
    EXPECT_EQ(files_in(elsewhere), 1u);
}

// A link under a data file's name that leads to anything but a regular
// file (a device, a FIFO, a folder, a socket, nothing) is refused before
// anything is written: the machine's own devices were replaced this way.
TEST(ReplaceFile, ALinkIsFollowedOnlyToARegularFile) {
    for (const OddTargetCase& c : odd_targets()) {
        TempDir dir, elsewhere;
        if (!plant_link_to(c.kind, dir / "MASTER.DAT", elsewhere.path())) {
            ADD_FAILURE() << c.what << " cannot be made here";
            continue;
        }
        const std::string refusal = std::string("Cannot replace MASTER.DAT: ") + c.refusal;
        // Both ways of replacing are tried on the same link, the single call and the one in steps.
        // The second round also shows that the first refusal left the link usable for the test.
        for (int streamed = 0; streamed < 2; ++streamed) {
            try {
                // The whole sequence is inside the try, so the test does not fix which of the
                // three steps refuses.
                if (streamed) {
                    FileReplacement replacement(dir / "MASTER.DAT");
                    replacement.write("records");
                    replacement.commit();
                } else {
                    replace_file(dir / "MASTER.DAT", "records");
                }
                ADD_FAILURE() << c.what << ": replaced";
            } catch (const FileFailure& failure) {
                EXPECT_EQ(failure.what(), refusal);
            }
            EXPECT_TRUE(target_untouched(c.kind, elsewhere.path())) << c.what;
            EXPECT_TRUE(std::filesystem::is_symlink(dir / "MASTER.DAT")) << c.what;
            EXPECT_EQ(files_in(dir), 1u) << c.what;
        }
    }
}

TEST(ReplaceFile, ADeviceOrFifoUnderTheNameItselfIsRefused) {
    for (OddTarget kind : {OddTarget::device, OddTarget::fifo}) {
        TempDir dir;
        ASSERT_TRUE(make_odd_target(kind, dir / "NAMES.DAT"));
        EXPECT_THROW(replace_file(dir / "NAMES.DAT", "new"), FileFailure);
        struct stat st {};
        // The name itself is examined, not what it may lead to, and it must still be something
        // other than a regular file.
        ASSERT_EQ(::lstat((dir / "NAMES.DAT").c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode));
        EXPECT_EQ(files_in(dir), 1u);
    }
}

// In a drive folder the names are replaced, never followed: a link planted
// there is replaced by the file and what it pointed at stays as it was,
// whatever it is.
TEST(ReplaceFile, ANameReplacedWithoutFollowingReplacesTheLinkItself) {
    TempDir drive, elsewhere;
    elsewhere.write("victim", "keep me");
    std::filesystem::create_symlink(elsewhere / "victim", drive / "NAMES.DAT");
    ASSERT_TRUE(plant_link_to(OddTarget::device, drive / "MASTER.DAT", elsewhere.path()));
    // With following off, the name in the folder is what gets replaced. The device behind the
    // second link would be refused if the link were followed, so this write succeeds only because
    // it is not.
    const ReplaceRules drive_names{.follow_link = false, .rights = std::nullopt};
    replace_file(drive / "NAMES.DAT", "names", drive_names);
    replace_file(drive / "MASTER.DAT", "master", drive_names);
    EXPECT_FALSE(std::filesystem::is_symlink(drive / "NAMES.DAT"));
    EXPECT_FALSE(std::filesystem::is_symlink(drive / "MASTER.DAT"));
    EXPECT_EQ(drive.read("NAMES.DAT"), "names");
    EXPECT_EQ(drive.read("MASTER.DAT"), "master");
    EXPECT_EQ(elsewhere.read("victim"), "keep me");
    EXPECT_TRUE(std::filesystem::is_character_file(elsewhere / "target"));
}

// A group other than the user's own, that the test may give files: any
// group as root, otherwise a further group of the user's (none: skipped).
std::optional<gid_t> another_group() {
    // Root may give a file to any group number, whether or not a group is listed under it.
    if (::geteuid() == 0) return static_cast<gid_t>(4242);
    gid_t groups[64];
    // On failure, as with more than 64 groups, the result is -1. The loop is then passed over and
    // the caller sees no group.
    const int n = ::getgroups(64, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != ::getegid()) return groups[i];
    return std::nullopt;
}

struct Rights {
    mode_t mode;
    gid_t group;
    bool operator==(const Rights&) const = default;
};
Rights rights_at(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    // The mask keeps the permission bits with the set-id and sticky bits, and drops the bits that
    // give the type of file.
    return {st.st_mode & 07777, st.st_gid};
}
void give(const std::filesystem::path& path, Rights rights) {
    // The group is changed before the mode because a change of group may clear set-id bits. The
    // user -1 leaves the owner as it is.
    ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), rights.group), 0);
    ASSERT_EQ(::chmod(path.c_str(), rights.mode), 0);
}
// Lets a failed comparison print the mode in octal, as it is written in the tests, and puts the
// stream back to decimal for the group.
std::ostream& operator<<(std::ostream& out, const Rights& r) {
    return out << std::oct << r.mode << std::dec << " group " << r.group;
}

// A replacement keeps the mode and group of what it replaces (clerks of a
// group-shared folder keep their access); a copy takes the source's, so a
// private data file never becomes readable by all on the backup drive.
TEST(ReplaceFile, ReplacementsKeepModeAndGroupAndCopiesTakeTheSources) {
    const auto group = another_group();
    if (!group) GTEST_SKIP() << "the user belongs to no second group";
    TempDir data, drive;
    data.write("NAMES.DAT", "old");
    give(data / "NAMES.DAT", {0660, *group});
    replace_file(data / "NAMES.DAT", "new");
    EXPECT_EQ(rights_at(data / "NAMES.DAT"), (Rights{0660, *group}));

    // Through a link to a file elsewhere: the file there keeps its rights.
    TempDir elsewhere;
    elsewhere.write("MASTER.DAT", "old");
    give(elsewhere / "MASTER.DAT", {0640, *group});
    std::filesystem::create_symlink(elsewhere / "MASTER.DAT", data / "MASTER.DAT");
    replace_file(data / "MASTER.DAT", "new");
    EXPECT_EQ(rights_at(elsewhere / "MASTER.DAT"), (Rights{0640, *group}));

    data.write("CONFIG.DAT", "private");
    give(data / "CONFIG.DAT", {0600, *group});
    drive.write("CONFIG.DAT", "an older backup");
    give(drive / "CONFIG.DAT", {0644, ::getegid()});
    // The older backup could be read by all, and keeping its mode would open the private file to
    // them. The copy must end with the source's 0600 instead.
    copy_file_whole(data / "CONFIG.DAT", drive / "CONFIG.DAT", false);
    EXPECT_EQ(drive.read("CONFIG.DAT"), "private");
    EXPECT_EQ(rights_at(drive / "CONFIG.DAT"), (Rights{0600, *group}));
    // There is no earlier file here to take rights from, so mode and group can only come from the
    // source or from the defaults for a new file.
    copy_file_whole(data / "NAMES.DAT", drive / "NEW.DAT", false);
    EXPECT_EQ(rights_at(drive / "NEW.DAT"), (Rights{0660, *group}));
}

// Small blocks for a test: a file of a few hundred bytes is copied or
// written in many blocks, as a large one is.
class SmallBlocks {
public:
    // The block size belongs to the file layer and not to this object, so the destructor must
    // reset it for later tests. Copying is barred because the end of a copy would reset it too
    // early.
    explicit SmallBlocks(std::size_t bytes) { set_stream_block_bytes(bytes); }
    ~SmallBlocks() { set_stream_block_bytes(0); }
    SmallBlocks(const SmallBlocks&) = delete;
    SmallBlocks& operator=(const SmallBlocks&) = delete;
};

// Bytes that show where each one came from: no two blocks alike.
std::string numbered_bytes(std::size_t size) {
    std::string bytes;
    // The numbers keep growing, so a block that is lost, repeated or out of place changes the
    // text. For size 5 the loop stops at "0,1,2," and the cut leaves "0,1,2".
    for (std::size_t i = 0; bytes.size() < size; ++i) bytes += std::to_string(i) + ",";
    bytes.resize(size);
    return bytes;
}

TEST(CopyFileWhole, CopiesInBlocksAndIsOldOrNewAtEveryKill) {
    const std::string old_bytes = "the copy of last time";
    struct Case {
        std::size_t size;
        int writes;  // blocks of 100 bytes; an empty file is one write
    };
    // The sizes lie around one block: 100 bytes still fit in one write, 101 need two, and 1234
    // need twelve full blocks and one of 34 bytes.
    for (const Case& c : {Case{0, 1}, Case{99, 1}, Case{100, 1}, Case{101, 2}, Case{1234, 13}}) {
        SmallBlocks blocks(100);
        const std::string new_bytes = numbered_bytes(c.size);
        auto job = [](const TempDir& dir) {
            return [&dir] { copy_file_whole(dir / "MASTER.DAT", dir / "MASTER.OLD"); };
        };
        TempDir probe;
        probe.write("MASTER.DAT", new_bytes);
        probe.write("MASTER.OLD", old_bytes);
        // This list includes the read of the source, while the count used for the kills below does
        // not. That is why it is longer by one: writes + 4 against writes + 3.
        const auto ops = file_operations_of(job(probe));
        // Stops the test here if the number is wrong, because the loop below takes entries of the
        // list by their position.
        ASSERT_EQ(ops.size(), static_cast<std::size_t>(c.writes) + 4) << c.size;
        EXPECT_EQ(ops.front(), (SeenOp{FileOp::read, "MASTER.DAT"})) << c.size;
        for (int i = 1; i <= c.writes; ++i) EXPECT_EQ(ops[i].op, FileOp::write) << c.size;
        EXPECT_EQ(probe.read("MASTER.OLD"), new_bytes) << c.size;
        EXPECT_EQ(probe.read("MASTER.DAT"), new_bytes) << c.size;

        const int steps = count_file_operations(job(probe));
        ASSERT_EQ(steps, c.writes + 3) << c.size;
        // For 101 bytes there are 5 steps: kills at 1 to 4 leave the old copy, and a kill at 5 or
        // an undisturbed run leaves the new one. The source must stay whole in each case.
        for (int n = 1; n <= steps + 1; ++n) {
            TempDir dir;
            dir.write("MASTER.DAT", new_bytes);
            dir.write("MASTER.OLD", old_bytes);
            CrashRun run = run_killed_at(n, job(dir));
            EXPECT_EQ(run.killed, n <= steps) << c.size << " killed at " << n;
            const std::string now = dir.read("MASTER.OLD");
            // The rename is the third operation from the end.
            EXPECT_EQ(now, n <= steps - 1 ? old_bytes : new_bytes) << c.size << " killed at " << n;
            EXPECT_EQ(dir.read("MASTER.DAT"), new_bytes);
        }
        for (int n = 1; n <= steps; ++n) {
            TempDir dir;
            dir.write("MASTER.DAT", new_bytes);
            dir.write("MASTER.OLD", old_bytes);
            std::string failure;
            run_failing_at(n, ENOSPC, [&] {
                // The failure is caught inside the job so that its text can be kept and the checks
                // below can run. An empty text would mean that the copy hid the failure.
                try {
                    copy_file_whole(dir / "MASTER.DAT", dir / "MASTER.OLD");
                } catch (const Failure& f) {
                    failure = f.what();
                }
            });
            EXPECT_NE(failure.find("MASTER.OLD: No space left on device"), std::string::npos)
                << c.size << " failing at " << n << ": " << failure;
            // At the last step the copy is in place although the call reports a failure, so a
            // failure does not by itself mean that the old file is still there.
            EXPECT_EQ(dir.read("MASTER.OLD"), n == steps ? new_bytes : old_bytes)
                << c.size << " failing at " << n;
            // No temporary file is left behind.
            EXPECT_EQ(files_in(dir), 2u) << c.size << " failing at " << n;
        }
    }
}

TEST(CopyFileWhole, RefusesWhatAReadRefuses) {
    TempDir dir;
    std::filesystem::create_directory(dir / "FOLDER.DAT");
    ::mkfifo((dir / "PIPE.DAT").c_str(), 0644);  // must not hang
    std::filesystem::create_symlink(dir / "GONE.DAT", dir / "DANGLING.DAT");
    dir.write("MASTER.OLD", "kept");
    struct Case {
        const char* name;
        std::string failure;
    };
    for (const Case& c :
         {Case{"NONE.DAT", "Cannot read NONE.DAT: No such file or directory"},
          Case{"DANGLING.DAT", "Cannot read DANGLING.DAT: No such file or directory"},
          Case{"FOLDER.DAT", "Cannot read FOLDER.DAT: Is a directory"},
          Case{"PIPE.DAT", "Cannot read PIPE.DAT: not a regular file"}}) {
        try {
            copy_file_whole(dir / c.name, dir / "MASTER.OLD");
            ADD_FAILURE() << c.name << " was copied";
        } catch (const Failure& f) {
            EXPECT_EQ(std::string(f.what()), c.failure);
        }
        EXPECT_EQ(dir.read("MASTER.OLD"), "kept") << c.name;
        // The four entries are the folder, the FIFO, the dangling link and the kept copy. A fifth
        // would be a temporary file made before the source was refused.
        EXPECT_EQ(files_in(dir), 4u) << c.name;
    }
}

TEST(FileReplacement, WritesAndCopiesAsItGoesAndTellsWhenItIsInPlace) {
    TempDir dir;
    const std::string source = numbered_bytes(250);
    dir.write("SOURCE.DAT", source);
    dir.write("CORRECT.DAT", "old");
    UniqueFd from(::open((dir / "SOURCE.DAT").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(from);
    {
        SmallBlocks blocks(100);
        FileReplacement r(dir / "CORRECT.DAT");
        r.write("head,");
        // The 250 bytes go through in blocks of 100 between the two short writes, so the result
        // also shows that writes and copies keep their order.
        r.copy_from(from.get());
        r.write(",tail");
        EXPECT_EQ(dir.read("CORRECT.DAT"), "old");  // untouched until commit
        EXPECT_FALSE(r.in_place());
        r.commit();
        EXPECT_TRUE(r.in_place());
    }
    EXPECT_EQ(dir.read("CORRECT.DAT"), "head," + source + ",tail");

    // Refused at the rename: not in place; refused at the folder's flush: in place.
    for (int n : {3, 4}) {
        TempDir d;
        d.write("CORRECT.DAT", "old");
        bool in_place = false;
        run_failing_at(n, EIO, [&] {
            FileReplacement r(d / "CORRECT.DAT");
            r.write("new");
            try {
                r.commit();
            } catch (const Failure&) {
                // Taken out while the replacement still exists, since it ends with the job and the
                // check comes after.
                in_place = r.in_place();
            }
        });
        EXPECT_EQ(in_place, n == 4) << n;
        EXPECT_EQ(d.read("CORRECT.DAT"), n == 4 ? "new" : "old") << n;
    }
}

// Text in many pieces (more than one writev takes, some empty) goes out
// whole and in order, and the seam sees one write.
TEST(FileReplacement, PiecesGoOutInOrderAsOneWrite) {
    TempDir dir;
    std::vector<std::string> texts;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        // Every fifth text is empty, which gives 600 empty pieces among 2400 with text. An empty
        // piece must neither end the output early nor shift what follows.
        texts.push_back(i % 5 == 0 ? "" : std::to_string(i) + ",");
        expected += texts.back();
    }
    // The views are made after the last text is added. A growing vector moves its strings, and
    // views taken earlier could point at memory no longer in use.
    const std::vector<std::string_view> pieces(texts.begin(), texts.end());
    const std::vector<SeenOp> ops = file_operations_of([&] {
        FileReplacement r(dir / "OUT.TXT");
        r.write_pieces(pieces);
        r.commit();
    });
    EXPECT_EQ(dir.read("OUT.TXT"), expected);
    EXPECT_EQ(std::count_if(ops.begin(), ops.end(),
                            [](const SeenOp& op) { return op.op == FileOp::write; }),
              1);
}

// A destination the kernel will not copy into (opened to append) takes the
// copy through a buffer, the same bytes.
TEST(CopyRange, ABufferDoesWhatTheKernelWillNot) {
    TempDir dir;
    const std::string source = numbered_bytes(3000);
    dir.write("FROM.DAT", source);
    dir.write("TO.DAT", "start:");
    UniqueFd from(::open((dir / "FROM.DAT").c_str(), O_RDONLY | O_CLOEXEC));
    UniqueFd to(::open((dir / "TO.DAT").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    ASSERT_TRUE(from && to);
    std::size_t copied = 0;
    // The copy starts at byte 1000 of 3000 and may take up to 5000, so it meets the end of the
    // source after 2000. That is no error: the result is 0 and the count tells how much was
    // copied.
    EXPECT_EQ(fileop::copy_range(from.get(), 1000, to.get(), 5000, dir / "TO.DAT", copied), 0);
    EXPECT_EQ(copied, 2000u);  // the end of the source
    // A file opened to append takes new bytes at its end, so the text already there must still
    // stand in front.
    EXPECT_EQ(dir.read("TO.DAT"), "start:" + source.substr(1000));
}

}  // namespace
}  // namespace px
