// Where the shop's files are: a file of the data folder is found without
// regard to case, so a folder copied from another machine ("names.dat")
// still works.
#pragma once

#include <filesystem>
#include <string_view>

namespace px {

// Finds a file in a folder without regard to case; a file not there yet
// gets the upper-case name.
std::filesystem::path find_data_file(const std::filesystem::path& dir, std::string_view name);

}  // namespace px
