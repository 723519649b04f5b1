/*
 * Runs copies and an erase through the store's file functions and turns each outcome into a
 * CommandReport of display lines and flags. The two copy functions differ in what a failure leaves
 * behind: one goes pair by pair and keeps the targets already replaced, the other hands the whole
 * list to copy_files_together and words its single result. Nothing reaches the screen until
 * show_command_report prints a finished report.
 */
#include "platform/command_processor.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "store/files.h"
#include "text/failure.h"
#include "text/text_case.h"

namespace px {

CommandReport copy_command(
    const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& copies,
    bool list_names) {
    CommandReport report;
    int copied = 0;
    for (const auto& [from, to] : copies) {
        // Listed before the copy is tried, so a failing file's name stands above its reason.
        if (list_names) report.lines.push_back(upper(from.filename().string()));
        try {
            copy_file_whole(from, to);
            ++copied;
        } catch (const Failure& failure) {
            report.ok = false;
            report.reason = failure_reason(failure);
            report.failure = failure.what();
            report.lines.push_back("Cannot copy " + upper(from.filename().string()) + " - " +
                                   report.reason);
            // The count line still follows: with three pairs and the second failing, the third is
            // never tried and the report ends with 1 file(s) copied.
            break;
        }
    }
    if (copies.empty()) {
        report.ok = false;
        report.reason = report.failure = "File not found";
        report.lines.push_back("File not found");
    }
    report.lines.push_back("        " + std::to_string(copied) + " file(s) copied");
    return report;
}

CommandReport copy_set_command(const std::vector<FileCopy>& copies, std::string_view stored_line) {
    CommandReport report;
    if (copies.empty()) {
        report.ok = false;
        report.reason = report.failure = "File not found";
        report.lines = {"File not found", "        0 file(s) copied"};
        return report;
    }
    const SetCopy done = copy_files_together(copies);
    // The names as a command processor lists them: up to the one whose copy
    // failed, all of them once the copies were whole.
    for (const FileCopy& copy : copies) {
        const std::string name = copy.from.filename().string();
        report.lines.push_back(upper(name));
        // With sources X, Y and Z and a failure on Y, the list stops after Y; if the set is to be
        // completed later, all three are listed.
        if (!done.ok && !done.completed_later && name == done.failed) break;
    }
    if (!done.ok) {
        report.ok = false;
        report.reason = done.reason;
        report.failure = done.failure;
        if (done.completed_later) report.failure += "; the copy is completed at the next start";
        report.stored = done.completed_later;
        if (done.completed_later && !stored_line.empty()) report.lines.emplace_back(stored_line);
        // A failure of the set as a whole (its record on the drive, the
        // drive's folder) names the file it failed on.
        report.lines.push_back(done.failed.empty()
                                   ? "Cannot copy - " + done.failure
                                   : "Cannot copy " + upper(done.failed) + " - " + report.reason);
        if (done.completed_later) report.lines.push_back("The copy is completed at the next start");
    }
    report.lines.push_back("        " + std::to_string(done.copied) + " file(s) copied");
    return report;
}

CommandReport erase_command(const std::filesystem::path& file) {
    CommandReport report;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // there and reaches erase_file.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
        report.lines.push_back("File not found");
        return report;
    }
    try {
        erase_file(file);
    } catch (const Failure& failure) {
        report.ok = false;
        report.reason = failure_reason(failure);
        report.failure = failure.what();
        report.lines.push_back("Cannot erase " + upper(file.filename().string()) + " - " +
                               report.reason);
    }
    return report;
}

void show_command_report(Console& screen, const CommandReport& report) {
    for (const std::string& line : report.lines) {
        // A line of up to 79 characters passes unchanged; a longer one loses its tail on the
        // screen only, as the report keeps it whole.
        screen.put(line.substr(0, 79));
        screen.end_line();
    }
}

}  // namespace px
