// VERIFAX: the transaction-file repair, started by PETALYX (or by hand) in
// the shop's data folder.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "common/terminal.h"
#include "verifax/verifax.h"

int main() {
    try {
        px::TerminalPlatform platform(std::filesystem::current_path());
        px::Verifax ctx(platform);
        return px::run_steps(ctx, px::show_repair_notice);
    } catch (const std::exception& e) {
        // The platform is gone by now, so the terminal is restored first.
        std::fprintf(stderr, "VERIFAX stopped: %s\n", e.what());
        return 1;
    }
}
