// PETALYX: the flower shop's charge accounts, started in the shop's data folder.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>

#include "petalyx/command_line.h"
#include "petalyx/menus.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
    // The batch commands read the data files and end; they never make a terminal.
    const px::PetalyxStart start = px::start_petalyx_command_line(argc, argv);
    if (!start.terminal) return start.status;
    if (start.data_dir && !px::enter_data_folder("petalyx", start.data_dir->string())) return 1;
    try {
        px::TerminalPlatform platform(std::filesystem::current_path());
        px::Petalyx ctx(platform);
        return px::run_steps(ctx, px::start_petalyx);
    } catch (const std::bad_alloc&) {
        // The platform is gone by now, so the terminal is restored first.
        std::fprintf(stderr, "PETALYX stopped: not enough memory for the data in %s\n",
                     std::filesystem::current_path().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "PETALYX stopped: %s\n", e.what());
        return 1;
    }
}
