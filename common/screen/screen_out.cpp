/*
 * Hands the printing hooks of TextOut to the Console, whose cursor gives the column.
 */
#include "screen/screen_out.h"

namespace px {

int ScreenOut::column() const {
    return screen_.col();
}
void ScreenOut::emit(std::string_view cp437) {
    screen_.put(cp437);
}
void ScreenOut::emit_end_line() {
    screen_.end_line();
}

}  // namespace px
