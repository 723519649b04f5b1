// The main of a satellite program: the command line, the terminal, the data
// folder held, then the steps. What ended the program with a failure is
// said on standard error once the terminal is restored.
#pragma once

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>

#include "platform/command_line.h"
#include "platform/open_shop.h"
#include "platform/steps.h"
#include "platform/terminal.h"

namespace px {

// `shown_name` names the program in the failure log and on standard error
// ("TALLIX"); `use` is how it holds the shop: alone for a job that rewrites
// whole files. Quitting at the in-use screen ends it with status 1.
// `--data DIR` starts it on the shop in DIR, as PETALYX does.
template <class Ctx>
int run_satellite(int argc, char** argv, const ProgramInfo& about, const char* shown_name,
                  typename NextOf<Ctx>::Step first, FolderUse use = FolderUse::shared) {
    ProgramInfo program = about;
    program.own_options.push_back(data_folder_option);
    const CommandLine command = read_options(argc, argv, program);
    if (command.action == CommandLine::Action::exit) return command.status;
    if (command.action == CommandLine::Action::own_option &&
        !enter_data_folder(program.name, command.options.front().second))
        return 1;
    std::string failure;
    int status = 0;
    try {
        TerminalPlatform platform(std::filesystem::current_path());
        // Started by PETALYX it runs under the lock PETALYX took; started by
        // hand it takes the lock itself. Either way it waits at the in-use
        // screen until it can hold the shop as it must.
        if (!open_data_folder(platform, shown_name, use)) {
            std::fprintf(stderr, "%s: the shop's data folder was not held\n", shown_name);
            return 1;
        }
        Ctx ctx(platform);
        status = run_steps(ctx, first);
        if (status != 0) failure = ctx.last_failure;
    } catch (const std::bad_alloc&) {
        // Never the library's words ("std::bad_alloc") on the terminal.
        failure = "not enough memory for the data in " + std::filesystem::current_path().string();
        status = 1;
    } catch (const std::exception& e) {
        failure = e.what();
        status = 1;
    }
    if (!failure.empty()) std::fprintf(stderr, "%s stopped: %s\n", shown_name, failure.c_str());
    return status;
}

}  // namespace px
