// The rebuild itself. The new MASTER.DAT is made whole beside the old one and
// put in its place in one replacement, so a failure or a kill at any point
// leaves the old year's file or the new one, never a part of either.
#include <cerrno>
#include <string>
#include <system_error>

#include "annuvo/annuvo.h"
#include "platform/chaining_failure.h"
#include "platform/command_processor.h"
#include "screen/palette.h"
#include "store/files.h"
#include "text/failure.h"
#include "text/text_case.h"

namespace px {

namespace {

constexpr const char* main_program = "petalyx";
constexpr int bright_white = 15;

Next petalyx_not_started(Annuvo& ctx) {
    show_chaining_failure(ctx.platform, main_program, ctx.last_failure);
    return Next::exit(chaining_failed_status);
}

// What erasing the old file would show: nothing when it is there, the
// command processor's notice when it is not. The erase itself is the
// replacement that follows.
CommandReport erase_notice(const std::filesystem::path& master) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(master, ec))) return {};
    return erase_command(master);
}

// NAMES.DAT whole. A missing one is refused: a rebuild from no accounts
// would throw the year's transactions away and carry nothing forward.
std::string read_accounts(const std::filesystem::path& names) {
    FileRead read = read_file(names);
    if (read.state == FileRead::State::missing)
        throw Failure("Cannot read " + names.filename().string() + ": " + reason_of(ENOENT));
    if (!read.ok()) throw Failure("Cannot read " + names.filename().string() + ": " + read.reason);
    return std::move(read.bytes);
}

}  // namespace

void Annuvo::before_chain() {
    handler = petalyx_not_started;
}

Next rebuild_master(Annuvo& ctx) {
    Console& screen = ctx.screen;
    screen.cls();
    screen.print_at(4, 10, "standby....I'm working ");
    screen.end_line();
    const std::filesystem::path master = ctx.file(transactions_file);
    show_command_report(screen, erase_notice(master));
    ctx.platform.show_now();

    const std::string accounts = read_accounts(ctx.file(accounts_file));
    ctx.new_master = brought_forward_file(accounts, ctx.typed_date);
    replace_file(master, *ctx.new_master);
    return Next::chain(main_program);
}

Next rebuild_failed(Annuvo& ctx) {
    Console& screen = ctx.screen;
    screen.colour(ink::normal, 0);
    screen.cls();
    screen.colour(bright_white, 0);
    screen.print_at(4, 10, "error in execution .. returning to Petalyx");
    screen.colour(ink::normal, 0);
    screen.print_at(6, 10, upper(ctx.last_failure).substr(0, 70));
    // The replacement is all or nothing; only a failure after the new file
    // was put in place (its folder not flushed) leaves the new one there.
    FileRead now = read_file(ctx.file(transactions_file));
    const bool replaced = ctx.new_master && now.ok() && now.bytes == *ctx.new_master;
    screen.print_at(7, 10,
                    replaced ? std::string("THE NEW ") + transactions_file + " IS IN PLACE"
                             : std::string(transactions_file) + " IS UNCHANGED");
    ctx.platform.beep();
    ctx.platform.wait_key([&] { screen.print_at(22, 10, "PRESS ANY KEY TO CONTINUE >>"); });
    return Next::chain(main_program);
}

}  // namespace px
