// The failure log: PETALYX.LOG in the data folder keeps one line for every
// failure that reached a handler or a message, with the date, the time, the
// program and the reason, so the shop can tell its support what happened
// after the screen has moved on. Nobody passes a code or keyword here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "store/data_names.h"

namespace px {

// The program named in the lines that log_failure(Platform&, ...) writes
// (set once at start-up, by open_data_folder).
void set_logging_program(std::string_view program);
const std::string& logging_program();

// One log line: "MM-DD-YYYY HH:MM:SS PROGRAM what", control characters
// shown as "?", the text in UTF-8, ended by a line feed.
std::string failure_log_line(std::string_view date, std::string_view time, std::string_view program,
                             std::string_view what);

// Appends a line to the log of the data folder with one write. Never a
// failure itself: a log that cannot be written (a full disk, a read-only
// folder, a planted link) is given up, as the failure is already on screen.
void log_failure(const std::filesystem::path& data_dir, std::string_view date,
                 std::string_view time, std::string_view program, std::string_view what);
// Appends lines made by failure_log_line, many at once with one write: a
// job that tells of every record it drops. Never a failure itself.
void append_failure_log(const std::filesystem::path& data_dir, std::string_view lines);
// The same with the system clock, for a program that has no platform left.
void log_failure(const std::filesystem::path& data_dir, std::string_view program,
                 std::string_view what);

}  // namespace px
