// A flush the disk refuses is a failure, whatever the errno: a file system
// that remounted read-only after an I/O error answers EROFS to fsync for
// bytes it never kept. This binary puts its own fsync in front of the
// system's, so the real call fails (the file seam's hook is not involved).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "batch/batch_run.h"
#include "store/files.h"
#include "support/petalyx_jobs.h"
#include "text/text_case.h"

namespace {
// The fsync of a regular file that fails (from 1), and with what; 0: none.
std::atomic<int> failing_fsync{0};
std::atomic<int> fsync_errno{0};
std::atomic<int> fsyncs_seen{0};
}  // namespace

extern "C" int fsync(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const int n = ++fsyncs_seen;
        if (n == failing_fsync.load()) {
            errno = fsync_errno.load();
            return -1;
        }
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace px {
namespace {

struct FailingFsync {
    FailingFsync(int n, int err) {
        fsyncs_seen = 0;
        fsync_errno = err;
        failing_fsync = n;
    }
    ~FailingFsync() { failing_fsync = 0; }
};

TEST(FlushRefused, EveryErrnoOfAFileFlushIsAFailure) {
    for (int err : {EROFS, EINVAL, EIO, ENOSPC, EDQUOT}) {
        SCOPED_TRACE(reason_of(err));
        TempDir dir;
        dir.write("NAMES.DAT", "old");
        {
            FailingFsync failing(1, err);
            UniqueFd fd(::open((dir.path() / "NAMES.DAT").c_str(), O_RDWR));
            EXPECT_EQ(fileop::flush(fd.get(), dir.path() / "NAMES.DAT"), err);
        }
        {
            FailingFsync failing(1, err);
            EXPECT_THROW(replace_file(dir.path() / "NAMES.DAT", "new"), Failure);
        }
        EXPECT_EQ(dir.read("NAMES.DAT"), "old");
        EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"NAMES.DAT"});
    }
}

// Each flush of a payment refused in turn with EROFS: the screen names the
// failure every time, and the folder holds the payment whole or not at all.
TEST(FlushRefused, APaymentWhoseFlushFailsIsNeverReportedStored) {
    const std::string keys = "k1SMITH\rJOHN\rTP40\r|";
    int flushes = 0;
    {
        TempDir probe;
        write_small_shop(probe);
        FailingFsync counting(0, 0);
        run_petalyx_with_keys(probe, keys);
        flushes = fsyncs_seen.load();
    }
    ASSERT_GE(flushes, 3);  // the journal, MASTER.DAT, NAMES.DAT
    TempDir before;
    write_small_shop(before);
    for (int n = 1; n <= flushes; ++n) {
        SCOPED_TRACE("flush " + std::to_string(n));
        TempDir dir;
        write_small_shop(dir);
        std::string screens;
        {
            FailingFsync failing(n, EROFS);
            screens = run_petalyx_with_keys(dir, keys, true);
        }
        EXPECT_NE(upper(screens).find("READ-ONLY FILE SYSTEM"), std::string::npos) << screens;
        run_petalyx_with_keys(dir, "k8Y");  // a start completes or drops the journal
        const std::string master = dir.read("MASTER.DAT");
        EXPECT_TRUE(master == before.read("MASTER.DAT") || master.size() == 4 * 132)
            << master.size();
        if (master == before.read("MASTER.DAT"))
            EXPECT_EQ(dir.read("NAMES.DAT"), before.read("NAMES.DAT"));
        else
            EXPECT_NE(dir.read("NAMES.DAT"), before.read("NAMES.DAT"));
    }
}

TEST(FlushRefused, AnExportWhoseFlushFailsFailsAndLeavesTheOldOutput) {
    TempDir dir;
    write_small_shop(dir);
    dir.write("out.journal", "the old export");
    Streams streams;
    {
        FailingFsync failing(1, EROFS);
        streams = run_petalyx_caught({"--export", "ledger", "--data", dir.path().string(),
                                      "--output", (dir.path() / "out.journal").string()});
    }
    EXPECT_NE(streams.status, 0);
    EXPECT_NE(streams.err.find("Read-only file system"), std::string::npos) << streams.err;
    EXPECT_EQ(dir.read("out.journal"), "the old export");
}

}  // namespace
}  // namespace px
