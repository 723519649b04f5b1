// Masks: numbers and texts formatted through a picture such as "######.##"
// or the menu's "##  \      \".
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "text/money.h"
#include "text/numbers.h"

namespace px {

// A value for a mask field: a number in its precision, or a text.
struct MaskValue {
    std::variant<float, double, std::string> value;
    MaskValue(float v) : value(v) {}
    MaskValue(double v) : value(v) {}
    MaskValue(int v) : value(static_cast<float>(v)) {}
    // Exact cents as a double: the mask shows them as they are.
    MaskValue(Money m) : value(m.dollars()) {}
    MaskValue(std::string_view v) : value(std::string(v)) {}
    MaskValue(const char* v) : value(std::string(v)) {}
    MaskValue(const std::string& v) : value(v) {}
};

// Formats values through a mask ("######.##", "    #####.##", the menu's
// "##  \      \"): numeric fields rounded half away from zero, right-aligned,
// "%" in front of a value too wide (when more than 4 too wide, the exponent
// form of number-to-text, "% 1E+10"), text fields \  \ cut or padded,
// literals as they stand.
std::string format_mask(std::string_view mask, const std::vector<MaskValue>& values);
std::string format_mask(std::string_view mask, const MaskValue& value);

// A money field of `before` # (2 to 40), a point and two places, as
// format_mask prints a number of that precision through it, made without
// allocating.
//   money_mask(5, 12.5, false).view() == format_mask("#####.##", 12.5) == "   12.50"
ShortText money_mask(int before, double v, bool single);

}  // namespace px
