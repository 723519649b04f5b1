// PETALYX's failure handlers (petalyx/handlers.cpp). Each is named where the
// step it guards is named (`Next::to(step).on_failure(handler)`) or at the
// point of a step where it takes over (`ctx.install_handler(handler)`); see
// platform/steps.h.
#pragma once

#include <string_view>

#include "petalyx/petalyx.h"

namespace px {

// The satellite programs by the names they are started with.
inline constexpr char tallix_program[] = "TALLIX.EXE";
inline constexpr char zerobal_program[] = "ZEROBAL.EXE";
inline constexpr char annuvo_program[] = "ANNUVO";
inline constexpr char verifax_program[] = "verifax";

// The configuration handler, in force from start-up on and named again by
// every main-menu entry: the first-run dialogue for a missing or short
// CONFIG.DAT, the unreadable file's reason for one that cannot be read;
// any other failure that reaches it is shown with its reason (show_failure).
Next run_configuration(Petalyx& ctx);
// The last failure on the screen in words (a data file is named with the
// system's reason), a key, then the main menu.
Next show_failure(Petalyx& ctx);
// Statement printing's, while it reads CONFIG.DAT again: no word, the main
// menu. A data file that cannot be read is named (show_failure).
Next quiet_return(Petalyx& ctx);
// The account detail's and the viewer's at the form feed: "PLEASE CHECK
// YOUR PRINTER AND RETRY", a key, the main menu.
Next printer_problem(Petalyx& ctx);
// The account detail's listing, the backup's settings read again: "Problem
// with printer??  OR   End of file!", the reason, a short pause, the main menu.
Next general_error_stop(Petalyx& ctx);
// The viewer's, from the drive question on: "ERROR WITH THE DRIVE.....TRY
// AGAIN", the reason, a short pause, the viewer from its start.
Next drive_error_stop(Petalyx& ctx);
// Order entry's: the order is abandoned without a message (orders confirmed
// before it stay written); a data file that refused it is named.
Next abandon_order(Petalyx& ctx);
// Statement printing's while the statements go out: the printer's reason
// until a key, the main menu; the last-run date is kept, so the next run
// prints them all again. A data file that cannot be read is named.
Next printing_failed(Petalyx& ctx);
// A satellite program that could not be started: "CANNOT START TALLIX:
// FILE NOT FOUND", a key, the main menu; CONFIG.DAT is left alone.
template <const char* program>
Next cannot_start(Petalyx& ctx);

// The screen of a failure after a transaction was stored: that it is
// stored and must not be entered again, then the failure's own words.
void show_stored_then_failed(Petalyx& ctx);

// A data file that could not be read or written: what went wrong ("CANNOT
// WRITE "), the file and the system's reason on the screen, a key, then the
// main menu (statement_run.cpp).
Next report_file_failure(Petalyx& ctx, std::string_view what, std::string_view file,
                         std::string_view reason);

}  // namespace px
