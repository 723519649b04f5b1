// The print jobs behind open_printer_destination, for the destinations'
// own source files: a job collected and handed over in large pieces, and
// the openers of the CUPS and PDF destinations.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/printer.h"
#include "platform/settings.h"

namespace px {

// Collects a job in UTF-8 and hands it to the destination in large pieces.
// After a failed handover the job takes nothing more; what went out before
// it stays printed.
class CollectingJob : public PrintJob {
public:
    CollectingJob();
    void write(std::string_view cp437) final;
    void finish() final;

protected:
    // Delivers bytes to the destination, or throws Failure.
    virtual void deliver(std::string_view bytes) = 0;
    // Ends the job at the destination: closes the file, waits for the spooler.
    virtual void end() = 0;

    // For a job dropped unfinished: what was collected still goes out.
    void hand_over_rest() noexcept;
    bool broken() const { return broken_; }

private:
    void hand_over();

    std::string pending_;
    bool finished_ = false;
    bool broken_ = false;
};

// "1 second", "30 seconds", "0.3 seconds".
std::string seconds_text(std::chrono::milliseconds limit);

// A job submitted to the CUPS queue through the scheduler that libcups
// finds (CUPS_SERVER, client.conf, the local socket), titled and typed
// text/plain, and followed until it is printed or the wait's limit.
std::unique_ptr<PrintJob> open_cups_job(const std::string& queue, std::string_view title,
                                        const SpoolerWait& wait);

// How the files of a PDF folder look: the sheet, the logo file drawn on
// the first page of a statement (none when empty), and the folder as the
// setting names it, for the clerk ("PDF/").
struct PdfLook {
    Paper paper = Paper::letter;
    std::filesystem::path logo;
    std::string shown_folder;
};

// Every document of the job as a PDF file of its own in the folder.
// Failure when the folder cannot be made or the logo cannot be read.
std::unique_ptr<PrintJob> open_pdf_job(const std::filesystem::path& folder, const PdfLook& look,
                                       std::string_view title);

}  // namespace px
