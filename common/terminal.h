// The real platform: the screen model rendered on the terminal with
// ncursesw, keys decoded into the PC forms, the system clock, the printer
// destination of PETALYX.INI and chaining by execv.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/platform.h"

namespace px {

class TerminalPlatform : public Platform {
public:
    explicit TerminalPlatform(std::filesystem::path data_dir);
    // Restores the terminal.
    ~TerminalPlatform() override;

    std::string read_key_now() override;
    std::string wait_key(const std::function<void()>& redraw = {}) override;
    void show_now() override;
    void beep() override;
    void tone(int hz, double ticks) override;
    void pause(int milliseconds) override;
    std::string date_text() override;
    std::string time_text() override;
    std::unique_ptr<PrintJob> open_print_job() override;
    void chain(std::string_view program) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// How long a spooler may keep a print job waiting: for room to write, or
// for its end once it has the whole job. `interrupted` is asked between two
// looks (every few milliseconds); when it says yes the spooler is stopped
// and PrintingInterrupted thrown.
struct SpoolerWait {
    std::chrono::milliseconds limit{std::chrono::seconds(30)};
    std::function<bool()> interrupted;
};
struct PrintingInterrupted {};

// The print job of a printer setting: "file:PATH" (relative to the data
// folder) appends, "command:PROG ARGS" streams to a spooler's standard input
// (argv split at blanks, no shell). The job is handed over in large writes.
// Failure when it cannot be opened, and when the spooler fails or does not
// answer within the wait's limit.
std::unique_ptr<PrintJob> open_printer_destination(const std::string& setting,
                                                   const std::filesystem::path& data_dir,
                                                   const SpoolerWait& wait = {});

// Stops the spooler that a print job has running, if any; safe in a signal
// handler, for a program that is ended while a job waits.
void stop_running_spooler() noexcept;

// The sibling program file for a chaining name such as "TALLIX.EXE" or
// "petalyx": case and ".EXE" ignored, looked up in `dir`. Empty when none.
std::filesystem::path find_sibling_program(std::string_view name, const std::filesystem::path& dir);

}  // namespace px
