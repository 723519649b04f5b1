#include "platform/command_processor.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "store/files.h"
#include "text/failure.h"
#include "text/text_case.h"

namespace px {
namespace {

// The system's words at the end of a Failure's text.
std::string reason_in(const Failure& failure) {
    std::string text = failure.what();
    auto colon = text.rfind(": ");
    return colon == std::string::npos ? text : text.substr(colon + 2);
}

}  // namespace

CommandReport copy_command(
    const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& copies,
    bool list_names) {
    CommandReport report;
    int copied = 0;
    for (const auto& [from, to] : copies) {
        if (list_names) report.lines.push_back(upper(from.filename().string()));
        try {
            copy_file_whole(from, to);
            ++copied;
        } catch (const Failure& failure) {
            report.ok = false;
            report.reason = reason_in(failure);
            report.lines.push_back("Cannot copy " + upper(from.filename().string()) + " - " +
                                   report.reason);
            break;
        }
    }
    if (copies.empty()) {
        report.ok = false;
        report.reason = "File not found";
        report.lines.push_back("File not found");
    }
    report.lines.push_back("        " + std::to_string(copied) + " file(s) copied");
    return report;
}

CommandReport erase_command(const std::filesystem::path& file) {
    CommandReport report;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
        report.lines.push_back("File not found");
        return report;
    }
    try {
        erase_file(file);
    } catch (const Failure& failure) {
        report.ok = false;
        report.reason = reason_in(failure);
        report.lines.push_back("Cannot erase " + upper(file.filename().string()) + " - " +
                               report.reason);
    }
    return report;
}

void show_command_report(Console& screen, const CommandReport& report) {
    for (const std::string& line : report.lines) {
        screen.put(line.substr(0, 79));
        screen.end_line();
    }
}

}  // namespace px
