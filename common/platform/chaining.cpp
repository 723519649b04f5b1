// Finding the sibling program that a chaining name stands for.
#include "platform/chaining.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "text/text_case.h"

namespace px {
std::filesystem::path find_sibling_program(std::string_view name,
                                           const std::filesystem::path& dir) {
    std::string wanted = upper(name);
    // The programs were once DOS files; "TALLIX.EXE" means the program tallix.
    if (wanted.size() > 4 && wanted.ends_with(".EXE")) wanted.resize(wanted.size() - 4);
    if (wanted.empty()) return {};

    std::filesystem::path found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string file = entry.path().filename().string();
        if (upper(file) != wanted) continue;
        if (!entry.is_regular_file(ec)) continue;
        if (::access(entry.path().c_str(), X_OK) != 0) continue;
        // Several spellings of one name: the same choice every time.
        if (found.empty() || file < found.filename().string()) found = entry.path();
    }
    return found;
}

}  // namespace px
