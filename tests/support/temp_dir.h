// A test's own folder: every file a test makes is in it, and it goes with
// everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace px {

// A fresh empty folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const {
        return path_ / std::string(name);
    }
    // Writes a file with these exact bytes.
    void write(std::string_view name, std::string_view bytes) const;
    // The file's bytes ("" when missing).
    std::string read(std::string_view name) const;

private:
    std::filesystem::path path_;
};

}  // namespace px
