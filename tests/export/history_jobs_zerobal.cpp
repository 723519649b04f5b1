/*
 * Runs the clearing job for one account and expects it to end by chaining, without checking to
 * which program.
 */
#include <gtest/gtest.h>

#include "history_jobs.h"
#include "store/folder_lock.h"
#include "support/fake_platform.h"
#include "zerobal/zerobal.h"

namespace px::history_jobs {

void clear_balance(const std::filesystem::path& dir, const std::string& today,
                   const std::string& last, const std::string& first) {
    FakePlatform fake(dir);
    fake.date = today;
    Zerobal ctx(fake);
    // The last name is queued before the first, then two keys, Y and a space.
    fake.line(last).line(first).type("Y ");
    const RunResult result = run_program(ctx, fake, start_zerobal);
    release_data_folder();  // the program has ended
    EXPECT_EQ(result.end, RunResult::End::chained) << fake.dump();
}

}  // namespace px::history_jobs
