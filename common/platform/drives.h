// The floppy drives A: and B: of the shop's programs stand for folders of
// the installation settings (drive_a, drive_b), relative to the data folder
// or absolute, such as a USB mount.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/settings.h"

namespace px {

// The folder a typed drive stands for: exactly "A" or "B", either case.
// Anything else (a colon after the letter, a path, another letter) is no
// drive at all, so typed text never becomes a path.
std::optional<std::filesystem::path> drive_folder(std::string_view typed,
                                                  const InstallSettings& settings,
                                                  const std::filesystem::path& data_dir);

// A drive whose folder is not there is a drive without a disk.
bool drive_ready(const std::filesystem::path& folder);

}  // namespace px
