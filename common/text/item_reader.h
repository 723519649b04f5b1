// The item reader of sequential text files such as CONFIG.DAT.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace px {

// The item reader of sequential files: items one after another across line
// ends. Reading past the end is a Failure.
class ItemReader {
public:
    explicit ItemReader(std::string bytes) : bytes_(std::move(bytes)) {}
    std::string read_text();
    double read_number();
    // A whole line to its line end (the line end is consumed, not returned).
    std::string read_line();
    // True when only blanks and line ends are left.
    bool at_end() const;

private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

}  // namespace px
