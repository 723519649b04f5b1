// The real platform: the screen model rendered on the terminal with
// ncursesw, keys decoded into the PC forms, the system clock, the printer
// destination of PETALYX.INI and chaining by execv.
#pragma once

#include <filesystem>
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

// The print job of a printer setting: "file:PATH" (relative to the data
// folder) appends, "command:PROG ARGS" streams to a spooler's standard input
// (argv split at blanks, no shell). Failure when it cannot be opened.
std::unique_ptr<PrintJob> open_printer_destination(const std::string& setting,
                                                   const std::filesystem::path& data_dir);

// The sibling program file for a chaining name such as "TALLIX.EXE" or
// "petalyx": case and ".EXE" ignored, looked up in `dir`. Empty when none.
std::filesystem::path find_sibling_program(std::string_view name, const std::filesystem::path& dir);

}  // namespace px
