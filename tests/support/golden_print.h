// Golden printer files: the expected bytes of a print job kept as a text
// fixture, and a comparison that names the first printer line that differs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace px {

// The printer bytes of a fixture under tests/fixtures (as "statements/x.txt"):
// each line ends with "|", which stands for CR LF; a line "<FF>" is a form
// feed. The file is UTF-8, as the printer gets it.
std::string golden_print(std::string_view fixture);

// Printer bytes compared line by line, naming the first line that differs.
::testing::AssertionResult same_print(const std::string& actual, const std::string& expected);

}  // namespace px
