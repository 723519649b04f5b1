// Control flow of every program: a loop over steps. A step does its screen
// and says where to go next, so screens hand control to each other without
// nested calls. A Failure thrown by a step continues at the context's
// current failure handler, itself a step; on its way it is written to the
// failure log of the data folder.
//
// Exactly one handler is in force at a time, and it is named where control
// goes, so the reader of a step sees what catches its failures:
//
//   - `Next::to(step).on_failure(handler)`: the loop puts `handler` in force
//     as it enters `step` (for `Next::chain(program).on_failure(handler)`,
//     before the context's before_chain() and the chaining). A step named
//     without on_failure keeps the handler that is in force.
//   - `ctx.install_handler(handler)`: from this point of a step on, for a
//     handler that takes over part-way through a step (just before the form
//     feed, before a file that may be missing is read).
//
// Either way the handler stays in force after the step, over every later
// step, until another is named: nothing puts an earlier one back. A handler
// ends the failure: what it names next goes on as any step, and a failure
// of the handler itself goes to the handler then in force (itself, unless
// it named another). A failure while no handler is in force leaves the loop.
//
//   // The order, from its first answer on, is abandoned by any failure:
//   if (k == "O") return Next::to(enter_order).on_failure(abandon_order);
//
//   // The listing under its own stop, the form feed under the printer's;
//   // the printer's is still in force at the closing question:
//   ctx.install_handler(listing_stop);
//   list_records(ctx, ...);
//   ctx.install_handler(printer_problem);
//   printer.form_feed();
//   return Next::to(ask_another);
#pragma once

#include <string>
#include <utility>

#include "platform/platform.h"
#include "screen/console.h"
#include "store/failure_log.h"

namespace px {

template <class Ctx>
struct NextOf {
    using Step = NextOf (*)(Ctx&);
    enum class Kind { step, chain, exit };

    Kind kind = Kind::exit;
    Step step = nullptr;
    std::string program;     // for chain
    int code = 0;            // for exit
    Step handler = nullptr;  // put in force on entering; none: the one in force stays

    static NextOf to(Step s) { return NextOf{Kind::step, s, {}, 0}; }
    static NextOf chain(std::string program) {
        return NextOf{Kind::chain, nullptr, std::move(program), 0};
    }
    static NextOf exit(int code) { return NextOf{Kind::exit, nullptr, {}, code}; }

    // The handler in force from the entry into this step (or chaining) on.
    NextOf on_failure(Step h) && {
        handler = h;
        return std::move(*this);
    }
};

inline constexpr int stopped_before_step = -1;

// What every program's context holds: the platform, its console, the
// current failure handler and what the last failure said. Each program's
// context extends it with its own working values, and says what to close
// before another program takes over by declaring its own before_chain():
//
//   struct Tallix : ProgramContext<Tallix> {
//       using ProgramContext::ProgramContext;
//       float month = 0;
//   };
//   using Next = NextOf<Tallix>;
template <class Ctx>
struct ProgramContext {
    using Step = typename NextOf<Ctx>::Step;

    explicit ProgramContext(Platform& p) : platform(p), screen(p.screen()) {}

    Platform& platform;
    Console& screen;
    std::string last_failure;  // what the last failure said
    std::string last_reason;   // its reason: a file failure's own, else the same words

    // The current failure handler; none before the first is named.
    Step handler() const { return handler_; }
    // Puts `h` in force from here on (see the top of this file).
    void install_handler(Step h) { handler_ = h; }

    // Nothing is held open between steps.
    void before_chain() {}

private:
    Step handler_ = nullptr;
};

// Runs steps from `first` until one ends the program; returns its exit
// status. Ctx is a ProgramContext<Ctx>; a Ctx that wants to look at the
// failure itself (its kind) also has `note_failure(const Failure&)`.
// A chaining that works never comes back; one that fails is a Failure.
// Tests may stop the loop before a given step (returns stopped_before_step),
// also when it is the handler a failure goes to; a step stopped before is
// not entered, so the handler named for it is not put in force.
template <class Ctx>
int run_steps(Ctx& ctx, typename NextOf<Ctx>::Step first,
              typename NextOf<Ctx>::Step stop_before = nullptr) {
    NextOf<Ctx> next = NextOf<Ctx>::to(first);
    for (;;) {
        try {
            switch (next.kind) {
                case NextOf<Ctx>::Kind::exit:
                    return next.code;
                case NextOf<Ctx>::Kind::chain:
                    if (next.handler) ctx.install_handler(next.handler);
                    ctx.before_chain();
                    ctx.platform.chain(next.program);
                    throw Failure("File not found: " + next.program);
                case NextOf<Ctx>::Kind::step:
                    if (stop_before && next.step == stop_before) return stopped_before_step;
                    if (next.handler) ctx.install_handler(next.handler);
                    next = next.step(ctx);
                    break;
            }
        } catch (const Failure& failure) {
            ctx.last_failure = failure.what();
            ctx.last_reason = failure_reason(failure);
            log_failure(ctx.platform, failure.what());
            if constexpr (requires { ctx.note_failure(failure); }) ctx.note_failure(failure);
            if (!ctx.handler()) throw;
            if (stop_before && ctx.handler() == stop_before) return stopped_before_step;
            next = NextOf<Ctx>::to(ctx.handler());
        }
    }
}

}  // namespace px
