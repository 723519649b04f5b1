// What the fuzz targets share: the fuzzer's bytes taken apart, and a
// platform whose keys come from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace px::fuzz {

// Takes the fuzzer's bytes from the front.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}
    bool empty() const { return rest_.empty(); }
    std::uint8_t byte() {
        if (rest_.empty()) return 0;
        auto b = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }
    // Up to n bytes.
    std::string_view take(std::size_t n) {
        std::string_view out = rest_.substr(0, n);
        rest_.remove_prefix(out.size());
        return out;
    }
    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

// Thrown when the keys are used up: the run ends there.
struct OutOfKeys {};

// Keys from bytes: 0xFF and the next byte is an extended key (character 0
// and that scan code), any other byte one character ('\r' is Enter).
class KeyPlatform : public Platform {
public:
    explicit KeyPlatform(Bytes& keys) : Platform("."), keys_(keys) {}
    std::string read_key_now() override { return ""; }
    std::string wait_key(const std::function<void()>& redraw = {}) override {
        if (redraw) redraw();
        if (keys_.empty()) throw OutOfKeys{};
        std::uint8_t b = keys_.byte();
        if (b == 0xFF) return std::string(1, '\0') + static_cast<char>(keys_.byte());
        return std::string(1, static_cast<char>(b));
    }
    void beep() override {}
    void tone(int, double) override {}
    void pause(int) override {}
    std::string date_text() override { return "03-15-1994"; }
    std::string time_text() override { return "14:05:09"; }
    std::unique_ptr<PrintJob> open_print_job(std::string_view) override {
        throw Failure("no printer");
    }
    void chain(std::string_view) override { throw Failure("no chaining"); }

private:
    Bytes& keys_;
};

}  // namespace px::fuzz
