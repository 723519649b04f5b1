// The CONFIG.DAT reader: any bytes give the six settings or a failure that
// leads to the first-run dialogue, nothing else.
#include <cstdint>
#include <string_view>

#include "petalyx/petalyx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const px::ShopSettings shop =
            px::parse_settings(std::string_view(reinterpret_cast<const char*>(data), size));
        (void)shop;
    } catch (const px::SettingsMissing&) {
    }
    return 0;
}
