/*
 * Maps a typed drive letter to its configured folder and tells whether that folder is there now.
 */
#include "platform/drives.h"

#include <system_error>

namespace px {

std::optional<std::filesystem::path> drive_folder(std::string_view typed,
                                                  const InstallSettings& settings,
                                                  const std::filesystem::path& data_dir) {
    // An absolute drive_a replaces data_dir in this join; a relative one is appended.
    if (typed == "A" || typed == "a") return data_dir / settings.drive_a;
    if (typed == "B" || typed == "b") return data_dir / settings.drive_b;
    return std::nullopt;
}

bool drive_ready(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec);
}

}  // namespace px
