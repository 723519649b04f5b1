#include "platform/settings.h"

#include <INIReader.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <string>

#include "platform/platform.h"
#include "store/files.h"

namespace px {
namespace {

// A number of seconds from 1 to 3600, or the delivered value.
int whole_seconds(const std::string& text, int delivered) {
    int value = 0;
    // The whole text must be digits: "30s" stops at the "s" and gives the delivered value. Out of
    // range is not clamped either, so "3601" also gives the delivered value, not 3600.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return delivered;
    return value >= 1 && value <= 3600 ? value : delivered;
}

// A whole number from `least` to `most`, or the delivered value.
int whole_number(const std::string& text, int least, int most, int delivered) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return delivered;
    return value >= least && value <= most ? value : delivered;
}

// An octal mask 0 to 0777 ("0002", "022"), or -1 for none.
int octal_mask(const std::string& text) {
    int value = 0;
    // Base 8 with or without a leading zero: "022" and "22" both give 18, while "8" is no octal
    // digit and gives -1.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 8);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return -1;
    return value >= 0 && value <= 0777 ? value : -1;
}

Paper paper_of(std::string text, Paper delivered) {
    // ASCII letters only, so the result does not depend on the locale: "A4" matches as "a4".
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (text == "letter") return Paper::letter;
    if (text == "a4") return Paper::a4;
    return delivered;
}

Letters letters_of(std::string text, Letters delivered) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (text == "capitals") return Letters::capitals;
    if (text == "pc") return Letters::pc;
    return delivered;
}

}  // namespace

std::filesystem::path printer_file_of(const InstallSettings& settings,
                                      const std::filesystem::path& data_dir) {
    constexpr std::string_view file_form = "file:";
    if (!settings.printer.starts_with(file_form)) return {};
    const std::filesystem::path path(settings.printer.substr(file_form.size()));
    // A bare "file:" names no file; joined to the data folder it would give the folder itself.
    if (path.empty()) return {};
    return path.is_absolute() ? path : data_dir / path;
}

namespace {

// A user's name for a message, or the number when it has none.
std::string user_name(uid_t uid) {
    if (const passwd* pw = ::getpwuid(uid)) return pw->pw_name;
    return "user " + std::to_string(uid);
}

// Why PETALYX.INI may not be used, empty when it may. In a folder a group
// of clerks shares, any of them can put a file of their own under the name:
// it is honoured only when it belongs to the user running, to root or to
// the folder's owner, only its owner can change it, and a link to it was
// made by the user running or the folder's owner.
std::string refusal_of(const std::filesystem::path& data_dir, const struct stat& link,
                       const struct stat& st) {
    const std::string name = install_settings_file;
    struct stat folder {};
    const bool folder_known = ::stat(data_dir.empty() ? "." : data_dir.c_str(), &folder) == 0;
    const uid_t me = ::geteuid();
    auto trusted = [&](uid_t uid) { return uid == me || (folder_known && uid == folder.st_uid); };
    if (S_ISLNK(link.st_mode) && !trusted(link.st_uid))
        return name + " is a link made by " + user_name(link.st_uid) +
               ", not by you or the folder's owner";
    if (st.st_uid != me && st.st_uid != 0 && !trusted(st.st_uid))
        return name + " belongs to " + user_name(st.st_uid) +
               "; only a settings file of yours, of root or of the folder's owner is used";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return name +
               " can be changed by others than its owner; a settings file is used only "
               "when only its owner can write it (chmod go-w " +
               name + ")";
    return {};
}

}  // namespace

InstallSettings load_install_settings(const std::filesystem::path& data_dir) {
    const auto path = find_data_file(data_dir, install_settings_file);
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) return InstallSettings{};
    // Read without blocking: a FIFO or a device named like the file is no
    // file. The owner and mode looked at are those of the text read.
    struct stat st {};
    const FileRead file = read_settings_file(path, st);
    if (file.state == FileRead::State::missing) return InstallSettings{};
    InstallSettings delivered;
    if (!file.ok()) {
        // A FIFO, a device or a folder under the name is no settings file.
        if (file.too_large)
            delivered.refused = std::string(install_settings_file) + ": " + file.reason;
        return delivered;
    }
    struct stat again {};
    // The link looked at is still the one read through.
    if (::lstat(path.c_str(), &again) != 0 || again.st_ino != link.st_ino ||
        again.st_dev != link.st_dev || again.st_uid != link.st_uid) {
        delivered.refused = std::string(install_settings_file) + " was replaced while it was read";
        return delivered;
    }
    delivered.refused = refusal_of(data_dir, link, st);
    if (!delivered.refused.empty()) return delivered;
    return parse_install_settings(file.bytes);
}

void apply_umask(const InstallSettings& settings) {
    // -1 must not reach umask: its low nine bits are all set, so new files would get no
    // permissions at all.
    if (settings.umask >= 0) ::umask(static_cast<mode_t>(settings.umask));
}

namespace {
// An account name a journal reader takes as one: printable, no ";" (a
// comment), no two blanks or tab (the amount's separator), none at either
// end; anything else keeps the delivered name.
std::string account_name(const std::string& v, const std::string& delivered) {
    if (v.empty() || v.front() == ' ' || v.back() == ' ' || v.find("  ") != std::string::npos)
        return delivered;
    for (unsigned char c : v)
        if (c < 0x20 || c == 0x7f || c == ';') return delivered;
    return v;
}
}  // namespace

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
    s.paper = paper_of(get("paper", ""), s.paper);
    s.umask = octal_mask(get("umask", ""));
    s.drive_a = get("drive_a", s.drive_a);
    s.drive_b = get("drive_b", s.drive_b);
    s.payment_terms_days = whole_number(get("payment_terms", ""), 1, 999, 0);
    s.logo = get("logo", s.logo);
    s.letters = letters_of(get("letters", ""), s.letters);
    s.write_off_account = account_name(get("write_off_account", ""), s.write_off_account);
    return s;
}

}  // namespace px
