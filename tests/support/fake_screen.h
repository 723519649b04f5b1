// A scripted ScreenIo for the screen layer's tests: keys come from a
// script, the clock is fixed, the sound is counted, and a wait for a key
// when the script is used up ends the run. FakePlatform
// (support/fake_platform.h) is the same with the printer, the chaining and
// the data folder added.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/console.h"
#include "screen/keys.h"
#include "screen/screen_io.h"

namespace px {

// Thrown to end a scripted run: the script was used up, or the program
// chained to another one (the fake records which).
struct RunEnded {
    std::string why;
};

// The script, clock and sound over `Base` (ScreenIo, or a Platform);
// `Self` is the fake built on it, so a script reads as one line
// (fake.type("SMITH").line("JOHN")).
template <class Self, class Base>
class ScriptedScreen : public Base {
public:
    using Base::Base;

    // Script: every character one key; "\r" is Enter.
    Self& type(std::string_view keys) {
        for (char c : keys) keys_.push_back(std::string(1, c));
        return self();
    }
    // A typed line: the characters, then Enter.
    Self& line(std::string_view text) { return type(text).type("\r"); }
    // One key of any form (key::up, key::f(1), ...).
    Self& press(const std::string& k) {
        keys_.push_back(k);
        return self();
    }
    // A key typed before the program read any (seen by read_key_now).
    Self& type_ahead(const std::string& k) {
        ahead_.push_back(k);
        return self();
    }
    std::size_t keys_left() const { return keys_.size(); }

    std::string read_key_now() override {
        if (ahead_.empty()) return "";
        auto k = ahead_.front();
        ahead_.pop_front();
        return k;
    }
    std::string wait_key(const std::function<void()>& redraw = {}) override {
        ++waits;
        if (on_wait) on_wait(waits);
        return deliver_key(redraw);
    }
    // As wait_key, but ends with "" when `done` says so at the start of the wait.
    std::string wait_key_until(const std::function<bool()>& done,
                               const std::function<void()>& redraw = {}) override {
        ++waits;
        if (on_wait) on_wait(waits);
        if (done()) return "";
        return deliver_key(redraw);
    }
    void beep() override { ++beeps; }
    void tone(int hz, double ticks) override { tones.push_back({hz, ticks}); }
    void pause(int milliseconds) override { paused_ms += milliseconds; }
    std::string date_text() override { return date; }
    std::string time_text() override { return time; }

    // The screen row as UTF-8 without trailing blanks.
    std::string row(int r) const { return this->screen().utf8(r); }
    // The whole screen, rows joined by line ends (for failure messages).
    std::string dump() const {
        std::string out;
        for (int r = 1; r <= Console::rows; ++r) out += this->screen().utf8(r) + "\n";
        return out;
    }

    std::string date = "03-15-1994";
    std::string time = "14:05:09";
    int beeps = 0;
    struct Tone {
        int hz;
        double ticks;
    };
    std::vector<Tone> tones;
    int paused_ms = 0;
    int key_waits = 0;  // key waits served
    // Runs at the start of every key wait with its number (from 1), so a
    // test can change the data folder while the program waits.
    std::function<void(int)> on_wait;
    int waits = 0;  // key waits started

private:
    Self& self() { return static_cast<Self&>(*this); }
    // The rest of a key wait once it is counted: redraw, then the next key.
    std::string deliver_key(const std::function<void()>& redraw) {
        if (redraw) redraw();
        if (!ahead_.empty()) return read_key_now();
        if (keys_.empty()) throw RunEnded{"script used up"};
        ++key_waits;
        auto k = keys_.front();
        keys_.pop_front();
        return k;
    }

    std::deque<std::string> keys_;
    std::deque<std::string> ahead_;
};

// What a screen of the screen layer is shown on in its tests.
class FakeScreenIo : public ScriptedScreen<FakeScreenIo, ScreenIo> {};

}  // namespace px
