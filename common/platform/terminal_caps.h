// The terminal description without "repeat the last character N times".
// On a terminal whose character set is not UTF-8, curses sends runs of one
// character (a frame's edge, a row of dashes) as that capability, and a
// converter in between (luit) drops it: the frame's edges come out blank.
// Curses keeps its own copy of the description, which the program cannot
// change, so the compiled description is copied without the capability
// into a private folder and curses reads that one.
//
//   std::string entry = ...bytes of /usr/share/terminfo/x/xterm-256color...;
//   without_repeat_capability(entry)  -> the same bytes, "rep" marked absent
//                                        (nothing when it had none)
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace px {

// The compiled description (term(5): the legacy or the 32-bit number
// format) with its repeat capability marked absent; nothing when it has
// none or the bytes are no compiled description.
std::optional<std::string> without_repeat_capability(std::string_view entry);

// The compiled description curses would read for terminal type `name`,
// looked up where curses looks ($TERMINFO, ~/.terminfo, $TERMINFO_DIRS and
// the system folders); nothing when there is none.
std::optional<std::string> read_terminal_description(const std::string& name);

// A folder that holds the description of `name` without its repeat
// capability, for as long as it lives: curses reads it through TERMINFO,
// set while the object lives and put back after.
class DescriptionWithoutRepeat {
public:
    // Nothing is made when the description has no repeat capability or
    // cannot be found; curses then reads its own.
    explicit DescriptionWithoutRepeat(const std::string& name);
    ~DescriptionWithoutRepeat();
    DescriptionWithoutRepeat(const DescriptionWithoutRepeat&) = delete;
    DescriptionWithoutRepeat& operator=(const DescriptionWithoutRepeat&) = delete;

    bool made() const { return !folder_.empty(); }

private:
    std::filesystem::path folder_;
    std::optional<std::string> old_terminfo_;
};

}  // namespace px
