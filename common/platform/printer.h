// Printer destinations: a file that each job is appended to, or a spooler
// program that takes the job on its standard input.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace px {

// How long a spooler may keep a print job waiting: for room to write, or
// for its end once it has the whole job. `interrupted` is asked between two
// looks (every few milliseconds); when it says yes the spooler is stopped
// and PrintingInterrupted thrown.
struct SpoolerWait {
    std::chrono::milliseconds limit{std::chrono::seconds(30)};
    std::function<bool()> interrupted;
};
struct PrintingInterrupted {};

// The print job of a printer setting: "file:PATH" (relative to the data
// folder) appends, "command:PROG ARGS" streams to a spooler's standard input
// (argv split at blanks, no shell). The job is handed over in large writes.
// Failure when it cannot be opened, and when the spooler fails or does not
// answer within the wait's limit.
std::unique_ptr<PrintJob> open_printer_destination(const std::string& setting,
                                                   const std::filesystem::path& data_dir,
                                                   const SpoolerWait& wait = {});

// Stops the spooler that a print job has running, if any; safe in a signal
// handler, for a program that is ended while a job waits.
void stop_running_spooler() noexcept;

}  // namespace px
