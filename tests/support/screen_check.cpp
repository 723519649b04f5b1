#include "support/screen_check.h"

namespace px {

std::string cells(const Console& screen, int row, int col, std::size_t length) {
    return screen.text(row).substr(static_cast<std::size_t>(col - 1), length);
}

}  // namespace px
