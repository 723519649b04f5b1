/*
 * Checks that find_sibling_program turns a program name, whatever its case and with or without
 * .EXE, into the path of an executable file in one folder, and gives an empty path when nothing
 * there fits.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/chaining.h"
#include "support/fake_platform.h"

namespace px {
namespace {

void make_program(const TempDir& dir, std::string_view name, bool executable = true) {
    dir.write(name, "#!/bin/sh\n");
    ::chmod((dir / name).c_str(), executable ? 0755 : 0644);
}

TEST(SiblingProgram, NameMatchesWithoutCaseOrExe) {
    TempDir dir;
    make_program(dir, "PETALYX");
    make_program(dir, "tallix");
    make_program(dir, "zerobal", false);  // not executable
    // A folder normally carries execute permission too, so this entry would be found by a test of
    // the permission bits alone.
    std::filesystem::create_directory(dir / "annuvo");

    struct Case {
        std::string_view name;
        // Left empty, this means no program is found.
        std::filesystem::path want;
    } cases[] = {
        {"TALLIX.EXE", dir / "tallix"},
        {"tallix", dir / "tallix"},
        {"petalyx.exe", dir / "PETALYX"},
        {"PETALYX", dir / "PETALYX"},
        {"PeTaLyX.ExE", dir / "PETALYX"},
        {"verifax", {}},      // not there
        {"ZEROBAL.EXE", {}},  // there but not executable
        {"ANNUVO", {}},       // a folder
        {".EXE", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find_sibling_program(c.name, dir.path()), c.want) << c.name;
}

TEST(SiblingProgram, MissingFolderFindsNothing) {
    TempDir dir;
    EXPECT_TRUE(find_sibling_program("PETALYX", dir / "gone").empty());
}

}  // namespace
}  // namespace px
