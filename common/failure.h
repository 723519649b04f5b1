// A failure of the kind the current failure handler takes over: printer not
// ready, read past the end of a file, a program that cannot be started, a
// disk error, an impossible screen position.
#pragma once

#include <stdexcept>

namespace px {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace px
