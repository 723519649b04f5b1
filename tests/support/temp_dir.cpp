/*
 * Backs each test folder with a uniquely named directory under the system temp path.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace px {

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "petalyx-test-XXXXXX").string();
    // mkdtemp fills in the X's inside templ's own buffer, so path_ must copy the name.
    char* made = ::mkdtemp(templ.data());
    if (!made) std::abort();
    path_ = made;
}

TempDir::~TempDir() {
    // With an error_code, a failed removal doesn't throw from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(path_ / std::string(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(std::string_view name) const {
    std::ifstream in(path_ / std::string(name), std::ios::binary);
    // An existing but empty file gives the same result.
    if (!in) return "";
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace px
