// PETALYX's start-up, its two menus and the configuration they read.
#pragma once

#include "petalyx/petalyx.h"

namespace px {

// Start-up first holds the data folder.
Next start_petalyx(Petalyx& ctx);
Next enter_main_menu(Petalyx& ctx);
// A whole-file job whose wait for the shop alone the clerk gave up: back to
// the main menu, or the end of the program (status 1) when the shop is no
// longer held at all (it stood aside for another terminal's job and the
// clerk gave up coming back in too).
Next after_shop_alone_refused(Petalyx& ctx);
Next show_utilities_menu(Petalyx& ctx);
Next confirm_quit(Petalyx& ctx);
// A menu entry whose function is not in this build: a one-line notice.
Next function_not_available(Petalyx& ctx);

// The first-run dialogue: the six settings asked, CONFIG.DAT written, and
// PETALYX started afresh (the configuration handler's answer to a missing
// or short CONFIG.DAT).
Next configuration_dialogue(Petalyx& ctx);
// Reads the six settings of CONFIG.DAT into the context: SettingsMissing
// when it is not there or not six settings, SettingsUnreadable when it
// cannot be read.
void load_settings(Petalyx& ctx);

}  // namespace px
