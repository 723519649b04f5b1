// VERIFAX: the transaction-file repair, started by PETALYX (or by hand) in
// the shop's data folder.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "common/command_line.h"
#include "common/data_folder.h"
#include "common/terminal.h"
#include "verifax/verifax.h"

int main(int argc, char** argv) {
    const px::ProgramInfo program{"verifax",
                                  "repairs a damaged transaction file of the charge accounts"};
    const px::CommandLine command = px::read_command_line(argc, argv, program);
    if (command.action != px::CommandLine::Action::run_terminal) return command.status;
    try {
        px::TerminalPlatform platform(std::filesystem::current_path());
        // Started by PETALYX it runs under the lock PETALYX took; started by
        // hand it takes the lock itself, or waits at the in-use screen.
        if (!px::open_data_folder(platform, "VERIFAX")) return 0;
        px::Verifax ctx(platform);
        return px::run_steps(ctx, px::show_repair_notice);
    } catch (const std::exception& e) {
        // The platform is gone by now, so the terminal is restored first.
        std::fprintf(stderr, "VERIFAX stopped: %s\n", e.what());
        return 1;
    }
}
