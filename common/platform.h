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

#include "common/console.h"

namespace px {

// Letters change case while Caps Lock is on; every other key is unchanged.
std::string apply_caps_lock(std::string key, bool caps_on);

// One print job: CP437 text with CR LF line ends and form feeds (12). The
// destination gets it in UTF-8. A destination that cannot take the output
// throws Failure from write or finish; what was written before stays sent.
class PrintJob {
public:
    virtual ~PrintJob() = default;
    virtual void write(std::string_view cp437) = 0;
    // Hands the job over (closes the file, waits for the spooler).
    virtual void finish() = 0;
};

class Platform {
public:
    explicit Platform(std::filesystem::path data_dir);
    virtual ~Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    Console& screen() { return screen_; }
    const Console& screen() const { return screen_; }

    // The data folder and a file in it, found without regard to case; a
    // file that does not exist yet gets the upper-case name.
    const std::filesystem::path& data_dir() const { return data_dir_; }
    std::filesystem::path data_file(std::string_view name) const;

    // Single-key read without wait: the text of one waiting key, or "".
    virtual std::string read_key_now() = 0;
    // A key wait: redraw (when given), show the screen, read a key without
    // wait, and repeat both until a key arrives. Nothing is echoed.
    virtual std::string wait_key(const std::function<void()>& redraw = {}) = 0;
    // A key wait that also ends, with "", once `done` says so; `done` is
    // asked before every pass (several times a second).
    virtual std::string wait_key_until(const std::function<bool()>& done,
                                       const std::function<void()>& redraw = {});

    // Keyboard locks. Caps Lock on: typed letters arrive with their case
    // changed (letters without Shift in capitals).
    void set_keyboard_locks(bool caps, bool num) {
        caps_lock_ = caps;
        num_lock_ = num;
    }
    bool caps_lock() const { return caps_lock_; }
    bool num_lock() const { return num_lock_; }

    // Shows the screen at once: for a notice that stands while work is done
    // with no key awaited ("Working....", "Printing invoices now").
    virtual void show_now() {}

    virtual void beep() = 0;
    // A tone of the given frequency for a number of clock ticks (18.2 a second).
    virtual void tone(int hz, double ticks) = 0;
    // A short busy pause.
    virtual void pause(int milliseconds) = 0;

    // System date MM-DD-YYYY and time HH:MM:SS (24-hour).
    virtual std::string date_text() = 0;
    virtual std::string time_text() = 0;

    // A print job to the printer destination; Failure when it cannot be opened.
    virtual std::unique_ptr<PrintJob> open_print_job() = 0;

    // Starts the sibling program named (case and ".EXE" ignored) in place of
    // this one. Returns only by throwing Failure when it cannot be started.
    virtual void chain(std::string_view program) = 0;

private:
    Console screen_;
    std::filesystem::path data_dir_;
    bool caps_lock_ = false;
    bool num_lock_ = false;
};

// Finds a file in a folder without regard to case; a file not there yet
// gets the upper-case name.
std::filesystem::path find_data_file(const std::filesystem::path& dir, std::string_view name);

}  // namespace px
