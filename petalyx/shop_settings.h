// The shop's details from CONFIG.DAT, read without the program's context
// (the full-screen program, the statements as PDF, the fuzz target).
#pragma once

#include <string>
#include <string_view>

#include "petalyx/pricing.h"
#include "text/failure.h"
#include "text/item_reader.h"

namespace px {

struct ShopSettings {
    float sales_tax_rate = 0;  // a fraction: 0.05 for 5 %
    std::string business_name;
    std::string business_street;
    std::string business_city_state_zip;
    std::string business_phone;
    float ftd_discount_rate = 0;  // a fraction: 0.2 for 20 %
    // The two rates exactly as CONFIG.DAT's text gives them: what orders
    // are priced with (the single-precision values are what screens show).
    ShopRates rates;
};

// CONFIG.DAT missing or not six settings: what the first-run dialogue is for.
struct SettingsMissing : Failure {
    using Failure::Failure;
};
// CONFIG.DAT there but not readable (an I/O error, a folder in its place).
struct SettingsUnreadable : FileFailure {
    using FileFailure::FileFailure;
};

// The six settings of CONFIG.DAT's bytes; SettingsMissing when unusable,
// SettingsUnreadable naming the line of a value the screens cannot show (a
// name or city line wider than the menus, a rate no number holds).
ShopSettings parse_settings(std::string_view bytes);
// A rate item of CONFIG.DAT on this line; SettingsUnreadable naming the
// line when no number holds it.
float settings_rate(ItemReader& reader, int line, const char* setting);

}  // namespace px
