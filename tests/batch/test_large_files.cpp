// Files of any size: the whole-file readers stream in flat memory, and a
// settings file far larger than any written is refused as damaged before
// it is read. Run under an address-space limit (as `ulimit -v`) with sparse
// files of 5 GB, which take no disk and read as bytes of value 0.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "batch_run.h"
#include "support/petalyx_jobs.h"

namespace px {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

// The sanitizer's shadow memory alone is more address space than any limit
// that shows a reader's memory flat.
class LargeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (address_sanitizer) GTEST_SKIP() << "an address-space limit and AddressSanitizer";
    }
};

constexpr long long five_gb = 5LL << 30;
// Far below the 3x the file's size a reader that holds the file would take.
constexpr rlim_t memory_limit = 2ULL << 30;

struct LimitedRun {
    int status = -1;  // the exit status, -1 when killed by a signal
    std::string err;
    std::size_t out_bytes = 0;
    std::string out_start;  // its first bytes
};

// `petalyx ARGS` in a child under the limit; its standard output drained
// through a pipe (an export of 5 GB is large), standard error kept.
LimitedRun run_limited(const TempDir& dir, const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) std::abort();
    const auto err_file = dir / "stderr.txt";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        ::dup2(out[1], STDOUT_FILENO);
        std::FILE* err = std::fopen(err_file.c_str(), "w");
        ::dup2(::fileno(err), STDERR_FILENO);
        const rlimit limit{memory_limit, memory_limit};
        ::setrlimit(RLIMIT_AS, &limit);
        const int status = run_petalyx(args);
        std::fflush(nullptr);
        ::_exit(status);
    }
    ::close(out[1]);
    LimitedRun run;
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        if (run.out_start.size() < 4096) run.out_start.append(buffer, static_cast<std::size_t>(n));
        run.out_bytes += static_cast<std::size_t>(n);
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = dir.read("stderr.txt");
    std::filesystem::remove(err_file);
    return run;
}

void make_sparse(const TempDir& dir, const char* name) {
    dir.write(name, "");
    ASSERT_EQ(::truncate((dir / name).c_str(), five_gb), 0);
}

TEST_F(LargeFiles, ASparseFiveGbMasterIsReadThroughInFlatMemory) {
    TempDir dir;
    write_small_shop(dir);
    make_sparse(dir, "MASTER.DAT");
    const std::string data = dir.path().string();
    const long long records = five_gb / 132;

    const LimitedRun check = run_limited(dir, {"--check", "--data", data});
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_EQ(check.err, "");
    // One note for the hole, not one per record; the accounts' balances
    // cannot be met by nothing.
    EXPECT_NE(check.out_start.find("note: MASTER.DAT records 1 to " + std::to_string(records) +
                                   " hold only bytes of value 0, as a repair leaves dropped "
                                   "records' places\n"),
              std::string::npos)
        << check.out_start;
    EXPECT_NE(check.out_start.find("MASTER.DAT ends in " + std::to_string(five_gb % 132) +
                                   " bytes that are not a whole record\n"),
              std::string::npos)
        << check.out_start;
    EXPECT_LT(check.out_bytes, 4096u);

    const LimitedRun aging =
        run_limited(dir, {"--report", "aging", "--data", data, "--as-of", "03-31-1994"});
    EXPECT_EQ(aging.status, 0) << aging.err;
    EXPECT_NE(aging.out_start.find("AGING OF THE CHARGE ACCOUNTS AS OF 03-31-1994"),
              std::string::npos);

    const LimitedRun csv = run_limited(dir, {"--export", "csv-transactions", "--data", data});
    EXPECT_EQ(csv.status, 0) << csv.err;
    // A row per record: the header, then every record of the file.
    EXPECT_GT(csv.out_bytes, static_cast<std::size_t>(records) * 20);
    EXPECT_NE(csv.err.find(std::to_string(records) +
                           " records of MASTER.DAT with a number or a date that cannot be read, "
                           "exported and marked: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, "
                           "15, 16, 17, 18, 19, 20, ...\n"),
              std::string::npos)
        << csv.err;
}

TEST_F(LargeFiles, ASparseFiveGbNamesIsOneFindingInFlatMemory) {
    TempDir dir;
    make_sparse(dir, "NAMES.DAT");
    const LimitedRun check = run_limited(dir, {"--check", "--data", dir.path().string()});
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_EQ(check.out_start, "NAMES.DAT records 1 to " + std::to_string(five_gb / 129) +
                                   ": hold only bytes of value 0\n"
                                   "NAMES.DAT ends in " +
                                   std::to_string(five_gb % 129) +
                                   " bytes that are not a whole record\n"
                                   "2 problems in " +
                                   dir.path().string() + "\n");
}

// A 5 GB PETALYX.INI is damaged, not read: every batch command runs with
// the delivered settings and ends as it would without it.
TEST_F(LargeFiles, AFiveGbSettingsFileStopsNoBatchCommand) {
    TempDir dir;
    write_small_shop(dir);
    make_sparse(dir, "PETALYX.INI");
    const std::string data = dir.path().string();
    const std::vector<std::vector<std::string>> commands = {
        {"--check", "--data", data},
        {"--report", "aging", "--data", data, "--as-of", "03-31-1994"},
        {"--export", "ledger", "--data", data},
        {"--statements-pdf", (dir / "pdf").string(), "--data", data},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        const LimitedRun run = run_limited(dir, args);
        EXPECT_NE(run.status, -1);
        EXPECT_EQ(run.err.find("bad_alloc"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
        if (args[0] != "--statements-pdf") {
            EXPECT_EQ(run.status, 0) << run.err;
        }
    }
}

// A 5 GB CONFIG.DAT or INVDATE.DAT is named as damaged where it is read.
TEST_F(LargeFiles, AFiveGbShopSettingsFileIsNamedAsDamaged) {
    TempDir dir;
    write_small_shop(dir);
    make_sparse(dir, "CONFIG.DAT");
    const LimitedRun pdf = run_limited(
        dir, {"--statements-pdf", (dir / "pdf").string(), "--data", dir.path().string()});
    EXPECT_NE(pdf.status, 0);
    EXPECT_NE(pdf.err.find("cannot read CONFIG.DAT: damaged: 5368709120 bytes, not a settings "
                           "file"),
              std::string::npos)
        << pdf.err;

    // The program itself, at its start.
    std::string screens;
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{memory_limit, memory_limit};
        ::setrlimit(RLIMIT_AS, &limit);
        screens = run_petalyx_with_keys(dir, "", true);
        ::_exit(screens.find("CANNOT READ CONFIG.DAT: DAMAGED: 5368709120 BYTES, NOT A SETTINGS "
                             "FILE") != std::string::npos
                    ? 0
                    : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace px
