// Which handler catches a failure, at each moment of a run of steps.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/steps.h"
#include "support/fake_platform.h"

namespace px {
namespace {

// A program whose steps only pass named points; a point in `failing` fails
// there, once for each time it is listed.
struct Probe : ProgramContext<Probe> {
    using ProgramContext::ProgramContext;

    std::multiset<std::string> failing;
    std::vector<std::string> passed;

    // The point is recorded before it can fail, so the expected lists include the point that
    // threw.
    void at(const std::string& point) {
        passed.push_back(point);
        if (auto it = failing.find(point); it != failing.end()) {
            // Erasing by iterator removes one entry, not all equal ones, so a handler entered a
            // second time gets past the point that failed before.
            failing.erase(it);
            throw Failure(point + " failed");
        }
    }
    void before_chain() { at("before_chain"); }
};
using N = NextOf<Probe>;
using S = N::Step;

// The handlers exit with 1, 2 and 3 and the normal ends with 0, so the status alone tells which
// one finished the run.
N catch_a(Probe& ctx) {
    ctx.at("catch_a");
    return N::exit(1);
}
N catch_b(Probe& ctx) {
    ctx.at("catch_b");
    return N::exit(2);
}
// A handler that names another part-way.
N catch_c(Probe& ctx) {
    ctx.at("catch_c");
    // The change holds at once, not when the step returns. A failure at "catch_c" comes back to
    // catch_c, while one at "catch_c installed" goes to catch_b.
    ctx.install_handler(catch_b);
    ctx.at("catch_c installed");
    return N::exit(3);
}

N last(Probe& ctx) {
    ctx.at("last");
    return N::exit(0);
}
N more(Probe& ctx) {
    ctx.at("more");
    // From the entry of last on, catch_b replaces the catch_a that start named.
    return N::to(last).on_failure(catch_b);
}
N work(Probe& ctx) {
    ctx.at("work");
    // Without on_failure the handler in force stays, so a failure in more still goes to catch_a.
    return N::to(more);
}
N start(Probe& ctx) {
    ctx.at("start");
    return N::to(work).on_failure(catch_a);
}

N after(Probe& ctx) {
    ctx.at("after");
    return N::exit(0);
}
N midway(Probe& ctx) {
    ctx.at("midway");
    // Replaces the catch_a named by start_midway while the step is still running; the two points
    // around it show which handler holds on either side.
    ctx.install_handler(catch_b);
    ctx.at("midway installed");
    return N::to(after);
}
N start_midway(Probe& ctx) {
    ctx.at("start");
    return N::to(midway).on_failure(catch_a);
}

N start_under_c(Probe& ctx) {
    ctx.at("start");
    return N::to(work).on_failure(catch_c);
}

N leave(Probe& ctx) {
    ctx.at("leave");
    // The handler named here already covers the chaining itself: both before_chain and a program
    // that cannot be found end in catch_b, not in the handler leave ran under.
    return N::chain("ELSEWHERE").on_failure(catch_b);
}

TEST(Steps, TheHandlerInForceCatchesEachFailure) {
    struct Case {
        const char* what;
        S first;
        // Null leaves the run without a handler until a step names one.
        S in_force;  // before the run
        std::multiset<std::string> failing;
        std::vector<std::string> passed;
        int status;
        const char* last_failure;
    };
    // Each row lists the points in the order passed. For example, with "work" and "catch_c"
    // failing, work throws and catch_c is entered, throws at its first point and is entered again;
    // its entry is used up by then, so it installs catch_b and exits with 3. The last failure is
    // then "catch_c failed", as the later one replaces "work failed".
    const std::vector<Case> cases = {
        {"no failure", start, nullptr, {}, {"start", "work", "more", "last"}, 0, ""},
        {"the step named with on_failure",
         start,
         nullptr,
         {"work"},
         {"start", "work", "catch_a"},
         1,
         "work failed"},
        {"a later step named without a handler",
         start,
         nullptr,
         {"more"},
         {"start", "work", "more", "catch_a"},
         1,
         "more failed"},
        {"until another is named",
         start,
         nullptr,
         {"last"},
         {"start", "work", "more", "last", "catch_b"},
         2,
         "last failed"},
        {"the naming step itself is under the one before",
         start,
         catch_b,
         {"start"},
         {"start", "catch_b"},
         2,
         "start failed"},
        {"mid-step, before the installation",
         start_midway,
         nullptr,
         {"midway"},
         {"start", "midway", "catch_a"},
         1,
         "midway failed"},
        {"mid-step, after the installation",
         start_midway,
         nullptr,
         {"midway installed"},
         {"start", "midway", "midway installed", "catch_b"},
         2,
         "midway installed failed"},
        {"the installed one stays after the step",
         start_midway,
         nullptr,
         {"after"},
         {"start", "midway", "midway installed", "after", "catch_b"},
         2,
         "after failed"},
        {"a failing handler goes to itself when it named none",
         start_under_c,
         nullptr,
         {"work", "catch_c"},
         {"start", "work", "catch_c", "catch_c", "catch_c installed"},
         3,
         "catch_c failed"},
        {"a failing handler goes to the one it named",
         start_under_c,
         nullptr,
         {"work", "catch_c installed"},
         {"start", "work", "catch_c", "catch_c installed", "catch_b"},
         2,
         "catch_c installed failed"},
        {"a chaining under its handler, before_chain included",
         leave,
         catch_a,
         {"before_chain"},
         {"leave", "before_chain", "catch_b"},
         2,
         "before_chain failed"},
        {"a chaining that fails",
         leave,
         catch_a,
         {},
         {"leave", "before_chain", "catch_b"},
         2,
         "File not found: ELSEWHERE"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        FakePlatform fake(dir.path());
        // Set for every case, but it matters just to those that start at leave, the one step that
        // chains.
        fake.chaining_fails = true;
        Probe ctx(fake);
        ctx.failing = c.failing;
        // Installed before the loop starts, so that even a failure in the first step has somewhere
        // to go.
        if (c.in_force) ctx.install_handler(c.in_force);
        EXPECT_EQ(run_steps(ctx, c.first), c.status) << c.what;
        EXPECT_EQ(ctx.passed, c.passed) << c.what;
        EXPECT_EQ(ctx.last_failure, c.last_failure) << c.what;
    }
}

TEST(Steps, AFailureWithNoHandlerInForceLeavesTheLoop) {
    TempDir dir;
    FakePlatform fake(dir.path());
    Probe ctx(fake);
    ctx.failing = {"start"};
    // The failure comes out of run_steps as the exception itself, yet its text has been stored in
    // the context by then.
    EXPECT_THROW(run_steps(ctx, start), Failure);
    EXPECT_EQ(ctx.passed, std::vector<std::string>{"start"});
    EXPECT_EQ(ctx.last_failure, "start failed");
}

// A test may stop the loop before a step, or before the handler a failure
// goes to; a step stopped before is not entered, nor its handler put in force.
TEST(Steps, StopBeforeAStep) {
    struct Case {
        const char* what;
        // The run ends with stopped_before_step when this step or handler is next; if the run
        // never comes to it, the status is that of the normal exit.
        S stop_before;
        std::multiset<std::string> failing;
        std::vector<std::string> passed;
        S in_force;
        const char* last_failure;
        int status;
    };
    // When stopped before work, the handler is still null, because the catch_a named with it is
    // installed on entering work. When stopped before more, catch_a is in force from work. When
    // stopped before catch_a, the failure text is already set although the handler has not run.
    const std::vector<Case> cases = {
        {"a step named without a handler",
         more,
         {},
         {"start", "work"},
         catch_a,
         "",
         stopped_before_step},
        {"a step named with one", work, {}, {"start"}, nullptr, "", stopped_before_step},
        {"the handler of a failure",
         catch_a,
         {"more"},
         {"start", "work", "more"},
         catch_a,
         "more failed",
         stopped_before_step},
        {"a step never reached", after, {}, {"start", "work", "more", "last"}, catch_b, "", 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        FakePlatform fake(dir.path());
        Probe ctx(fake);
        ctx.failing = c.failing;
        EXPECT_EQ(run_steps(ctx, start, c.stop_before), c.status) << c.what;
        EXPECT_EQ(ctx.passed, c.passed) << c.what;
        // Read after the loop has returned: the context keeps the handler that was in force when
        // the run stopped or ended.
        EXPECT_EQ(ctx.handler(), c.in_force) << c.what;
        EXPECT_EQ(ctx.last_failure, c.last_failure) << c.what;
    }
}

}  // namespace
}  // namespace px
