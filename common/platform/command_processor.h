// The command processor's copy and erase, done in-process without a shell,
// with the kind of lines a command processor shows for them. A copy
// replaces each target whole (the old file or the new one, never half).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/console.h"
#include "store/file_set.h"

namespace px {

struct CommandReport {
    std::vector<std::string> lines;  // what the command processor shows
    bool ok = true;                  // every file done
    std::string reason;              // the first failure's system words
    std::string failure;             // what failed, in full, for the failure log
    bool stored = false;             // failed, yet stored whole: the next start completes it
};

// Copies each source file over its target, in order, stopping at the first
// failure. Lines: each source's name when `list_names` (a wildcard copy),
// then "        N file(s) copied"; a failure adds its reason before the count.
CommandReport copy_command(
    const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& copies,
    bool list_names);

// COPY *.DAT A: - the files copied into one folder as one set
// (copy_files_together): the old copies or the new ones, never a mix.
// Lines: each source's name, a failure's reason, "        N file(s)
// copied" (0 when the failure came before any file was replaced). A
// failure once the set was stored (the next start completes it) shows
// `stored_line` before its reason, so nobody takes the copy for lost.
CommandReport copy_set_command(const std::vector<FileCopy>& copies,
                               std::string_view stored_line = {});

// Erases a file: no line when done; "File not found" when it is not there
// (ok stays true: there is nothing left to erase); the reason otherwise.
CommandReport erase_command(const std::filesystem::path& file);

// Shows the lines from the cursor on, each ending its line (the screen
// scrolls as a command processor's would).
void show_command_report(Console& screen, const CommandReport& report);

}  // namespace px
