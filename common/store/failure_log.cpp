#include "store/failure_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/data_names.h"
#include "store/files.h"
#include "text/clock_text.h"
#include "text/cp437.h"

namespace px {

namespace {

std::string& program_name() {
    static std::string name = "PETALYX";
    return name;
}

// A failure text is one line; a reason that is very long is cut.
constexpr std::size_t longest_reason = 400;

}  // namespace

void set_logging_program(std::string_view program) {
    program_name() = std::string(program);
}

const std::string& logging_program() {
    return program_name();
}

std::string failure_log_line(std::string_view date, std::string_view time, std::string_view program,
                             std::string_view what) {
    std::string text;
    for (char c : what.substr(0, longest_reason))
        text += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
    std::string line;
    line.append(date).append(" ").append(time).append(" ").append(program).append(" ");
    line += cp437_to_utf8(text);
    line += '\n';
    return line;
}

void append_failure_log(const std::filesystem::path& data_dir, std::string_view lines) {
    // Not through the file seam: the log holds no shop data, and a test that
    // fails the Nth write of a job must fail the job's own writes.
    const auto path = find_data_file(data_dir, failure_log_file);
    UniqueFd fd(::open(path.c_str(),
                       O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!fd) return;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    (void)!::write(fd.get(), lines.data(), lines.size());
}

void log_failure(const std::filesystem::path& data_dir, std::string_view date,
                 std::string_view time, std::string_view program, std::string_view what) {
    append_failure_log(data_dir, failure_log_line(date, time, program, what));
}

void log_failure(const std::filesystem::path& data_dir, std::string_view program,
                 std::string_view what) {
    log_failure(data_dir, local_clock_text("%m-%d-%Y"), local_clock_text("%H:%M:%S"), program,
                what);
}

}  // namespace px
