// The one capability of the terminal description that the terminal layer
// changes, apart from the rest: term.h names every capability as a macro.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace px {

// Each character is sent, never "repeat the last one N times".
void drop_repeat_capability() {
    if (cur_term) repeat_char = nullptr;
}

}  // namespace px
