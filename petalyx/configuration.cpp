// The shop settings in CONFIG.DAT and the first-run dialogue that writes them.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "petalyx/menus.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "screen/textio.h"
#include "store/failure_log.h"
#include "store/files.h"
#include "text/numbers.h"
#include "text/text_case.h"

namespace px {

namespace {
// A settings file is text; a zero byte or another control byte means it is
// damaged or not a settings file at all.
bool looks_like_text(std::string_view bytes) {
    return std::none_of(bytes.begin(), bytes.end(), [](char ch) {
        unsigned char c = static_cast<unsigned char>(ch);
        return c < 32 && c != '\t' && c != '\r' && c != '\n';
    });
}

// The answers of one pass through the dialogue.
struct Answers {
    double tax_rate = 0;
    std::string name, street, city, phone;
    double ftd_rate = 0;
};

// Asks until the answer is 1 to `longest` characters long and holds no
// comma: the file's reader ends an item at a comma, so one typed here would
// shift every later setting (the FTD rate would be read from the phone line).
// A comma is named on the screen, as the city prompt names it.
std::string ask_text(Platform& platform, std::string_view prompt, std::size_t longest,
                     bool blank_line_first) {
    for (;;) {
        if (blank_line_first) ScreenOut(platform.screen()).end_line();
        std::string answer = line_input(platform, prompt);
        const bool comma = answer.find(',') != std::string::npos;
        if (!answer.empty() && answer.size() <= longest && !comma) return answer;
        platform.beep();
        if (comma) ScreenOut(platform.screen()).text("NO COMMAS").end_line();
    }
}

std::string config_bytes(const Answers& a) {
    FileOut out;
    out.number(a.tax_rate).end_line();
    out.text(a.name).end_line();
    out.text(a.street).end_line();
    out.text(a.city).end_line();
    out.text(a.phone).end_line();
    out.number(a.ftd_rate).end_line();
    return out.bytes();
}

// Stores the answers; a folder that refuses the file keeps the user here
// with the reason on the screen until the write goes through or the user
// quits (false).
bool write_config(Petalyx& ctx, const Answers& answers) {
    const std::string bytes = config_bytes(answers);
    for (;;) {
        try {
            replace_file(ctx.file(shop_settings_file), bytes);
            return true;
        } catch (const Failure& failure) {
            log_failure(ctx.platform, failure.what());
            // A failure after the new file took the name (the folder's
            // flush): the answers are there, only not confirmed on disk.
            const FileRead now = read_settings_file(ctx.file(shop_settings_file));
            const bool stored = now.ok() && now.bytes == bytes;
            ScreenOut out(ctx.screen);
            ctx.platform.beep();
            out.end_line();
            if (stored)
                out.text("YOUR ANSWERS ARE STORED IN ")
                    .text(shop_settings_file)
                    .text(", BUT THE DISK DID NOT CONFIRM IT: ");
            else
                out.text(shop_settings_file).text(" COULD NOT BE WRITTEN: ");
            out.text(failure.what()).end_line();
            out.text("YOUR ANSWERS ARE KEPT - PRESS ANY KEY TO TRY AGAIN OR X TO QUIT ");
            const std::string key = ctx.platform.wait_key();
            out.end_line();
            if (key == "X" || key == "x") return false;
        }
    }
}

}  // namespace

namespace {

// The widest text the menus centre inside their frame (columns 2 to 78).
constexpr std::size_t widest_menu_text = 76;

[[noreturn]] void damaged(int line, const char* setting, const char* why) {
    throw SettingsUnreadable("", shop_settings_file,
                             "line " + std::to_string(line) + " (" + setting + ") " + why,
                             "is damaged");
}

// A text the menus show centred: wider than their frame is a damaged file.
std::string menu_text(ItemReader& reader, int line, const char* setting) {
    std::string text = reader.read_text();
    if (text.size() > widest_menu_text) damaged(line, setting, "is wider than the menus");
    return text;
}

}  // namespace

float settings_rate(ItemReader& reader, int line, const char* setting) {
    // A read past the end is a short file; any other failure is a number
    // too large for the programs.
    const bool short_file = reader.at_end();
    double value = 0;
    try {
        value = reader.read_number();
    } catch (const Failure&) {
        if (short_file) throw;
        damaged(line, setting, "is no number it can hold");
    }
    const auto rate = static_cast<float>(value);
    if (!std::isfinite(rate)) damaged(line, setting, "is no number it can hold");
    return rate;
}

namespace {

// The rate item at the reader exactly as its text stands (the number item
// ends at a blank), without reading it.
Rate exact_rate(const ItemReader& reader) {
    ItemReader ahead = reader;
    try {
        const std::string item = ahead.read_text();
        return Rate::of_text(std::string_view(item).substr(0, item.find_first_of(" \t")));
    } catch (const Failure&) {
        return {};  // settings_rate names what is wrong with it
    }
}

}  // namespace

ShopSettings parse_settings(std::string_view bytes) {
    if (!looks_like_text(bytes))
        throw SettingsMissing(std::string("Bad file: ") + shop_settings_file);
    ShopSettings shop;
    try {
        ItemReader reader{std::string(bytes)};
        shop.rates.sales_tax = exact_rate(reader);
        shop.sales_tax_rate = settings_rate(reader, 1, "the sales tax rate");
        shop.business_name = menu_text(reader, 2, "the shop's name");
        shop.business_street = reader.read_text();
        shop.business_city_state_zip = menu_text(reader, 4, "the city line");
        shop.business_phone = reader.read_text();
        shop.rates.ftd_discount = exact_rate(reader);
        shop.ftd_discount_rate = settings_rate(reader, 6, "the FTD discount rate");
    } catch (const SettingsUnreadable&) {
        throw;
    } catch (const Failure&) {
        throw SettingsMissing(std::string("Bad file: ") + shop_settings_file +
                              " holds fewer than six settings");
    }
    return shop;
}

void load_settings(Petalyx& ctx) {
    const FileRead config = read_settings_file(ctx.file(shop_settings_file));
    if (config.state == FileRead::State::missing)
        throw SettingsMissing(std::string("File not found: ") + shop_settings_file);
    if (!config.ok()) throw SettingsUnreadable("Cannot read", shop_settings_file, config.reason);
    ctx.shop = parse_settings(config.bytes);
}

Next configuration_dialogue(Petalyx& ctx) {
    Platform& platform = ctx.platform;
    Console& screen = ctx.screen;
    Answers answers;

    // An answer that is no number (empty, or no digits) starts the whole
    // dialogue again, title included; a typed 0 is a shop without sales tax.
    for (;;) {
        screen.colour(ink::normal, 0);
        screen.cls();
        ScreenOut out(screen);
        out.text("").zone().text("       PETALYX VER XX CONFIGURATION PROGRAM").end_line();
        out.end_line();
        out.end_line();
        out.text("").zone();
        const std::string answer = line_input(platform, "Input State sales tax rate (1.1 - 99.9) ");
        if (number_text_length(answer) > 0) {
            answers.tax_rate = text_to_number(answer) / 100;
            break;
        }
        platform.beep();
    }

    answers.name = ask_text(platform, "ENTER NAME OF BUSINESS (35 CHARACTERS MAX) ", 35, true);
    answers.street =
        ask_text(platform, "ENTER STREET / RFD OF BUSINESS (35 CHARACTERS MAX) ", 35, false);
    answers.city =
        ask_text(platform, "ENTER CITY, STATE AND ZIP OF BUSINESS (**NO COMMAS**) ", 35, false);
    answers.phone =
        ask_text(platform, "ENTER PHONE NUMBER OF YOUR BUSINESS (EX: 800 999 9999 ", 12, false);
    for (;;) {
        const double typed = text_to_number(
            line_input(platform, "ENTER DISCOUNT RATE FOR FTD (IF ANY :NO DECIMAL 1 - 99) "));
        if (typed != 0) {
            answers.ftd_rate = typed / 100;
            break;
        }
        platform.beep();
    }

    if (!write_config(ctx, answers)) {
        platform.set_keyboard_locks(false, false);
        screen.cls();
        return Next::exit(1);
    }
    return Next::chain("petalyx.exe");
}

}  // namespace px
