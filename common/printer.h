// Printer destinations: a file that each job is appended to, or a spooler
// program that takes the job on its standard input.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "common/platform.h"

namespace px {

// The print job of a printer setting: "file:PATH" (relative to the data
// folder) appends, "command:PROG ARGS" streams to a spooler's standard input
// (argv split at blanks, no shell). Failure when it cannot be opened.
std::unique_ptr<PrintJob> open_printer_destination(const std::string& setting,
                                                   const std::filesystem::path& data_dir);

}  // namespace px
