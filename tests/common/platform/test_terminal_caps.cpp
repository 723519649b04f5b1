/*
 * Checks that the repeat capability can be taken out of a compiled terminal description, and that
 * curses can be pointed at such a copy for a while. The first tests build descriptions in memory
 * with compiled() and compare bytes before and after. The later ones put them in a temporary
 * terminfo folder that TerminfoHere makes current through the environment, then watch TERMINFO and
 * the temporary folder while a DescriptionWithoutRepeat lives and after it has gone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/terminal_caps.h"
#include "support/fake_platform.h"

namespace px {
namespace {

constexpr int repeat_char_index = 121;

// Low byte first, as the format has it; -1 comes out as two 0xff bytes, the mark of an absent
// string.
void put_short(std::string& out, int v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

// A compiled description (term(5)) of `strings` string capabilities, the
// repeat one (121) present when asked; `wide` is the 32-bit number format.
// Names of an odd length put a pad byte before the numbers.
struct Entry {
    std::string bytes;
    // Where the string offsets begin in bytes; the offset of capability i is at strings_at + 2 *
    // i.
    std::size_t strings_at = 0;
};
Entry compiled(bool wide, const std::string& names, int strings, bool with_repeat) {
    const std::string table = std::string("\x1b[H") + '\0' + "%p1%c\x1b[%p2%{1}%-%db" + '\0';
    Entry e;
    put_short(e.bytes, wide ? 01036 : 0432);
    // The size counts the NUL that ends the names.
    put_short(e.bytes, static_cast<int>(names.size() + 1));
    put_short(e.bytes, 2);  // booleans
    put_short(e.bytes, 3);  // numbers
    put_short(e.bytes, strings);
    put_short(e.bytes, static_cast<int>(table.size()));
    e.bytes += names + '\0';
    e.bytes += std::string("\x01\x00", 2);
    // The numbers must start at an even position. The header takes 12 bytes and the booleans 2, so
    // 26 characters of names and their NUL make 41, and one pad byte brings it to 42.
    if (e.bytes.size() % 2) e.bytes += '\0';
    for (int i = 0; i < 3; ++i) {
        put_short(e.bytes, 80 + i);
        // The upper half of a 32-bit number, zero for values this small.
        if (wide) put_short(e.bytes, 0);
    }
    e.strings_at = e.bytes.size();
    // Capability 10 points at the start of the table. The repeat string is at 4, after the three
    // characters and NUL of the first one. The others are absent.
    for (int i = 0; i < strings; ++i)
        put_short(e.bytes, i == 10 ? 0 : i == repeat_char_index && with_repeat ? 4 : -1);
    e.bytes += table;
    // Bytes after the string table, there to show that a change leaves them alone.
    e.bytes += "extended part";
    return e;
}

// The bytes are joined unsigned and then narrowed to 16 bits with a sign, so that 0xff 0xff reads
// as -1 and not 65535.
int string_offset(const std::string& bytes, std::size_t strings_at, int index) {
    const auto at = strings_at + static_cast<std::size_t>(index) * 2;
    return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                     (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

TEST(TerminalDescription, RepeatIsMarkedAbsentAndNothingElseChanges) {
    for (bool wide : {false, true})
        for (const std::string names : {"xterm-test|a test terminal", "vt-odd|odd names"}) {
            const Entry e = compiled(wide, names, 160, true);
            ASSERT_EQ(string_offset(e.bytes, e.strings_at, repeat_char_index), 4);
            const auto out = without_repeat_capability(e.bytes);
            ASSERT_TRUE(out) << names;
            EXPECT_EQ(out->size(), e.bytes.size());
            EXPECT_EQ(string_offset(*out, e.strings_at, repeat_char_index), -1) << names;
            // Every other byte as it was.
            std::size_t differ = 0;
            for (std::size_t i = 0; i < out->size(); ++i) differ += (*out)[i] != e.bytes[i];
            // The offset goes from 4 to -1, bytes 04 00 to ff ff, so both of its bytes differ and
            // no others may.
            EXPECT_EQ(differ, 2u) << names << (wide ? " wide" : "");
            EXPECT_EQ(string_offset(*out, e.strings_at, 10), 0);
        }
}

TEST(TerminalDescription, NothingToChangeOrNoDescription) {
    EXPECT_FALSE(without_repeat_capability(compiled(false, "vt100", 160, false).bytes));
    // Too few string capabilities to have the repeat one.
    EXPECT_FALSE(without_repeat_capability(compiled(false, "vt52", 100, false).bytes));
    EXPECT_FALSE(without_repeat_capability(""));
    EXPECT_FALSE(without_repeat_capability("#!/bin/sh\necho not a terminal description\n"));
    std::string cut = compiled(false, "xterm", 160, true).bytes;
    // The header still promises 160 strings, but the offsets start at byte 26 and the repeat one
    // would be at 268, past the end.
    cut.resize(100);
    EXPECT_FALSE(without_repeat_capability(cut));
}

// TERMINFO and TMPDIR pointed into the test's folder, put back after.
class TerminfoHere {
public:
    // The old values are saved before any is replaced. TERMINFO_DIRS names a folder that is not
    // created, so no description is found through it.
    explicit TerminfoHere(const TempDir& dir) {
        save("TERMINFO", terminfo_);
        save("TMPDIR", tmpdir_);
        save("TERMINFO_DIRS", dirs_);
        ::setenv("TERMINFO", (dir / "terminfo").c_str(), 1);
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        ::setenv("TERMINFO_DIRS", (dir / "none").c_str(), 1);
        // Descriptions are filed under the first letter of their name, here p for petal-term and
        // plain.
        std::filesystem::create_directories(dir / "terminfo" / "p");
        std::filesystem::create_directories(dir / "tmp");
    }
    ~TerminfoHere() {
        restore("TERMINFO", terminfo_);
        restore("TMPDIR", tmpdir_);
        restore("TERMINFO_DIRS", dirs_);
    }

private:
    static void save(const char* name, std::optional<std::string>& to) {
        if (const char* v = std::getenv(name)) to = v;
    }
    // A variable that was not set is removed again, since an empty one is not the same as none.
    static void restore(const char* name, const std::optional<std::string>& from) {
        if (from)
            ::setenv(name, from->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::optional<std::string> terminfo_, tmpdir_, dirs_;
};

TEST(TerminalDescription, CursesReadsACopyWithoutRepeatWhileItLives) {
    TempDir dir;
    TerminfoHere env(dir);
    const Entry e = compiled(true, "petal-term|test", 160, true);
    dir.write("terminfo/p/petal-term", e.bytes);
    ASSERT_EQ(read_terminal_description("petal-term"), e.bytes);
    {
        DescriptionWithoutRepeat copy("petal-term");
        ASSERT_TRUE(copy.made());
        const std::filesystem::path folder = std::getenv("TERMINFO");
        EXPECT_EQ(folder.parent_path(), dir / "tmp");
        // The same lookup now follows the changed TERMINFO and finds the copy.
        EXPECT_EQ(read_terminal_description("petal-term"), without_repeat_capability(e.bytes));
    }
    // TERMINFO as it was, the copy gone.
    EXPECT_EQ(std::string(std::getenv("TERMINFO")), (dir / "terminfo").string());
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
}

TEST(TerminalDescription, NoCopyForANameOutsideTheFoldersOrWithoutRepeat) {
    TempDir dir;
    TerminfoHere env(dir);
    dir.write("terminfo/p/plain", compiled(false, "plain", 160, false).bytes);
    // A good description with the repeat capability, just outside the terminfo folder. "../secret"
    // would reach it if the name were simply joined to the path, so a copy made for that name
    // would show here.
    dir.write("secret", compiled(false, "secret", 160, true).bytes);
    for (const char* name : {"plain", "missing", "../secret", "./p", ""}) {
        DescriptionWithoutRepeat copy(name);
        EXPECT_FALSE(copy.made()) << name;
        EXPECT_EQ(std::string(std::getenv("TERMINFO")), (dir / "terminfo").string()) << name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
}

}  // namespace
}  // namespace px
