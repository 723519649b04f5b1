#include "common/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace px {

std::string apply_caps_lock(std::string key, bool caps_on) {
    if (caps_on && key.size() == 1) {
        unsigned char c = static_cast<unsigned char>(key[0]);
        if (std::isupper(c))
            key[0] = static_cast<char>(std::tolower(c));
        else if (std::islower(c))
            key[0] = static_cast<char>(std::toupper(c));
    }
    return key;
}

Platform::Platform(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

namespace {
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

std::filesystem::path find_data_file(const std::filesystem::path& dir, std::string_view name) {
    std::error_code ec;
    auto exact = dir / std::string(name);
    if (std::filesystem::exists(exact, ec)) return exact;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (same_name(entry.path().filename().string(), name)) return entry.path();
    }
    std::string upper(name);
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return dir / upper;
}

std::filesystem::path Platform::data_file(std::string_view name) const {
    return find_data_file(data_dir_, name);
}

void replace_file(const std::filesystem::path& target, std::string_view bytes) {
    auto temp = target;
    temp += ".$$$";
    auto fail = [&](const char* what) {
        std::string msg = std::string(what) + " " + target.filename().string() + ": " +
                          std::strerror(errno);
        ::unlink(temp.c_str());
        throw Failure(msg);
    };
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("Cannot create");
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            fail("Cannot write");
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        ::close(fd);
        fail("Cannot write");
    }
    if (::close(fd) != 0) fail("Cannot write");
    if (::rename(temp.c_str(), target.c_str()) != 0) fail("Cannot replace");
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace px
