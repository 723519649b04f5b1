/*
 * Lets curses work from a copy of the terminal's compiled description in which the
 * repeat-character capability is marked absent, for as long as a DescriptionWithoutRepeat lives.
 * The constructor finds the description with read_terminal_description, has
 * without_repeat_capability patch its bytes, writes them to a temporary folder and points TERMINFO
 * there; the destructor undoes both. The object must exist before curses looks the terminal up,
 * since the environment is the only link between them. If a step fails, TERMINFO stays as it was.
 */
#include "platform/terminal_caps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace px {
namespace {

// term(5): the header's magic numbers and where "rep" stands among the
// string capabilities.
constexpr int legacy_magic = 0432;
constexpr int wide_number_magic = 01036;
constexpr int repeat_char_index = 121;
constexpr std::size_t header_size = 12;
// A compiled description is a few kilobytes; anything far larger is not one.
constexpr std::size_t largest_description = 1 << 20;

// A signed 16-bit number, low byte first: 1a 01 gives 0x011a, which is 0432, and ff ff gives -1.
// The caller makes sure that both bytes are inside `bytes`.
int short_at(std::string_view bytes, std::size_t at) {
    const auto lo = static_cast<unsigned char>(bytes[at]);
    const auto hi = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
    // O_NONBLOCK keeps a FIFO under the name from hanging the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // The size is tested before the append, so the text never outgrows the limit by more than
        // one buffer.
        if (got <= 0 || bytes.size() > largest_description) {
            ::close(fd);
            if (got < 0 || bytes.size() > largest_description) return std::nullopt;
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

bool write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // The close comes first in the expression, so the descriptor is released even after a short
    // write.
    ok = ::close(fd) == 0 && ok;
    return ok;
}

// The two ways a folder of descriptions is laid out: x/xterm, 78/xterm.
std::vector<std::filesystem::path> places_in(const std::filesystem::path& folder,
                                             const std::string& name) {
    static constexpr char hex[] = "0123456789abcdef";
    const auto first = static_cast<unsigned char>(name[0]);
    const std::string hex_dir = {hex[first >> 4], hex[first & 15]};
    return {folder / std::string(1, name[0]) / name, folder / hex_dir / name};
}

}  // namespace

std::optional<std::string> without_repeat_capability(std::string_view entry) {
    if (entry.size() < header_size) return std::nullopt;
    const int magic = short_at(entry, 0);
    if (magic != legacy_magic && magic != wide_number_magic) return std::nullopt;
    const int names = short_at(entry, 2), bools = short_at(entry, 4), numbers = short_at(entry, 6),
              strings = short_at(entry, 8);
    // Index 121 exists only when the table has at least 122 strings.
    if (names < 0 || bools < 0 || numbers < 0 || strings <= repeat_char_index) return std::nullopt;
    const std::size_t number_size = magic == wide_number_magic ? 4 : 2;
    std::size_t at =
        header_size + static_cast<std::size_t>(names) + static_cast<std::size_t>(bools);
    if (at % 2 != 0) ++at;  // the numbers start on an even byte
    // With 11 name bytes, 20 flags and 15 two-byte numbers: 12 + 11 + 20 = 43, made even 44, then
    // 30 for the numbers and 242 for the strings before it, so the offset stands at 316.
    at += static_cast<std::size_t>(numbers) * number_size + repeat_char_index * 2;
    if (at + 2 > entry.size()) return std::nullopt;
    if (short_at(entry, at) < 0) return std::nullopt;  // absent already
    std::string out(entry);
    // Only the offset is overwritten; the string's text stays in its table, so no size or other
    // offset changes.
    out[at] = out[at + 1] = static_cast<char>(0xff);  // -1: absent
    return out;
}

std::optional<std::string> read_terminal_description(const std::string& name) {
    // Curses takes no name that could lead out of its folders.
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos) return std::nullopt;
    std::vector<std::filesystem::path> folders;
    if (const char* own = std::getenv("TERMINFO"); own && *own) folders.emplace_back(own);
    if (const char* home = std::getenv("HOME"); home && *home)
        folders.push_back(std::filesystem::path(home) / ".terminfo");
    const std::vector<std::filesystem::path> system = {"/etc/terminfo", "/lib/terminfo",
                                                       "/usr/share/terminfo"};
    if (const char* dirs = std::getenv("TERMINFO_DIRS"); dirs && *dirs) {
        // "/a::/b" gives /a, the three system folders, then /b.
        std::string_view rest = dirs;
        for (;;) {
            const std::size_t colon = rest.find(':');
            const std::string_view one = rest.substr(0, colon);
            // An empty part stands for the system's folders.
            if (one.empty())
                folders.insert(folders.end(), system.begin(), system.end());
            else
                folders.emplace_back(one);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    } else {
        folders.insert(folders.end(), system.begin(), system.end());
    }
    // The first file that can be read wins, even if its content later proves unusable.
    for (const auto& folder : folders)
        for (const auto& place : places_in(folder, name))
            if (auto bytes = read_small_file(place)) return bytes;
    return std::nullopt;
}

DescriptionWithoutRepeat::DescriptionWithoutRepeat(const std::string& name) {
    const auto entry = read_terminal_description(name);
    if (!entry) return;
    const auto patched = without_repeat_capability(*entry);
    if (!patched) return;
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "petalyx-terminfo.XXXXXX");
    if (ec || !::mkdtemp(pattern.data())) return;
    const std::filesystem::path folder = pattern;
    // name[0] exists and the name holds no slash: read_terminal_description has refused any other.
    const std::filesystem::path sub = folder / std::string(1, name[0]);
    if (::mkdir(sub.c_str(), 0700) != 0 || !write_new_file(sub / name, *patched)) {
        std::filesystem::remove_all(folder, ec);
        return;
    }
    // Set only once the copy is complete, because the destructor takes an empty folder_ to mean
    // that nothing was changed.
    folder_ = folder;
    if (const char* old = std::getenv("TERMINFO")) old_terminfo_ = old;
    ::setenv("TERMINFO", folder_.c_str(), 1);
}

DescriptionWithoutRepeat::~DescriptionWithoutRepeat() {
    if (folder_.empty()) return;
    // The programs started from this one find the environment as it was.
    if (old_terminfo_)
        ::setenv("TERMINFO", old_terminfo_->c_str(), 1);
    else
        ::unsetenv("TERMINFO");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

}  // namespace px
