// PETALYX's command line: no argument (or only --data DIR) is the
// full-screen program; --help, --version and the batch commands answer
// without the terminal.
//
//   petalyx                                  the full-screen program here
//   petalyx --data /srv/shop                 ... in /srv/shop
//   petalyx --check --data=/srv/shop         the data check, its exit status
#pragma once

#include <filesystem>
#include <optional>

#include "platform/command_line.h"

namespace px {

const ProgramInfo& petalyx_program();

struct PetalyxStart {
    bool terminal = false;                          // start the full-screen program
    std::optional<std::filesystem::path> data_dir;  // in this folder, when given
    int status = 0;                                 // otherwise: the exit status of what was done
};
// Answers --help, --version, a usage error or a batch command (on standard
// output and standard error), or says to start the terminal program.
PetalyxStart start_petalyx_command_line(int argc, const char* const* argv);

}  // namespace px
