// A scripted platform for the tests of the platform and the programs: keys,
// clock and sound as the fake screen has them (support/fake_screen.h),
// printer output and chaining recorded, and the run ends when the script is
// used up. The test's folder (support/temp_dir.h) and the record builder
// (support/records_builder.h) come with it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/steps.h"
#include "screen/keys.h"
#include "support/fake_screen.h"
#include "support/records_builder.h"
#include "support/temp_dir.h"

namespace px {

class FakePlatform : public ScriptedScreen<FakePlatform, Platform> {
public:
    explicit FakePlatform(std::filesystem::path data_dir);

    std::unique_ptr<PrintJob> open_print_job(std::string_view title) override;
    void chain(std::string_view program) override;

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

}  // namespace px
