// Text-to-number over any text, and the number forms of what it reads.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "screen/textio.h"
#include "text/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const double v = px::text_to_number(text);
    // A number read back from its own text is the same number (16 digits
    // hold a double's value to within its last digit's rounding).
    if (std::isfinite(v)) {
        const std::string again = px::number_text(v);
        const double back = px::text_to_number(again);
        if (v != 0 && std::fabs(back - v) > std::fabs(v) * 1e-15) __builtin_trap();
        if (std::isfinite(static_cast<float>(v))) (void)px::number_text(static_cast<float>(v));
    } else {
        try {
            px::number_text(v);
            __builtin_trap();  // an overflow has no text
        } catch (const px::Failure&) {
        }
    }
    (void)px::fit_left(text, 10);
    (void)px::fit_right(text, 10);
    return 0;
}
