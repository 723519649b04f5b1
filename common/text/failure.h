// A failure of the kind the current failure handler takes over: printer not
// ready, read past the end of a file, a program that cannot be started, a
// disk error, an impossible screen position.
#pragma once

#include <stdexcept>

namespace px {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A data file that could not be opened, read or written. The text names the
// file and gives the system's reason after the last ": " ("Cannot write
// MASTER.DAT: No space left on device"), or names the record that cannot be
// read ("Cannot read MASTER.DAT record 17: ...").
struct FileFailure : Failure {
    using Failure::Failure;
};

}  // namespace px
