// ZEROBAL: clears account balances in the shop's data folder, then starts
// PETALYX again.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "common/command_line.h"
#include "common/data_folder.h"
#include "common/terminal.h"
#include "zerobal/zerobal.h"

int main(int argc, char** argv) {
    const px::ProgramInfo program{"zerobal",
                                  "clears the balance of one account or of all accounts"};
    const px::CommandLine command = px::read_command_line(argc, argv, program);
    if (command.action != px::CommandLine::Action::run_terminal) return command.status;
    std::string stopped_by;
    int status = 0;
    try {
        px::TerminalPlatform platform(std::filesystem::current_path());
        // Started by PETALYX it runs under the lock PETALYX took; started by
        // hand it takes the lock itself, or waits at the in-use screen.
        if (!px::open_data_folder(platform, "ZEROBAL")) return 0;
        px::Zerobal ctx(platform);
        status = px::run_steps(ctx, px::start_zerobal);
        if (status != 0) stopped_by = ctx.last_failure;
    } catch (const std::exception& e) {
        stopped_by = e.what();
        status = 1;
    }
    // The platform is gone by now, so the terminal is restored first.
    if (!stopped_by.empty()) std::fprintf(stderr, "ZEROBAL stopped: %s\n", stopped_by.c_str());
    return status;
}
