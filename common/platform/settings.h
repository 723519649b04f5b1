// Installation settings from PETALYX.INI in the data folder. A missing file
// or key means the delivered value. The codes are never shown or logged.
//
// In a data folder shared by a group any clerk can put a PETALYX.INI of
// their own in place (a printer command, a file: printer, a drive folder):
// the file is used only when it belongs to the user running, to root or to
// the folder's owner and nobody but its owner can write it.
//
//   printer = cups:FRONT_DESK      paper = a4
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "store/data_names.h"

namespace px {

// The sheet a PDF page is laid out for.
enum class Paper { letter, a4 };

// How typed letters arrive. `capitals`: every letter in capitals, whatever
// Shift or the keyboard's own Caps Lock (a terminal cannot tell which made
// a capital). `pc`: as on the PC, the program's Caps Lock turning the case
// of what is typed, so Shift gives small letters while it is on.
enum class Letters { capitals, pc };

struct InstallSettings {
    std::string new_year_code = "CLOSE LEDGER";
    std::string repair_access_code = "3816";
    std::string clear_all_keyword = "WIPE UP";
    // "file:PATH" appends each job to a file (relative to the data folder);
    // "cups:QUEUE" submits it to a CUPS queue and follows it; "pdf:FOLDER"
    // writes a PDF file per document; "command:lp -d NAME" streams it to a
    // spooler (argv split, no shell).
    std::string printer = std::string("file:") + delivered_printer_file;
    // How long a spooler may keep a job waiting before it is a printer
    // failure (1 to 3600).
    int spooler_timeout_seconds = 30;
    Paper paper = Paper::letter;
    // The file-creation mask the programs work under ("umask = 0002" for a
    // folder that a group of clerks shares, so new files are group-writable);
    // -1, the delivered value: the mask the program was started with.
    int umask = -1;
    std::string drive_a = "A";
    std::string drive_b = "B";
    // The days a customer has to pay (1 to 999): a PDF statement says
    // "PLEASE PAY BY" that day below its balance; 0, delivered: no such line.
    int payment_terms_days = 0;
    // A PNG file (relative to the data folder) drawn at the top of the first
    // page of every PDF statement; none when empty.
    std::string logo;
    Letters letters = Letters::capitals;
    // The account the export takes a cleared balance to.
    std::string write_off_account = "Expenses:Bad Debts";
    // Why PETALYX.INI is not used (every setting then has its delivered
    // value); empty when it is used or there is none.
    std::string refused;
};

// The settings of PETALYX.INI in the data folder, when it may be used: it
// belongs to the user running, to root or to the folder's owner, nobody
// but its owner can write it, it is not a link another user made, and it
// is no larger than a settings file (store/files.h). Otherwise the
// delivered values, with the reason in `refused`.
InstallSettings load_install_settings(const std::filesystem::path& data_dir);
// The file a "file:PATH" printer appends its jobs to (a relative PATH is in
// the data folder); empty for any other destination.
std::filesystem::path printer_file_of(const InstallSettings& settings,
                                      const std::filesystem::path& data_dir);
// Puts the settings' file-creation mask in force, when they name one.
void apply_umask(const InstallSettings& settings);
// The settings of an INI text; what it lacks keeps the delivered value.
InstallSettings parse_install_settings(std::string_view text);

}  // namespace px
