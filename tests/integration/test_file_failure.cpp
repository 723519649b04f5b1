// A file failure carries its facts, its message is made from them, and a
// screen takes the reason from the facts, whatever the words hold.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "screen/screen_kit.h"
#include "store/records.h"
#include "support/fake_platform.h"
#include "text/failure.h"

namespace px {
namespace {

TEST(FileFailure, TheMessageIsMadeFromTheFacts) {
    struct Case {
        FileFailure failure;
        const char* operation;
        // Empty when the failure concerns the file as a whole; the message then runs from the file
        // name straight to the colon.
        const char* where;
        // The errno value, or 0 when the reason was given in words.
        int error;
        // Owned strings, because strerror may reuse its buffer on the next call and a joined
        // message is a temporary.
        std::string reason;
        std::string message;
    };
    const Case cases[] = {
        {FileFailure("Cannot write", "MASTER.DAT", ENOSPC), "Cannot write", "", ENOSPC,
         std::strerror(ENOSPC), std::string("Cannot write MASTER.DAT: ") + std::strerror(ENOSPC)},
        {FileFailure("Cannot read", "MASTER.DAT", "past the end of the file", "record 17"),
         "Cannot read", "record 17", 0, "past the end of the file",
         "Cannot read MASTER.DAT record 17: past the end of the file"},
        {FileFailure("Cannot open", "NAMES.DAT", "not a regular file"), "Cannot open", "", 0,
         "not a regular file", "Cannot open NAMES.DAT: not a regular file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.failure.operation(), c.operation);
        EXPECT_EQ(c.failure.where(), c.where);
        EXPECT_EQ(c.failure.error(), c.error);
        EXPECT_EQ(c.failure.reason(), c.reason);
        EXPECT_EQ(std::string(c.failure.what()), c.message);
        // Given a file failure, this must yield the reason alone, without the operation, file or
        // place that what() puts before it.
        EXPECT_EQ(failure_reason(c.failure), c.reason);
    }
    // Another failure has no facts: its reason is its whole text.
    EXPECT_EQ(failure_reason(Failure("Bad file number: NAMES.DAT is not open")),
              "Bad file number: NAMES.DAT is not open");
}

// The store's failures say which file, where and why.
TEST(FileFailure, TheStoreGivesTheFactsOfWhatFailed) {
    TempDir dir;
    // Two blank records, so record 3 lies past the end.
    dir.write("MASTER.DAT", std::string(2 * TransactionRecord::size, ' '));
    RecordFile master(dir / "MASTER.DAT", TransactionRecord::size);
    try {
        (void)master.read(3);
        // Reached only when nothing was thrown; without it a read that returned normally would
        // pass the test unnoticed.
        ADD_FAILURE() << "read past the end";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.operation(), "Cannot read");
        EXPECT_EQ(failure.file(), "MASTER.DAT");
        EXPECT_EQ(failure.where(), "record 3");
        EXPECT_EQ(failure.reason(), "past the end of the file");
    }
    // Only the name and record number are handed in, and both must come back in the failure.
    // 9E+999999 is far above a double's largest value, about 1.8E+308.
    try {
        (void)number_in_field("9E+999999", "MASTER.DAT", 17, "charge");
        ADD_FAILURE() << "a number out of range";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.where(), "record 17");
        EXPECT_EQ(failure.reason(), "charge 9E+999999 out of range");
        EXPECT_EQ(std::string(failure.what()),
                  "Cannot read MASTER.DAT record 17: charge 9E+999999 out of range");
    }
    std::filesystem::create_directory(dir / "NAMES.DAT");
    try {
        // The constructor itself must throw, before any record is read.
        RecordFile names(dir / "NAMES.DAT", AccountRecord::size);
        ADD_FAILURE() << "a folder opened as a record file";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.file(), "NAMES.DAT");
        EXPECT_EQ(failure.error(), EISDIR);
    }
}

// A reason that itself holds ": " is shown whole; the words are never cut
// at a colon.
TEST(FileFailure, TheScreenShowsTheReasonWhole) {
    // Its full message has two colons, so keeping only what follows the last one would leave "it
    // names another file".
    const FileFailure failure("Cannot replace", "NAMES.DAT", "a link: it names another file");
    // The screen's own words replace "Cannot replace", and the reason is put in capitals.
    EXPECT_EQ(file_failure_message("CANNOT WRITE ", accounts_file, failure_reason(failure)),
              "CANNOT WRITE NAMES.DAT: A LINK: IT NAMES ANOTHER FILE");
}

}  // namespace
}  // namespace px
