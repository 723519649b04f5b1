// Every PETALYX job that writes a data file, killed at each of its file
// changes: the files are whole, every transaction confirmed before the kill
// is there with its account updated, a replaced file is the old one or the
// new one, and PETALYX started again works.
#include <gtest/gtest.h>

#include <iostream>

#include "support/petalyx_jobs.h"

namespace px {
namespace {

class KilledJob : public ::testing::TestWithParam<std::size_t> {};

TEST_P(KilledJob, KeepsEveryConfirmedTransactionAndWholeFiles) {
    const Job job = petalyx_jobs()[GetParam()];
    const KillFigures figures = check_every_kill_point(job);
    EXPECT_EQ(figures.transactions_lost, 0);
    EXPECT_EQ(figures.torn, 0);
    std::cout << "[ figures  ] " << job.name << ": " << figures.kill_points << " kill points, "
              << figures.transactions_lost << " transactions lost, " << figures.torn
              << " folders torn\n";
}

// A job whose keys confirm nothing would pass every kill point untested.
TEST_P(KilledJob, ChangesItsFilesByTheLastConfirmation) {
    const Job job = petalyx_jobs()[GetParam()];
    const JobPlan plan = plan_of(job);
    EXPECT_NE(plan.states.front(), plan.states.back()) << job.name;
}

INSTANTIATE_TEST_SUITE_P(Petalyx, KilledJob,
                         ::testing::Range<std::size_t>(0, petalyx_jobs().size()));

}  // namespace
}  // namespace px
