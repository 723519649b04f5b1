// The CUPS backend petalyx-pdf: a queue whose device is a folder, where
// every job becomes one PDF file. A job of printer text (what PETALYX
// sends through `cups:QUEUE`: CP437, CR LF, form feeds) is laid out as the
// pdf: destination lays it out (pdf_pages.h): real text, 80 columns,
// half-inch margins, a page per form feed and no blank last page, on the
// queue's paper. A job that is a PDF already (another program's, or one
// the scheduler made) is kept as it came. The queue's PPD hands both to
// the backend unchanged.
//
//   lpadmin -p PDF -E -v petalyx-pdf:/srv/pdf -P petalyx-pdf.ppd
//   // job 12 "PETALYX statements 03-15-1994" of alice -> /srv/pdf/
//   //   PETALYX_statements_03-15-1994_alice_12.pdf
//
// The job's title and user come from whoever printed: they are only ever
// a file name through pdf_file_stem (no "/", no "..", no leading dot), and
// no shell is run. A link where the folder should be is not followed. The backend runs as the
// scheduler's unprivileged user, so that user must be able to write in the
// folder; a file is created exclusively, never through a link and never
// over another file, and is readable by the folder's group.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/settings.h"

namespace px {

// The folder of a device URI "petalyx-pdf:/PATH" (or "petalyx-pdf:///PATH",
// "%20" and the like decoded). Failure for another scheme, a host, a
// relative path or a ".." in it.
std::filesystem::path pdf_queue_folder(std::string_view device_uri);

// A job's paper: its PageSize or media option as the scheduler passes it
// ("PageSize=A4", "media=iso_a4_210x297mm", "media=na_letter_8.5x11in"),
// else the queue's PPD default ("*DefaultPageSize: A4"), else Letter.
Paper pdf_queue_paper(std::string_view options, std::string_view ppd_text);

// The PDF file of a job: the job itself when it is a PDF ("%PDF-"), else
// its printer text laid out on `paper` with `title` (any bytes; shown in
// printable ASCII). Empty when the job has nothing to print.
std::string pdf_of_queue_job(std::string_view job, Paper paper, std::string_view title);

// Puts `pdf` into the folder as pdf_file_stem(title).pdf, or _2, _3, ...
// when that name is taken by anything (a file, a link, a folder, a FIFO):
// written and flushed under a hidden name of its own
// (".petalyx-pdf-PID-N.tmp"), then linked to the free name (renamed, never
// over a file, where the file system has no links), so a file is whole or
// not there (save_new_pdf). Mode 0640, in the folder's group. Returns the
// file's path. Failure with the reason when the folder is missing, is not a
// folder or cannot take the file; nothing is left behind then.
std::filesystem::path save_queue_pdf(const std::filesystem::path& folder, std::string_view title,
                                     std::string_view pdf);

// What a job's file is named after: its title, then who printed it and the
// job's number, so a job printed under the shop's title by someone else
// never takes the name the shop's own job gets, and jobs of one title
// never run out of names.
//   queue_file_title("PETALYX statements 03-15-1994", "alice", "12")
//       // "PETALYX statements 03-15-1994 alice 12"
std::string queue_file_title(std::string_view title, std::string_view user,
                             std::string_view job_id);

}  // namespace px
