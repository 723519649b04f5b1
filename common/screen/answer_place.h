// An answer typed at one place of a form. Asked again (after a refused
// answer, or when the user goes back to it), it first puts back what its
// last answer covered, so the screen shows only what is stored: no
// characters of a longer earlier answer beyond the new one, and nothing of
// an over-long answer left over a frame or the rows below.
#pragma once

#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/screen_io.h"

namespace px {

class AnswerPlace {
public:
    // Puts back the cells the last answer changed, as they were before it
    // was typed; the cursor and the colour stay where they are.
    void clear(Console& screen);
    // A whole-line input at the cursor (line_input with no prompt); notes
    // every cell the answer changed.
    std::string ask(ScreenIo& platform);

private:
    struct Covered {
        int row, col;
        Cell before;
    };
    std::vector<Covered> covered_;
};

}  // namespace px
