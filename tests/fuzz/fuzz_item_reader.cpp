// The item reader of sequential files: texts, numbers and lines in any
// order over any bytes, until it reads past the end.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "screen/textio.h"
#include "text/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    px::fuzz::Bytes in(data, size);
    const std::uint8_t order = in.byte();
    px::ItemReader reader{std::string(in.rest())};
    try {
        for (int i = 0; i < 10000; ++i) {
            switch ((order >> (2 * (i % 4))) & 3) {
                case 0:
                case 3:
                    (void)reader.read_text();
                    break;
                case 1:
                    (void)reader.read_number();
                    break;
                case 2:
                    (void)reader.read_line();
                    break;
            }
            (void)reader.at_end();
        }
    } catch (const px::Failure&) {
        // Past the end: what a short file gives.
    }
    return 0;
}
