// The PETALYX.INI reader: any text gives settings, never a crash; a
// setting that is empty keeps its delivered value.
#include <cstdint>
#include <string_view>

#include "platform/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const px::InstallSettings s =
        px::parse_install_settings(std::string_view(reinterpret_cast<const char*>(data), size));
    if (s.printer.empty() || s.repair_access_code.empty() || s.new_year_code.empty() ||
        s.clear_all_keyword.empty() || s.drive_a.empty() || s.drive_b.empty())
        __builtin_trap();
    return 0;
}
