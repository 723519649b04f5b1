// TALLIX: the month activity sheet, started by PETALYX or by hand in the
// shop's data folder; it ends by starting PETALYX.
#include "platform/satellite_main.h"
#include "tallix/tallix.h"

int main(int argc, char** argv) {
    const px::ProgramInfo program{"tallix",
                                  "prints the month activity sheet of the charge accounts"};
    return px::run_satellite<px::Tallix>(argc, argv, program, "TALLIX", px::print_month_sheet);
}
