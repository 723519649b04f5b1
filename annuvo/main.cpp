// ANNUVO: the new-year rebuild, started by PETALYX's new-year gate or by hand
// in the shop's data folder; it ends by starting PETALYX.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "annuvo/annuvo.h"
#include "common/command_line.h"
#include "common/data_folder.h"
#include "common/terminal.h"

int main(int argc, char** argv) {
    const px::ProgramInfo program{"annuvo",
                                  "starts a new year with one balance-forward record per account"};
    const px::CommandLine command = px::read_command_line(argc, argv, program);
    if (command.action != px::CommandLine::Action::run_terminal) return command.status;
    std::string failure;
    int status = 0;
    try {
        px::TerminalPlatform platform(std::filesystem::current_path());
        // Started by PETALYX it runs under the lock PETALYX took; started by
        // hand it takes the lock itself, or waits at the in-use screen.
        if (!px::open_data_folder(platform, "ANNUVO")) return 0;
        px::Annuvo ctx(platform);
        status = px::run_steps(ctx, px::rebuild_for_new_year);
        if (status != 0) failure = ctx.last_failure;
    } catch (const std::exception& e) {
        // The platform is gone by now, so the terminal is restored first.
        std::fprintf(stderr, "ANNUVO stopped: %s\n", e.what());
        return 1;
    }
    if (!failure.empty()) std::fprintf(stderr, "ANNUVO: %s\n", failure.c_str());
    return status;
}
