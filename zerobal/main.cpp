// ZEROBAL: clears account balances in the shop's data folder, then starts
// PETALYX again.
#include "platform/satellite_main.h"
#include "zerobal/zerobal.h"

int main(int argc, char** argv) {
    const px::ProgramInfo program{"zerobal",
                                  "clears the balance of one account or of all accounts"};
    return px::run_satellite<px::Zerobal>(argc, argv, program, "ZEROBAL", px::start_zerobal,
                                          px::FolderUse::alone);
}
