// The failure log of the data folder: one line per failure, appended, never
// through a planted link, never a failure of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "store/failure_log.h"
#include "support/fake_platform.h"

namespace px {
namespace {

TEST(FailureLog, AppendsOneLineWithDateTimeProgramAndReason) {
    TempDir dir;
    FakePlatform fake(dir.path());
    set_logging_program("TALLIX");
    log_failure(fake, "Cannot write MASTER.DAT: No space left on device");
    fake.time = "14:06:00";
    log_failure(fake,
                "Device fault: printer command lp ended with status 1: lp: Unable to\r\n"
                "connect\x1b[2J");
    set_logging_program("PETALYX");
    EXPECT_EQ(dir.read("PETALYX.LOG"),
              "03-15-1994 14:05:09 TALLIX Cannot write MASTER.DAT: No space left on device\n"
              "03-15-1994 14:06:00 TALLIX Device fault: printer command lp ended with status 1: "
              "lp: Unable to??connect?[2J\n");
}

TEST(FailureLog, APlantedLinkOrAFifoIsNotWrittenAndNothingFails) {
    TempDir dir, elsewhere;
    elsewhere.write("shadow", "secret\n");
    std::filesystem::create_symlink(elsewhere / "shadow", dir / "PETALYX.LOG");
    log_failure(dir.path(), "PETALYX", "Cannot read NAMES.DAT: Input/output error");
    EXPECT_EQ(elsewhere.read("shadow"), "secret\n");

    TempDir fifo_dir;
    ASSERT_EQ(::mkfifo((fifo_dir / "PETALYX.LOG").c_str(), 0644), 0);
    log_failure(fifo_dir.path(), "PETALYX", "must not hang");  // no reader: must not block

    // A folder that is gone: nothing to write to, nothing thrown.
    log_failure(dir / "GONE", "PETALYX", "nowhere");
}

}  // namespace
}  // namespace px
