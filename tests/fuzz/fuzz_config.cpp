// The CONFIG.DAT reader: any bytes give the six settings, a failure that
// leads to the first-run dialogue, or a damaged CONFIG.DAT named with its
// line (a value the screens cannot show); nothing else.
#include <cstdint>
#include <string_view>

#include "petalyx/shop_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const px::ShopSettings shop =
            px::parse_settings(std::string_view(reinterpret_cast<const char*>(data), size));
        (void)shop;
    } catch (const px::SettingsMissing&) {
    } catch (const px::SettingsUnreadable&) {
    }
    return 0;
}
