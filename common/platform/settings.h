// Installation settings from PETALYX.INI in the data folder. A missing file
// or key means the delivered value. The codes are never shown or logged.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "store/data_names.h"

namespace px {

struct InstallSettings {
    std::string new_year_code = "CLOSE LEDGER";
    std::string repair_access_code = "3816";
    std::string clear_all_keyword = "WIPE UP";
    // "file:PATH" appends each job to a file (relative to the data folder);
    // "command:lp -d NAME" streams it to a spooler (argv split, no shell).
    std::string printer = std::string("file:") + delivered_printer_file;
    // How long a printer command may keep a job waiting before it is a
    // printer failure (1 to 3600).
    int spooler_timeout_seconds = 30;
    std::string drive_a = "A";
    std::string drive_b = "B";
};

InstallSettings load_install_settings(const std::filesystem::path& data_dir);
// The settings of an INI text; what it lacks keeps the delivered value.
InstallSettings parse_install_settings(std::string_view text);

}  // namespace px
