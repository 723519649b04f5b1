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

// The name change's replacement journal is whole before a file is put in
// place: a failure from there on (a rename, a flush) says the change is
// stored above the failure, and the next start has both files anew.
TEST(NameChangeFailing, OnceItsJournalIsWholeSaysTheChangeIsStored) {
    Job job;
    for (const Job& each : petalyx_jobs())
        if (each.name.starts_with("name change")) job = each;
    ASSERT_FALSE(job.name.empty());
    const std::string keys = keys_for(job, confirmations_of(job));
    const int changes = count_file_operations([&] {
        TempDir probe;
        job.setup(probe);
        job.run(probe, keys);
    });
    int said = 0;
    for (int n = 1; n <= changes; ++n) {
        SCOPED_TRACE(n);
        TempDir dir;
        job.setup(dir);
        std::string screens;
        run_failing_at(n, EIO, [&] { screens = run_petalyx_with_keys(dir, keys, true); });
        if (screens.find("CANNOT REPLACE NAMES.DAT") == std::string::npos) continue;
        ++said;
        EXPECT_NE(screens.find("THE CHANGE IS STORED; THE NEXT START PUTS IT IN PLACE"),
                  std::string::npos)
            << screens.substr(screens.size() > 2000 ? screens.size() - 2000 : 0);
        job.restart(dir);
        const std::string master = dir.read("MASTER.DAT");
        EXPECT_EQ(master.find("JOHN              SMITH"), std::string::npos);
        EXPECT_NE(master.find("JOHN              SMYTHE"), std::string::npos);
    }
    EXPECT_GT(said, 0) << "no failure of NAMES.DAT's replacement came";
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
