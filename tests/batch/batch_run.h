// PETALYX's command line run in the test's process, as `petalyx ARGS...`,
// with what it wrote to standard output and standard error.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "petalyx/command_line.h"
#include "support/fake_platform.h"

namespace px {

// The exit status of `petalyx ARGS...` (a batch command, --help, a usage
// error); -1 when it would start the terminal.
inline int run_petalyx(std::vector<std::string> args) {
    args.insert(args.begin(), "petalyx");
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const PetalyxStart start =
        start_petalyx_command_line(static_cast<int>(args.size()), argv.data());
    return start.terminal ? -1 : start.status;
}

struct Streams {
    int status = 0;
    std::string out, err;
};
inline Streams run_petalyx_caught(const std::vector<std::string>& args) {
    TempDir caught;
    std::fflush(nullptr);
    const int saved_out = ::dup(STDOUT_FILENO), saved_err = ::dup(STDERR_FILENO);
    for (auto [fd, name] : {std::pair{STDOUT_FILENO, "out"}, std::pair{STDERR_FILENO, "err"}}) {
        const int file = ::open((caught / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(file, fd);
        ::close(file);
    }
    Streams streams;
    streams.status = run_petalyx(args);
    std::fflush(nullptr);
    ::dup2(saved_out, STDOUT_FILENO);
    ::dup2(saved_err, STDERR_FILENO);
    ::close(saved_out);
    ::close(saved_err);
    streams.out = caught.read("out");
    streams.err = caught.read("err");
    return streams;
}

inline std::set<std::string> files_in(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace px
