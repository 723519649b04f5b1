// The seams between the programs and the machine: keyboard, clock, sound,
// printer, program chaining and the data folder. Every screen talks to the
// outside only through a Platform, so the tests can run every step
// in-process against a scripted one.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "screen/screen_io.h"
#include "store/data_names.h"
#include "text/print_job.h"

namespace px {

class Platform : public ScreenIo {
public:
    explicit Platform(std::filesystem::path data_dir);

    // The data folder and a file in it, found without regard to case; a
    // file that does not exist yet gets the upper-case name.
    const std::filesystem::path& data_dir() const { return data_dir_; }
    std::filesystem::path data_file(std::string_view name) const;

    // A print job to the printer destination, under a title that a spooler
    // shows ("PETALYX statements 03-15-1994"); Failure when it cannot be
    // opened.
    virtual std::unique_ptr<PrintJob> open_print_job(std::string_view title) = 0;

    // Starts the sibling program named (case and ".EXE" ignored) in place of
    // this one. Returns only by throwing Failure when it cannot be started.
    virtual void chain(std::string_view program) = 0;

private:
    std::filesystem::path data_dir_;
};

// The failure log line of this program, with the platform's clock and data
// folder (store/failure_log.h).
void log_failure(Platform& platform, std::string_view what);

}  // namespace px
