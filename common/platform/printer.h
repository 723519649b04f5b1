// Printer destinations: a file that each job is appended to, a CUPS queue
// that is followed until the job is printed, a folder of PDF files, or a
// spooler program that takes the job on its standard input.
//
//   auto job = open_printer_destination(load_install_settings(dir), dir, wait,
//                                       "PETALYX statements 03-15-1994");
//   job->write("TOTAL\r\n\f\r\n");
//   job->finish();   // Failure: not printed; the caller keeps its last-run date
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/settings.h"

namespace px {

// How long a spooler may keep a print job waiting: for room to write, or
// for its end once it has the whole job. `interrupted` is asked between two
// looks (every few milliseconds); when it says yes the spooler is stopped
// and PrintingInterrupted thrown. `note` is told what the shop should know
// of a job that went through all the same (one still queued behind others).
struct SpoolerWait {
    std::chrono::milliseconds limit{std::chrono::seconds(30)};
    std::function<bool()> interrupted;
    std::function<void(std::string_view)> note;
};
struct PrintingInterrupted {};

// The print job of the settings' printer:
// - "file:PATH" (relative to the data folder) appends;
// - "cups:QUEUE" submits the job to a CUPS queue with the title and the
//   type text/plain, and follows it within the wait's limit: a queue that
//   is stopped or not accepting jobs, a job that is held, stopped, aborted
//   or cancelled, and a scheduler that is not running or does not answer
//   are a Failure with the scheduler's own words (the job is cancelled, so
//   nothing prints later); a job still queued behind others at the limit is
//   printed as far as this program can tell, and noted;
// - "pdf:FOLDER" (relative to the data folder) writes every document of
//   the job as a PDF file of its own in the folder, on the settings' paper;
// - "command:PROG ARGS" streams to a spooler's standard input (argv split
//   at blanks, no shell), and only when the settings allow a command.
// The job is handed over in large writes. Failure when it cannot be opened,
// and when the destination fails or does not answer within the limit.
std::unique_ptr<PrintJob> open_printer_destination(const InstallSettings& settings,
                                                   const std::filesystem::path& data_dir,
                                                   const SpoolerWait& wait = {},
                                                   std::string_view title = "PETALYX");
// The same for a printer setting alone, on the delivered paper.
std::unique_ptr<PrintJob> open_printer_destination(const std::string& setting,
                                                   const std::filesystem::path& data_dir,
                                                   const SpoolerWait& wait = {},
                                                   std::string_view title = "PETALYX");

// Stops the spooler that a print job has running, if any; safe in a signal
// handler, for a program that is ended while a job waits.
void stop_running_spooler() noexcept;

}  // namespace px
