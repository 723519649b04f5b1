// The line input's key handling: any keys, editing keys among them, typed
// at any place of the screen, and the item input that splits the line.
#include <cstdint>

#include "fuzz_input.h"
#include "screen/textio.h"
#include "text/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    px::fuzz::Bytes in(data, size);
    const int row = 1 + in.byte() % 25;
    const int col = 1 + in.byte() % 80;
    const int items = in.byte() % 4;
    px::fuzz::KeyPlatform platform(in);
    px::Console& screen = platform.screen();
    try {
        for (;;) {
            screen.locate(row, col);
            const std::string line = px::line_input(platform, "PROMPT ");
            if (line.size() > 255) __builtin_trap();  // the line's longest
            screen.locate(row, col);
            if (items > 0) (void)px::item_input(platform, "?", items);
        }
    } catch (const px::fuzz::OutOfKeys&) {
    } catch (const px::Failure&) {
    }
    // The cursor never leaves the screen.
    if (screen.row() < 1 || screen.row() > 25 || screen.col() < 1 || screen.col() > 81)
        __builtin_trap();
    return 0;
}
