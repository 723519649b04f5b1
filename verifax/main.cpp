// VERIFAX: the transaction-file repair, started by PETALYX (or by hand) in
// the shop's data folder.
#include "platform/satellite_main.h"
#include "verifax/verifax.h"

int main(int argc, char** argv) {
    const px::ProgramInfo program{"verifax",
                                  "repairs a damaged transaction file of the charge accounts"};
    return px::run_satellite<px::Verifax>(argc, argv, program, "VERIFAX", px::show_repair_notice,
                                          px::FolderUse::alone);
}
