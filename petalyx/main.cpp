// PETALYX: the flower shop's charge accounts, started in the shop's data folder.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>

#include "common/terminal.h"
#include "petalyx/export.h"
#include "petalyx/petalyx.h"

int main(int argc, char** argv) {
    // The export reads the data files and ends; it never makes a terminal.
    if (argc > 1 && std::string_view(argv[1]) == "--export")
        return px::run_export_command(argc, argv);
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
