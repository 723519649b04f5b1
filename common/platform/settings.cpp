#include "platform/settings.h"

#include <INIReader.h>

#include <charconv>

#include "platform/platform.h"
#include "store/files.h"

namespace px {
namespace {

// A number of seconds from 1 to 3600, or the delivered value.
int whole_seconds(const std::string& text, int delivered) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return delivered;
    return value >= 1 && value <= 3600 ? value : delivered;
}

}  // namespace

InstallSettings load_install_settings(const std::filesystem::path& data_dir) {
    // Read without blocking: a FIFO or a device named like the file is no file.
    const FileRead file = read_file(find_data_file(data_dir, install_settings_file));
    if (!file.ok()) return InstallSettings{};
    return parse_install_settings(file.bytes);
}

InstallSettings parse_install_settings(std::string_view text) {
    InstallSettings s;
    INIReader ini(text.data(), text.size());
    if (ini.ParseError() < 0) return s;
    // Keys may stand before any section or in a [petalyx] section.
    auto get = [&](const char* name, const std::string& delivered) {
        std::string v = ini.Get("petalyx", name, ini.Get("", name, delivered));
        return v.empty() ? delivered : v;
    };
    s.new_year_code = get("new_year_code", s.new_year_code);
    s.repair_access_code = get("repair_access_code", s.repair_access_code);
    s.clear_all_keyword = get("clear_all_keyword", s.clear_all_keyword);
    s.printer = get("printer", s.printer);
    s.spooler_timeout_seconds =
        whole_seconds(get("spooler_timeout", ""), s.spooler_timeout_seconds);
    s.drive_a = get("drive_a", s.drive_a);
    s.drive_b = get("drive_b", s.drive_b);
    return s;
}

}  // namespace px
