// The screens of opening the data folder as approved images: the in-use
// screen in each of its states, the question of a folder with no shop, and
// the screens of a cut-off transaction. Each is drawn for a fixed folder, so
// the image does not depend on where the test runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screen/folder_screens.h"
#include "support/fake_screen.h"
#include "support/screen_check.h"

namespace px {
namespace {

const std::filesystem::path shop_folder = "/srv/flowers/shop";

LockAttempt attempt_of(LockAttempt::State state, std::vector<std::string> holders,
                       std::string reason = {}) {
    LockAttempt attempt;
    attempt.state = state;
    attempt.holders = std::move(holders);
    if (!attempt.holders.empty()) attempt.holder = attempt.holders.front();
    attempt.reason = std::move(reason);
    return attempt;
}

// Each screen as it waits for its first key: the script is empty, so the
// wait draws the screen and ends the run there.
TEST(FolderScreens, EachScreenAsItWaitsForTheClerk) {
    const auto in_use =
        attempt_of(LockAttempt::State::in_use,
                   {"PETALYX statement run, process 4321, user anna, since 03-15-1994 09:00:00"});
    const auto others_in =
        attempt_of(LockAttempt::State::others_in,
                   {"PETALYX, process 101, user anna, since 03-15-1994 08:55:10",
                    "TALLIX, process 102, user ben, since 03-15-1994 08:57:42",
                    "PETALYX, process 103, user carla, since 03-15-1994 09:01:05",
                    "PETALYX, process 104, user dan, since 03-15-1994 09:02:33"});
    const auto cannot_lock = attempt_of(LockAttempt::State::cannot_lock, {},
                                        "Cannot open PETALYX.LCK: Permission denied");
    struct Case {
        std::string golden;
        std::function<void(FakeScreenIo&)> show;
    } cases[] = {
        {"folder_in_use",
         [&](FakeScreenIo& p) {
             wait_while_folder_busy(p, shop_folder, in_use, [] { return false; });
         }},
        {"folder_others_in",
         [&](FakeScreenIo& p) {
             wait_while_folder_busy(p, shop_folder, others_in, [] { return false; });
         }},
        {"folder_cannot_lock",
         [&](FakeScreenIo& p) {
             wait_while_folder_busy(p, shop_folder, cannot_lock, [] { return false; });
         }},
        {"folder_no_shop", [&](FakeScreenIo& p) { ask_to_start_a_shop(p, shop_folder); }},
        {"transaction_completed",
         [&](FakeScreenIo& p) {
             show_transaction_completed(p, "Payment of 20.00 on account SMITH JOHN");
         }},
        {"transaction_left",
         [&](FakeScreenIo& p) {
             show_transaction_left(p, "Cannot write MASTER.DAT: No space left on device");
         }},
        {"transaction_not_completed",
         [&](FakeScreenIo& p) {
             show_transaction_not_completed(p, "Cannot open NAMES.DAT: Permission denied");
         }},
    };
    for (const Case& c : cases) {
        FakeScreenIo fake;
        EXPECT_THROW(c.show(fake), RunEnded) << c.golden;
        EXPECT_TRUE(same_screen(fake.screen(), c.golden));
    }
}

}  // namespace
}  // namespace px
