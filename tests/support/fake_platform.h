// A scripted platform for screen tests: keys come from a script, the clock
// is fixed, printer output and chaining are recorded, and the run ends when
// the script is used up.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/steps.h"
#include "screen/keys.h"

namespace px {

// Thrown to end a scripted run: the script was used up, or the program
// chained to another one (the fake records which).
struct RunEnded {
    std::string why;
};

class FakePlatform : public Platform {
public:
    explicit FakePlatform(std::filesystem::path data_dir);

    // Script: every character one key; "\r" is Enter.
    FakePlatform& type(std::string_view keys);
    // A typed line: the characters, then Enter.
    FakePlatform& line(std::string_view text) { return type(text).type("\r"); }
    // One key of any form (key::up, key::f(1), ...).
    FakePlatform& press(const std::string& k);
    // A key typed before the program read any (seen by read_key_now).
    FakePlatform& type_ahead(const std::string& k);
    std::size_t keys_left() const { return keys_.size(); }

    std::string read_key_now() override;
    std::string wait_key(const std::function<void()>& redraw = {}) override;
    // As wait_key, but ends with "" when `done` says so at the start of the wait.
    std::string wait_key_until(const std::function<bool()>& done,
                               const std::function<void()>& redraw = {}) override;
    void beep() override { ++beeps; }
    void tone(int hz, double ticks) override { tones.push_back({hz, ticks}); }
    void pause(int milliseconds) override { paused_ms += milliseconds; }
    std::string date_text() override { return date; }
    std::string time_text() override { return time; }
    std::unique_ptr<PrintJob> open_print_job(std::string_view title) override;
    void chain(std::string_view program) override;

    // The screen row as UTF-8 without trailing blanks.
    std::string row(int r) const { return screen().utf8(r); }
    // The whole screen, rows joined by line ends (for failure messages).
    std::string dump() const;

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
    int waits = 0;                     // key waits started
    std::vector<std::string> chained;  // programs started, in order
    // The next program is not there: a chaining fails as the real one does.
    bool chaining_fails = false;
    std::string printed;  // every byte the printer took (UTF-8)
    int print_jobs = 0;
    std::vector<std::string> print_titles;  // each job's title, in order
    // The documents named within the jobs: where each began in `printed`.
    struct Document {
        std::size_t at;
        std::string name;
        bool operator==(const Document&) const = default;
    };
    std::vector<Document> documents;
    // The printer takes this many bytes, then fails every further write.
    std::optional<std::size_t> printer_fails_after;
    // The printer cannot be opened at all.
    bool printer_offline = false;
    // Where a finished job says it went (PrintJob::destination).
    std::string print_destination;
    // Jobs go to the destination of the folder's PETALYX.INI, as on a
    // terminal (nothing is captured then).
    bool real_printer = false;

private:
    // The rest of a key wait once it is counted: redraw, then the next key.
    std::string deliver_key(const std::function<void()>& redraw);

    std::deque<std::string> keys_;
    std::deque<std::string> ahead_;
};

// How a scripted run of a program's steps ended.
struct RunResult {
    enum class End { script_used_up, chained, exited, stopped } end;
    int exit_code = 0;
    std::string chained_to;  // the program name for a chaining
};

// Runs a program's steps from `first` until the script is used up, the
// program chains or exits, or `stop_before` is about to run.
template <class Ctx>
RunResult run_program(Ctx& ctx, FakePlatform& fake, typename NextOf<Ctx>::Step first,
                      typename NextOf<Ctx>::Step stop_before = nullptr) {
    std::size_t chains = fake.chained.size();
    try {
        int code = run_steps(ctx, first, stop_before);
        if (code == stopped_before_step) return {RunResult::End::stopped, 0, {}};
        return {RunResult::End::exited, code, {}};
    } catch (const RunEnded&) {
        if (fake.chained.size() > chains) return {RunResult::End::chained, 0, fake.chained.back()};
        return {RunResult::End::script_used_up, 0, {}};
    }
}

// A text field of an expected record: the text cut or blank-filled on the
// right to its width.
std::string text_field(std::string_view text, std::size_t width);

// A fresh empty folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const {
        return path_ / std::string(name);
    }
    // Writes a file with these exact bytes.
    void write(std::string_view name, std::string_view bytes) const;
    // The file's bytes ("" when missing).
    std::string read(std::string_view name) const;

private:
    std::filesystem::path path_;
};

}  // namespace px
