/*
 * Makes one file system object of a chosen kind, plants a symbolic link to it, and later checks
 * that the object kept its type. plant_link_to and target_untouched find the object by the same
 * name in the same folder, so both need the same `elsewhere`. That folder must start empty,
 * because the check counts its entries.
 */
#include "support/odd_targets.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace px {

const std::vector<OddTargetCase>& odd_targets() {
    static const std::vector<OddTargetCase> cases = {
        {OddTarget::device, "a device", "a link to a device, not to a file"},
        {OddTarget::fifo, "a FIFO", "a link to a FIFO, not to a file"},
        {OddTarget::folder, "a folder", "a link to a folder, not to a file"},
        {OddTarget::socket, "a socket", "a link to a socket, not to a file"},
        {OddTarget::nothing, "nothing", "a link to nothing"},
    };
    return cases;
}

namespace {

bool make_socket(const std::filesystem::path& where) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // strcpy also writes the ending NUL, so a path must be shorter than sun_path: with Linux's 108
    // bytes, 107 characters still fit.
    if (where.native().size() >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, where.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    // bind creates the socket's node in the folder; closing the descriptor leaves the node there
    // as the target.
    const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return made;
}

const char* target_name = "target";

}  // namespace

bool make_odd_target(OddTarget kind, const std::filesystem::path& where) {
    switch (kind) {
        case OddTarget::device:
            // The null device's numbers, as a node of the test's own.
            return ::mknod(where.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        case OddTarget::fifo:
            return ::mkfifo(where.c_str(), 0644) == 0;
        case OddTarget::folder:
            return std::filesystem::create_directory(where);
        case OddTarget::socket:
            return make_socket(where);
        case OddTarget::nothing:
            return true;
    }
    return false;
}

bool plant_link_to(OddTarget kind, const std::filesystem::path& name,
                   const std::filesystem::path& elsewhere) {
    // The target comes first, so when it can't be made the file under `name` is still in place.
    if (!make_odd_target(kind, elsewhere / target_name)) return false;
    std::error_code ec;
    // create_symlink fails on a name already taken, so the old file has to go first.
    std::filesystem::remove(name, ec);
    std::filesystem::create_symlink(elsewhere / target_name, name);
    return true;
}

bool target_untouched(OddTarget kind, const std::filesystem::path& elsewhere) {
    struct stat st {};
    const auto target = elsewhere / target_name;
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(elsewhere))
        ++entries;
    // A write that followed the dangling link would create the target, and the count would be 1.
    if (kind == OddTarget::nothing) return entries == 0;
    // lstat does not follow links, so a target replaced by a link fails the type checks below.
    if (entries != 1 || ::lstat(target.c_str(), &st) != 0) return false;
    switch (kind) {
        case OddTarget::device:
            return S_ISCHR(st.st_mode);
        case OddTarget::fifo:
            return S_ISFIFO(st.st_mode);
        case OddTarget::folder:
            return S_ISDIR(st.st_mode) && std::filesystem::is_empty(target);
        case OddTarget::socket:
            return S_ISSOCK(st.st_mode);
        case OddTarget::nothing:
            break;
    }
    return false;
}

}  // namespace px
