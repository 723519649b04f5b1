// Every PETALYX job that writes a data file, with each of its file changes
// and reads failing in turn (a full disk, an I/O error): the failure is
// named on the screen with its file and reason, nothing is reported as done
// that was not written, and the first-run dialogue never comes for it.
#include <gtest/gtest.h>

#include <iostream>

#include "store/files.h"
#include "support/petalyx_jobs.h"
#include "text/text_case.h"

namespace px {
namespace {

struct FaultCase {
    std::size_t job;
    Counted counted;
};

class FailingJob : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FailingJob, NamesTheFailureAndReportsNothingUndone) {
    Job job = petalyx_jobs()[GetParam().job];
    const bool dialogue_job = job.files == std::vector<std::string>{"CONFIG.DAT"};
    int dialogues = 0;
    // Ends at a failure screen, and counts dialogues that came although the
    // settings were there.
    job.run = [&](const TempDir& dir, const std::string& keys) {
        const std::string screens = run_petalyx_with_keys(dir, keys, true);
        if (!dialogue_job && screens.find("CONFIGURATION PROGRAM") != std::string::npos)
            ++dialogues;
        return screens;
    };
    const FaultFigures figures =
        check_every_fault(job, GetParam().counted, [](const std::string& screens, int err) {
            return upper(screens).find(upper(reason_of(err))) != std::string::npos;
        });
    EXPECT_EQ(figures.wrong_reports, 0);
    // Done, a failure after it, and no word that it is done: it would be done again.
    EXPECT_EQ(figures.stored_shown_failed, 0);
    EXPECT_EQ(dialogues, 0);
    std::cout << "[ figures  ] " << job.name
              << (GetParam().counted == Counted::changes ? " (changes)" : " (reads)") << ": "
              << figures.faults << " faults injected, " << figures.wrong_reports
              << " wrong reports, " << figures.stored_shown_failed
              << " stored but shown as failed, " << dialogues << " dialogues\n";
}

std::vector<FaultCase> all_cases() {
    std::vector<FaultCase> cases;
    for (std::size_t j = 0; j < petalyx_jobs().size(); ++j)
        for (Counted c : {Counted::changes, Counted::reads}) cases.push_back({j, c});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Petalyx, FailingJob, ::testing::ValuesIn(all_cases()));

}  // namespace
}  // namespace px
