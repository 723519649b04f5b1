// A failure of the kind the current failure handler takes over: printer not
// ready, read past the end of a file, a program that cannot be started, a
// disk error, an impossible screen position.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace px {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A data file that could not be opened, read or written, with its facts:
// what was being done, the file, where in it, and the reason: the system's
// error number, or words of the system's own where there is none. The
// message is made from the facts; a screen that names the file or the
// reason takes them from here, never out of the message.
//
//   FileFailure("Cannot write", "MASTER.DAT", ENOSPC).what()
//       // "Cannot write MASTER.DAT: No space left on device"
//   FileFailure("Cannot read", "MASTER.DAT", "past the end of the file", "record 17").what()
//       // "Cannot read MASTER.DAT record 17: past the end of the file"
//   FileFailure("", "CONFIG.DAT", "line 2 (the shop's name) ...", "is damaged").what()
//       // "CONFIG.DAT is damaged: line 2 (the shop's name) ..."
struct FileFailure : Failure {
    FileFailure(std::string operation, std::string file, int error, std::string where = {})
        : FileFailure(std::move(operation), std::move(file), std::strerror(error), error,
                      std::move(where)) {}
    FileFailure(std::string operation, std::string file, std::string reason, std::string where = {})
        : FileFailure(std::move(operation), std::move(file), std::move(reason), 0,
                      std::move(where)) {}

    const std::string& operation() const { return operation_; }  // "Cannot write"
    const std::string& file() const { return file_; }            // "MASTER.DAT"
    const std::string& where() const { return where_; }          // "record 17", or ""
    int error() const { return error_; }  // the errno; 0 when the reason is not one
    const std::string& reason() const { return reason_; }  // "No space left on device"

private:
    FileFailure(std::string operation, std::string file, std::string reason, int error,
                std::string where)
        : Failure(message(operation, file, where, reason)),
          operation_(std::move(operation)),
          file_(std::move(file)),
          where_(std::move(where)),
          reason_(std::move(reason)),
          error_(error) {}

    static std::string message(const std::string& operation, const std::string& file,
                               const std::string& where, const std::string& reason) {
        return (operation.empty() ? "" : operation + " ") + file +
               (where.empty() ? "" : " " + where) + ": " + reason;
    }

    std::string operation_, file_, where_, reason_;
    int error_ = 0;
};

// The reason of a failure for a screen that names it: a file failure's
// own reason ("No space left on device"), any other failure's whole text.
inline std::string failure_reason(const Failure& failure) {
    if (const auto* file = dynamic_cast<const FileFailure*>(&failure)) return file->reason();
    return failure.what();
}

}  // namespace px
