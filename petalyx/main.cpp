// PETALYX: the flower shop's charge accounts, started in the shop's data folder.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "export/export.h"
#include "petalyx/petalyx.h"
#include "platform/command_line.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
    const px::ProgramInfo program{
        "petalyx",
        "the charge accounts of a flower shop",
        {{"--export", "--export FORMAT [--data DIR] [--output FILE]",
          "writes the books as a ledger journal or CSV (formats: --export --help)"}}};
    const px::CommandLine command = px::read_command_line(argc, argv, program);
    // The export reads the data files and ends; it never makes a terminal.
    if (command.action == px::CommandLine::Action::own_option)
        return px::run_export_command(argc, argv);
    if (command.action != px::CommandLine::Action::run_terminal) return command.status;
    try {
        px::TerminalPlatform platform(std::filesystem::current_path());
        px::Petalyx ctx(platform);
        return px::run_steps(ctx, px::start_petalyx);
    } catch (const std::exception& e) {
        // The platform is gone by now, so the terminal is restored first.
        std::fprintf(stderr, "PETALYX stopped: %s\n", e.what());
        return 1;
    }
}
