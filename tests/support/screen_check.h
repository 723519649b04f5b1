// Checks of what a screen shows.
#pragma once

#include <cstddef>
#include <string>

#include "common/console.h"

namespace px {

// `length` CP437 bytes of a row from a column.
std::string cells(const Console& screen, int row, int col, std::size_t length);

}  // namespace px
