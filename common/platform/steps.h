// Control flow of every program: a loop over steps. A step does its screen
// and says where to go next, so screens hand control to each other without
// nested calls. A Failure thrown by a step continues at the context's
// current failure handler, itself a step; on its way it is written to the
// failure log of the data folder.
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
    std::string program;  // for chain
    int code = 0;         // for exit

    static NextOf to(Step s) { return NextOf{Kind::step, s, {}, 0}; }
    static NextOf chain(std::string program) {
        return NextOf{Kind::chain, nullptr, std::move(program), 0};
    }
    static NextOf exit(int code) { return NextOf{Kind::exit, nullptr, {}, code}; }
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
    explicit ProgramContext(Platform& p) : platform(p), screen(p.screen()) {}

    Platform& platform;
    Console& screen;
    typename NextOf<Ctx>::Step handler = nullptr;  // the current failure handler
    std::string last_failure;                      // what the last failure said
    std::string last_reason;  // its reason: a file failure's own, else the same words

    // Nothing is held open between steps.
    void before_chain() {}
};

// Runs steps from `first` until one ends the program; returns its exit
// status. Ctx is a ProgramContext<Ctx>; a Ctx that wants to look at the
// failure itself (its kind) also has `note_failure(const Failure&)`.
// A chaining that works never comes back; one that fails is a Failure.
// Tests may stop the loop before a given step (returns stopped_before_step).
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
                    ctx.before_chain();
                    ctx.platform.chain(next.program);
                    throw Failure("File not found: " + next.program);
                case NextOf<Ctx>::Kind::step:
                    if (stop_before && next.step == stop_before) return stopped_before_step;
                    next = next.step(ctx);
                    break;
            }
        } catch (const Failure& failure) {
            ctx.last_failure = failure.what();
            ctx.last_reason = failure_reason(failure);
            log_failure(ctx.platform, failure.what());
            if constexpr (requires { ctx.note_failure(failure); }) ctx.note_failure(failure);
            if (stop_before && ctx.handler == stop_before) return stopped_before_step;
            next = NextOf<Ctx>::to(ctx.handler);
        }
    }
}

}  // namespace px
