// petalyx-pdf, a CUPS backend (/usr/lib/cups/backend/petalyx-pdf): saves
// every job of its queue as a PDF file in the folder of the device URI
// (pdf_queue.h). Run as the scheduler runs backends:
//
//   petalyx-pdf                               the device it offers (lpinfo -v)
//   petalyx-pdf JOB USER TITLE COPIES OPTIONS [FILE]
//
// with DEVICE_URI=petalyx-pdf:/FOLDER and PPD=the queue's PPD. A folder
// that is missing, is a link or cannot take the file stops the queue with
// the reason (the job waits there, and PETALYX shows it as the printer
// failure); a title whose names are all taken cancels that job alone.
#include <cups/backend.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pdfqueue/pdf_queue.h"
#include "platform/pdf_pages.h"
#include "store/files.h"
#include "text/failure.h"

namespace {

// The whole job from FILE or standard input; Failure when it cannot be read.
std::string read_job(const char* file) {
    px::UniqueFd fd;
    if (file) {
        fd = px::open_to_read(file);
    }
    const int in = file ? fd.get() : 0;
    std::string job;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(in, block, sizeof block);
        if (got == 0) return job;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw px::Failure(std::string("Cannot read the job: ") + px::reason_of(errno));
        }
        job.append(block, static_cast<std::size_t>(got));
    }
}

std::string file_text(const char* path) {
    if (!path || !*path) return "";
    const px::FileRead read = px::read_file(path);
    return read.ok() ? read.bytes : "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) {
        std::puts("direct petalyx-pdf \"Unknown\" \"PDF files in a folder (PETALYX)\"");
        return CUPS_BACKEND_OK;
    }
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
        return CUPS_BACKEND_FAILED;
    }
    ::signal(SIGPIPE, SIG_IGN);
    const char* uri = std::getenv("DEVICE_URI");
    try {
        const std::filesystem::path folder = px::pdf_queue_folder(uri ? uri : "");
        const std::string job = read_job(argc == 7 ? argv[6] : nullptr);
        const px::Paper paper = px::pdf_queue_paper(argv[5], file_text(std::getenv("PPD")));
        const std::string pdf = px::pdf_of_queue_job(job, paper, argv[3]);
        if (pdf.empty()) {
            std::fputs("INFO: The job has nothing to print\n", stderr);
            return CUPS_BACKEND_OK;
        }
        // A cancel that comes now waits until the file is whole or gone.
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        sigprocmask(SIG_BLOCK, &term, nullptr);
        const std::filesystem::path saved =
            px::save_queue_pdf(folder, px::queue_file_title(argv[3], argv[2], argv[1]), pdf);
        std::fprintf(stderr, "INFO: Saved %s\n", saved.filename().c_str());
        return CUPS_BACKEND_OK;
    } catch (const px::NoFreePdfName& failure) {
        // That job's title alone: the job is cancelled, the queue goes on.
        std::fprintf(stderr, "ERROR: %s\n", failure.what());
        return CUPS_BACKEND_CANCEL;
    } catch (const px::Failure& failure) {
        std::string reason = failure.what();
        for (char& c : reason)
            if (static_cast<unsigned char>(c) < 32) c = ' ';
        std::fprintf(stderr, "ERROR: %s\n", reason.c_str());
        return CUPS_BACKEND_STOP;
    }
}
