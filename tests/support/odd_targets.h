// What a planted link under a file's name may point at, made inside the
// test's own folder (a device node with mknod there, never the machine's
// /dev): the targets a replacement must refuse before it writes anything.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace px {

enum class OddTarget { device, fifo, folder, socket, nothing };

struct OddTargetCase {
    OddTarget kind;
    const char* what;     // for the test's messages
    const char* refusal;  // the reason a replacement gives for a link to it
};
const std::vector<OddTargetCase>& odd_targets();

// Makes the target at `where` (nothing at all for `nothing`). False when
// this machine does not let the test make it (a device node without root).
bool make_odd_target(OddTarget kind, const std::filesystem::path& where);

// Links `name` to a new target of this kind made in `elsewhere`; false as
// make_odd_target.
bool plant_link_to(OddTarget kind, const std::filesystem::path& name,
                   const std::filesystem::path& elsewhere);

// The target made by plant_link_to is still what it was (its file type, and
// nothing created where there was nothing).
bool target_untouched(OddTarget kind, const std::filesystem::path& elsewhere);

}  // namespace px
