// Checks of what a screen shows: a few cells, a row put together from its
// texts, or the whole screen against a text file of tests/fixtures/screens/.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "screen/console.h"

namespace px {

// `length` CP437 bytes of a row from a column.
std::string cells(const Console& screen, int row, int col, std::size_t length);

// A screen row from texts at their columns (from 1, in order), trailing
// blanks dropped as FakePlatform::row does.
std::string placed(std::initializer_list<std::pair<int, std::string_view>> parts);

// The whole screen against tests/fixtures/screens/<name>.txt: 25 lines of
// UTF-8, each a row without its trailing blanks. A failure shows the whole
// screen as a difference: every row, the differing ones twice ("-"
// expected, "+" shown, with the first column that differs).
//
// When <name>.colours.txt is there, it marks the colours of the cells under
// each character (blank: not checked). Its first lines may be a legend,
// "= MARK FOREGROUND BACKGROUND" (foreground 16 and up blinking); without
// one these marks are known:
//   g  2 on 0, green          G  10 on 0, light green
//   B  26 on 0, blinking      w  7 on 0, grey
//   h  0 on 7, black on grey (the menu highlight)
// A failure names the cells whose colour differs, by row and column.
//
// With PX_UPDATE_GOLDEN=1 it writes both files from the screen shown (every
// cell that shows something marked, the legend derived from the colours)
// and passes: read them before they are committed.
::testing::AssertionResult same_screen(const Console& screen, const std::string& name);
// The same against the files of another folder (the checks' own tests).
::testing::AssertionResult same_screen_in(const std::string& folder, const Console& screen,
                                          const std::string& name);

}  // namespace px
