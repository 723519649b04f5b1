/*
 * Runs the new-year job on a data folder with its answers queued beforehand, and expects it to end
 * by chaining to petalyx.
 */
#include <gtest/gtest.h>

#include "annuvo/annuvo.h"
#include "history_jobs.h"
#include "store/folder_lock.h"
#include "support/fake_platform.h"

namespace px::history_jobs {

void new_year(const std::filesystem::path& dir, const std::string& today,
              const std::string& typed) {
    FakePlatform fake(dir);
    fake.date = today;
    Annuvo ctx(fake);
    fake.line(typed).type("Y");
    const RunResult result = run_program(ctx, fake, rebuild_for_new_year);
    // One test process runs several jobs, so the hold must not outlast this one.
    release_data_folder();  // the program has ended
    EXPECT_EQ(result.end, RunResult::End::chained) << fake.dump();
    EXPECT_EQ(result.chained_to, "petalyx") << fake.dump();
}

}  // namespace px::history_jobs
