// PETALYX: the flower shop's charge accounts, started in the shop's data folder.
#include <filesystem>

#include "common/terminal.h"
#include "petalyx/petalyx.h"

int main() {
    px::TerminalPlatform platform(std::filesystem::current_path());
    px::Petalyx ctx(platform);
    return px::run_steps(ctx, px::start_petalyx);
}
