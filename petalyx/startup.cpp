// Program entry: keyboard in capitals, the data folder held, the shop
// settings, the start-up notice.
#include "petalyx/handlers.h"
#include "petalyx/menus.h"
#include "platform/data_folder.h"
#include "screen/folder_screens.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "store/data_folder.h"
#include "store/files.h"

namespace px {

namespace {
void show_startup_notice(Petalyx& ctx) {
    Console& screen = ctx.screen;
    screen.colour(ink::normal, 0);
    screen.cls();
    draw_box(screen, 8, 7, 15, 74, 0);
    screen.print_at(14, 13, "Not responsible for loss incurred by use of this program");
    auto prompt = [&] { screen.print_at(22, 8, "PRESS ANY KEY TO CONTINUE >"); };
    screen.show_cursor(true);  // the cursor waits after the prompt
    ctx.platform.wait_key(prompt);
    screen.show_cursor(false);
    screen.cls();
}
}  // namespace

Next start_petalyx(Petalyx& ctx) {
    // Nothing is made in a folder that holds no shop before the clerk says so.
    if (!folder_holds_a_shop(ctx.platform.data_dir()) &&
        !ask_to_start_a_shop(ctx.platform, ctx.platform.data_dir()))
        return Next::exit(1);
    ctx.platform.set_keyboard_locks(true, true);
    // Nothing of the shop is read before this terminal holds the folder.
    if (!open_data_folder(ctx.platform, "PETALYX")) {
        ctx.platform.set_keyboard_locks(false, false);
        return Next::exit(1);
    }
    ctx.install_handler(run_configuration);
    // A new shop has no CONFIG.DAT yet: the dialogue, and nothing to log.
    if (read_settings_file(ctx.file(shop_settings_file)).state == FileRead::State::missing)
        return Next::to(run_configuration);
    // An unusable CONFIG.DAT fails here into the dialogue, before any
    // notice is shown.
    load_settings(ctx);
    show_startup_notice(ctx);
    return Next::to(enter_main_menu);
}

}  // namespace px
