// What a screen needs of the machine: the 80x25 screen, the keyboard, the
// clock and the sound. The platform layer provides it (platform/platform.h);
// the screen layer uses only this, so it never sees printers, chaining or
// the data folder.
#pragma once

#include <functional>
#include <string>

#include "screen/console.h"

namespace px {

// Letters change case while Caps Lock is on; every other key is unchanged.
std::string apply_caps_lock(std::string key, bool caps_on);

class ScreenIo {
public:
    ScreenIo() = default;
    virtual ~ScreenIo() = default;
    ScreenIo(const ScreenIo&) = delete;
    ScreenIo& operator=(const ScreenIo&) = delete;

    Console& screen() { return screen_; }
    const Console& screen() const { return screen_; }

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

private:
    Console screen_;
    bool caps_lock_ = false;
    bool num_lock_ = false;
};

}  // namespace px
