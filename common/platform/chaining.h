// Finding the sibling program that a chaining name stands for.
#pragma once

#include <filesystem>
#include <string_view>

namespace px {

// The sibling program file for a chaining name such as "TALLIX.EXE" or
// "petalyx": case and ".EXE" ignored, looked up in `dir`. Empty when none.
std::filesystem::path find_sibling_program(std::string_view name, const std::filesystem::path& dir);

}  // namespace px
