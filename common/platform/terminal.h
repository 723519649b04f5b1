// The real platform: the screen model rendered on the terminal with
// ncursesw, keys decoded into the PC forms, the system clock, the printer
// destination of PETALYX.INI (printer.h) and chaining by execv (chaining.h).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace px {

class TerminalPlatform : public Platform {
public:
    explicit TerminalPlatform(std::filesystem::path data_dir);
    // Restores the terminal.
    ~TerminalPlatform() override;

    std::string read_key_now() override;
    std::string wait_key(const std::function<void()>& redraw = {}) override;
    std::string wait_key_until(const std::function<bool()>& done,
                               const std::function<void()>& redraw = {}) override;
    void show_now() override;
    void beep() override;
    void tone(int hz, double ticks) override;
    void pause(int milliseconds) override;
    std::string date_text() override;
    std::string time_text() override;
    std::unique_ptr<PrintJob> open_print_job(std::string_view title) override;
    void chain(std::string_view program) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace px
