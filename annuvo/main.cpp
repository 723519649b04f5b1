// ANNUVO: the new-year rebuild, started by PETALYX's new-year gate or by hand
// in the shop's data folder; it ends by starting PETALYX.
#include "annuvo/annuvo.h"
#include "platform/satellite_main.h"

int main(int argc, char** argv) {
    const px::ProgramInfo program{"annuvo",
                                  "starts a new year with one balance-forward record per account"};
    return px::run_satellite<px::Annuvo>(argc, argv, program, "ANNUVO", px::rebuild_for_new_year,
                                         px::FolderUse::alone);
}
