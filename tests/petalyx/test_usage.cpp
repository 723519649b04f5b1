// Each command's usage is written once, in PETALYX's help table: --help
// prints it, and the manual page and the README must say the same. A usage
// changed in the table and not in man/petalyx.1 or README.md fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "petalyx/command_line.h"

namespace px {
namespace {

std::string source_file(std::string_view name) {
    std::ifstream in(std::string(PETALYX_FIXTURES) + "/../../" + std::string(name),
                     std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// Text in roff: a hyphen is a minus sign, so that it is copied as one.
std::string roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '-') out += '\\';
        out += c;
    }
    return out;
}

// A word in capitals (FORMAT, MM-DD-YYYY) stands for what the user types.
bool is_placeholder(std::string_view word) {
    bool letter = false;
    for (char c : word) {
        if (c >= 'a' && c <= 'z') return false;
        letter = letter || (c >= 'A' && c <= 'Z');
    }
    return letter;
}

// A value in a synopsis: a placeholder in italics, choices ("text|csv") in
// bold between roman bars; `after` follows it in roman.
std::string roff_value(std::string_view value, std::string_view after) {
    if (is_placeholder(value)) return ".IR " + roff(value) + " " + std::string(after);
    std::string out = ".BR";
    for (std::size_t from = 0;;) {
        const std::size_t bar = value.find('|', from);
        out.append(" ").append(roff(value.substr(from, bar - from)));
        if (bar == std::string_view::npos) break;
        out += " |";
        from = bar + 1;
    }
    return out + " " + std::string(after);
}

// The manual's synopsis lines of a usage: the command and its words in
// bold, its value in italics, each optional option as .RB [ ... ].
std::string synopsis_of(std::string_view lead, std::string_view usage) {
    std::string out;
    std::string bold(lead);
    const std::vector<std::string> w = words(usage);
    std::size_t i = 0;
    for (; i < w.size() && w[i][0] != '['; ++i) {
        if (is_placeholder(w[i])) {
            out += ".B " + roff(bold) + "\n.I " + roff(w[i]) + "\n";
            bold.clear();
        } else {
            bold += (bold.empty() ? "" : " ") + w[i];
        }
    }
    if (!bold.empty()) out += ".B " + roff(bold) + "\n";
    for (; i < w.size(); ++i) {
        std::string option = w[i].substr(1);
        if (option.ends_with(']')) {
            out += ".RB [ " + roff(option.substr(0, option.size() - 1)) + " ]\n";
            continue;
        }
        const std::string value = w[++i];
        EXPECT_TRUE(value.ends_with(']')) << usage;
        out += ".RB [ " + roff(option) + "\n" +
               roff_value(std::string_view(value).substr(0, value.size() - 1), "]") + "\n";
    }
    return out;
}

// The heading of a command's paragraph in the manual's OPTIONS: the usage
// up to its first optional option.
std::string heading_of(std::string_view usage) {
    std::string bold = "petalyx";
    for (const std::string& word : words(usage)) {
        if (word[0] == '[') break;
        if (is_placeholder(word)) return ".BI \"" + roff(bold) + " \" " + roff(word);
        bold += " " + word;
    }
    return ".B " + roff(bold);
}

std::string section(const std::string& page, std::string_view name) {
    const std::size_t from = page.find(".SH " + std::string(name) + "\n");
    EXPECT_NE(from, std::string::npos) << name;
    if (from == std::string::npos) return "";
    return page.substr(from, page.find("\n.SH ", from + 1) - from);
}

std::size_t count(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + 1))
        ++n;
    return n;
}

// The commands of the table: the options with a usage of their own but
// --data (every program's, in the manual as `program [--data DIR]`).
std::vector<std::string_view> command_usages() {
    std::vector<std::string_view> out;
    for (const OwnOption& option : petalyx_program().own_options)
        if (!option.usage.empty() && option.name != "--data") out.push_back(option.usage);
    return out;
}

// What --help begins with: the usage lines, "Usage: " and its indent taken off.
std::vector<std::string> help_usage_lines() {
    std::ostringstream out, err;
    const char* argv[] = {"petalyx", "--help"};
    read_options(2, argv, petalyx_program(), out, err);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line) && !line.empty();)
        lines.push_back(line.substr(7));
    return lines;
}

TEST(Usage, TheManualsSynopsisIsTheHelpTables) {
    const std::vector<std::string_view> usages = command_usages();
    ASSERT_EQ(usages.size(), 4u);
    std::string commands;
    for (std::string_view usage : usages) commands += synopsis_of("petalyx", usage) + ".br\n";
    const std::string synopsis = section(source_file("man/petalyx.1"), "SYNOPSIS");
    EXPECT_NE(synopsis.find(".br\n" + commands), std::string::npos)
        << "the synopsis should hold, one after another:\n"
        << commands << "\nit is:\n"
        << synopsis;
    // No command of its own beside them.
    EXPECT_EQ(count(synopsis, ".B petalyx \\-\\-"), usages.size()) << synopsis;
    // Every program's --data, as the table writes its value.
    EXPECT_NE(synopsis.find(".I program\n.RB [ \\-\\-data\n.IR DIR ]\n"), std::string::npos)
        << synopsis;
}

TEST(Usage, EachCommandHasItsParagraphInTheManual) {
    const std::string options = section(source_file("man/petalyx.1"), "OPTIONS");
    for (std::string_view usage : command_usages()) {
        const std::string heading = ".TP\n" + heading_of(usage) + "\n";
        EXPECT_EQ(count(options, heading), 1u) << heading;
    }
}

TEST(Usage, TheReadmesListIsWhatHelpBeginsWith) {
    const std::vector<std::string> lines = help_usage_lines();
    ASSERT_EQ(lines.front(), "petalyx");
    ASSERT_EQ(lines.back(), "petalyx --help | --version");
    std::string list = "```\n";
    for (const std::string& line : lines) list += line + "\n";
    list += "```\n";
    const std::string readme = source_file("README.md");
    constexpr std::string_view title = "## Commands without the terminal\n\n";
    const std::size_t at = readme.find(title);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(readme.substr(at + title.size(), list.size()), list)
        << "the README's list should be:\n"
        << list;
    // A usage quoted in the text is the table's too.
    for (std::size_t from = readme.find("`petalyx --"); from != std::string::npos;
         from = readme.find("`petalyx --", from + 1)) {
        const std::string quoted = readme.substr(from + 1, readme.find('`', from + 1) - from - 1);
        if (quoted.find(" [") == std::string::npos) continue;  // an example, not a usage
        EXPECT_NE(std::find(lines.begin(), lines.end(), quoted), lines.end()) << quoted;
    }
}

}  // namespace
}  // namespace px
