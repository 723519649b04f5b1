// TALLIX: the month activity sheet, started by PETALYX or by hand in the
// shop's data folder; it ends by starting PETALYX.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "common/command_line.h"
#include "common/data_folder.h"
#include "common/terminal.h"
#include "tallix/tallix.h"

int main(int argc, char** argv) {
    const px::ProgramInfo program{"tallix",
                                  "prints the month activity sheet of the charge accounts"};
    const px::CommandLine command = px::read_command_line(argc, argv, program);
    if (command.action != px::CommandLine::Action::run_terminal) return command.status;
    std::string failure;
    int status = 0;
    try {
        px::TerminalPlatform platform(std::filesystem::current_path());
        // Started by PETALYX it runs under the lock PETALYX took; started by
        // hand it takes the lock itself, or waits at the in-use screen.
        if (!px::open_data_folder(platform, "TALLIX")) return 0;
        px::Tallix ctx(platform);
        status = px::run_steps(ctx, px::print_month_sheet);
        if (status != 0) failure = ctx.last_failure;
    } catch (const std::exception& e) {
        // The platform is gone by now, so the terminal is restored first.
        std::fprintf(stderr, "TALLIX stopped: %s\n", e.what());
        return 1;
    }
    if (!failure.empty()) std::fprintf(stderr, "TALLIX: %s\n", failure.c_str());
    return status;
}
