// What every program does first, before it reads or writes anything of the
// shop: one call at start-up. And the whole-file jobs' hold of the shop
// alone.
#pragma once

#include <string_view>

#include "platform/platform.h"
#include "store/folder_lock.h"

namespace px {

// Names the program in the failure log, holds the data folder as `use`
// says (the in-use screen while it cannot, see store/folder_lock.h),
// completes or drops the journal of a transaction that a kill cut off
// (store/journal.h; a completed one is shown once, named) and, when no
// other terminal is in, removes the temporary files of a replacement that
// was cut off. A journal that cannot be completed is shown with its reason
// until it can be, or the user quits. False when the user chose to quit.
bool open_data_folder(Platform& platform, std::string_view program,
                      FolderUse use = FolderUse::shared);

// Takes the lock of the platform's data folder for `program` as `use`
// says, with the in-use screen while it cannot be had. False when the
// user chose to quit (a program that held the folder shared still does).
bool hold_data_folder(Platform& platform, std::string_view program,
                      FolderUse use = FolderUse::shared);

// For a whole-file job of a program that holds the folder shared: the
// shop alone, waiting at the in-use screen while other terminals are in
// (share_folder_again ends it). A process that holds no folder (a test of
// one screen) goes on as it is. False when the user gave up waiting; while
// another terminal's job waits for the shop alone, this one stands aside
// (store/folder_lock.h), and a user who gives up coming back in too leaves
// it holding nothing: the program then ends.
bool hold_shop_alone(Platform& platform, std::string_view job);

}  // namespace px
