#include <gtest/gtest.h>

#include "history_jobs.h"
#include "petalyx/menus.h"
#include "store/folder_lock.h"
#include "support/fake_platform.h"
#include "support/petalyx_harness.h"

namespace px::history_jobs {

namespace {

void run_with_keys(const std::filesystem::path& dir, const std::string& today,
                   const std::string& keys) {
    FakePlatform fake(dir);
    fake.date = today;
    Petalyx ctx(fake);
    fake.type(keys);
    run_petalyx(ctx, fake, start_petalyx);
    release_data_folder();  // the program has ended
    EXPECT_EQ(fake.keys_left(), 0u) << fake.dump();
}

}  // namespace

// k: the start-up notice; 7 the utilities menu, its 2 the deletion: Y to
// the list of the accounts it marks, Y to the balance due, a key to the
// menu. 2: the statement run, N to the printing.
void delete_account(const std::filesystem::path& dir, const std::string& today,
                    const std::string& last, const std::string& first) {
    run_with_keys(dir, today, "k72" + last + "\r" + first + "\rYYk");
}

void statement_run(const std::filesystem::path& dir, const std::string& today) {
    run_with_keys(dir, today, "k2N");
}

}  // namespace px::history_jobs
