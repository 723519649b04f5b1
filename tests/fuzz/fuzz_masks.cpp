// Masks: any mask text with numbers of both precisions and texts.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "screen/textio.h"
#include "text/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    px::fuzz::Bytes in(data, size);
    const std::size_t mask_length = in.byte() % 40;
    const std::string mask(in.take(mask_length));
    std::vector<px::MaskValue> values;
    while (!in.empty() && values.size() < 8) {
        const std::uint8_t kind = in.byte() % 3;
        if (kind == 0) {
            double d = 0;
            const std::string_view raw = in.take(sizeof d);
            std::memcpy(&d, raw.data(), raw.size());
            values.emplace_back(d);
        } else if (kind == 1) {
            float f = 0;
            const std::string_view raw = in.take(sizeof f);
            std::memcpy(&f, raw.data(), raw.size());
            values.emplace_back(f);
        } else {
            values.emplace_back(in.take(in.byte() % 20));
        }
    }
    try {
        (void)px::format_mask(mask, values);
    } catch (const px::Failure&) {
        // An overflow or a text for a number field: the handler's business.
    }
    return 0;
}
