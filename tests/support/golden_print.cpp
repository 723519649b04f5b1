/*
 * Turns a text fixture into printer bytes and compares two prints, pointing at the first line
 * where they part.
 */
#include "support/golden_print.h"

#include <fstream>

namespace px {

std::string golden_print(std::string_view fixture) {
    std::ifstream in(std::string(PETALYX_FIXTURES) + "/" + std::string(fixture));
    EXPECT_TRUE(in) << fixture;
    std::string out, line;
    while (std::getline(in, line)) {
        EXPECT_TRUE(!line.empty() && line.back() == '|') << fixture << ": " << line;
        // Only the bar goes, so blanks before it stay: "TOTAL  |" gives "TOTAL  " and CR LF.
        if (!line.empty()) line.pop_back();
        out += (line == "<FF>" ? std::string("\f") : line) + "\r\n";
    }
    return out;
}

::testing::AssertionResult same_print(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t line = 1, at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        if (actual[at] == '\n') ++line;
        ++at;
    }
    auto around = [&](const std::string& s) {
        // Searching back from at - 1 keeps a difference on a line's own '\n' within that line.
        // Where no '\n' follows, npos - from is still longer than the rest and substr stops at the
        // end.
        std::size_t from = s.rfind('\n', at == 0 ? 0 : at - 1);
        from = from == std::string::npos ? 0 : from + 1;
        return ::testing::PrintToString(s.substr(from, s.find('\n', at) - from));
    };
    return ::testing::AssertionFailure() << "printer line " << line << " differs:\n  printed  "
                                         << around(actual) << "\n  expected " << around(expected);
}

}  // namespace px
