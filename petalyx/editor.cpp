// The account editor: finds an account in NAMES.DAT by its names (the
// account of those whole names, the one whose names begin so, or the one
// picked among several), lets the user replace its names, address, phone
// and flag, and writes the record back in place once the user is done. New
// names that are another account's are refused; a name change carries the
// account's own transactions to the new names (name_change.cpp).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "petalyx/accounts.h"
#include "petalyx/menus.h"
#include "petalyx/name_change.h"
#include "petalyx/reread.h"
#include "platform/data_folder.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "screen/textio.h"

namespace px {

namespace {

// What the account screen shows: the answers as typed, not cut to the
// field widths.
struct WorkingCopies {
    std::string last_name, first_name, street, city_state, zip, phone, flag;
};

void draw_search_screen(Console& screen) {
    screen.colour(ink::normal, 0);
    draw_box(screen, 1, 1, 24, 79, 0);
    screen.print_at(3, 10, "EDITOR ::: ");
    screen.print_at(5, 12, "WARNING::: name changes should be made PRIOR to ");
    screen.print_at(6, 12, "entering account data .. as these names are stored in ");
    screen.print_at(7, 12, "more than one data file!!");
}

void draw_item(Console& screen, int row, std::string_view label, std::string_view letter,
               std::string_view value) {
    screen.colour(ink::normal, 0);
    screen.print_at(row, 5, label);
    screen.colour(ink::answer, 0);
    screen.put(letter);
    screen.put(value);
}

void draw_account_screen(Console& screen, std::int64_t record_number, const WorkingCopies& copy) {
    screen.cls();
    screen.colour(ink::normal, 0);
    draw_box(screen, 1, 1, 17, 79, 0);
    screen.print_at(2, 5, "RECORD # " + number_text(static_cast<float>(record_number)) + " ");
    screen.end_line();
    draw_item(screen, 4, "NAME --------------   ", "A) ", copy.last_name + " " + copy.first_name);
    draw_item(screen, 6, "STREET / RFD ------   ", "B) ", copy.street);
    draw_item(screen, 8, "CITY, STATE ,ZIP --   ", "C) ", copy.city_state + " " + copy.zip);
    draw_item(screen, 10, "PHONE NUMBER   ----   ", "D) ", copy.phone);
    draw_item(screen, 12, "ACCOUNT FLAG   ----   ", "E) ", copy.flag);
    screen.colour(ink::normal, 0);
    draw_box(screen, 18, 1, 23, 79, 0);
    screen.colour(ink::answer, 0);
    const std::string bar(1, static_cast<char>(179));
    screen.print_at(23, 8,
                    bar + " Account name change here will affect retrieval of stored data! " + bar);
}

// The item question, asked until the answer is not empty.
std::string ask_item(Platform& platform) {
    Console& screen = platform.screen();
    for (;;) {
        screen.colour(ink::answer, 0);
        screen.locate(21, 5);
        std::string answer =
            line_input(platform, "ENTER LETTER OF ITEM TO EDIT // (X) WHEN FINISHED :");
        if (!answer.empty()) return answer;
    }
}

void blank_prompt_row(Console& screen, int width) {
    screen.print_at(16, 5, std::string(static_cast<std::size_t>(width), ' '));
}

// One text through item input (a comma ends it) or line input, at row 16.
std::string ask_item_text(Platform& platform, int col, std::string_view prompt) {
    platform.screen().locate(16, col);
    return item_input(platform, prompt, 1).front();
}
std::string ask_line(Platform& platform, std::string_view prompt) {
    platform.screen().locate(16, 5);
    return line_input(platform, prompt);
}

// The refusal of names that another account has, under the prompt row.
constexpr int taken_row = 19;
void show_names_taken(Console& screen) {
    screen.colour(ink::warning, 0);
    screen.print_at(taken_row, 5, "AN ACCOUNT OF THIS NAME EXISTS: ADD AN INITIAL");
    screen.colour(ink::normal, 0);
}
void blank_taken_row(Console& screen) {
    screen.colour(ink::normal, 0);
    screen.print_at(taken_row, 5, std::string(50, ' '));
}

// Acts on an item letter; false when the answer is not one of A to E.
// `names` is NAMES.DAT, for the names of the other accounts.
bool edit_item(Platform& platform, const std::string& answer, WorkingCopies& copy,
               AccountRecord& record, const RecordFile& names, std::int64_t record_number) {
    Console& screen = platform.screen();
    screen.colour(ink::answer, 0);
    blank_prompt_row(screen, 50);
    if (answer == "A") {
        // One account per name: names of another account are asked again.
        for (;;) {
            copy.last_name = ask_item_text(platform, 5, "ENTER NEW LASTNAME ");
            copy.first_name = ask_item_text(platform, 37, " NOW FIRSTNAME ");
            if (account_with_names(names, copy.last_name, copy.first_name, record_number) == 0)
                break;
            platform.beep();
            show_names_taken(screen);
            screen.colour(ink::answer, 0);
            blank_prompt_row(screen, 60);
        }
        blank_taken_row(screen);
        record.last_name = fit_left(copy.last_name, AccountRecord::last_name_field.width);
        record.first_name = fit_left(copy.first_name, AccountRecord::first_name_field.width);
        blank_prompt_row(screen, 60);
    } else if (answer == "B") {
        copy.street = ask_item_text(platform, 5, "ENTER NEW STREET /RFD ");
        record.street = fit_left(copy.street, AccountRecord::street_field.width);
    } else if (answer == "C") {
        copy.city_state = ask_line(platform, "ENTER NEW CITY STATE ");
        blank_prompt_row(screen, 50);
        copy.zip = ask_line(platform, "ENTER NEW ZIPCODE ");
        record.city_state = fit_left(copy.city_state, AccountRecord::city_state_field.width);
        record.zip = fit_left(copy.zip, AccountRecord::zip_field.width);
    } else if (answer == "D") {
        copy.phone = ask_line(platform, "ENTER NEW PHONE NUMBER ");
        record.phone = fit_left(copy.phone, AccountRecord::phone_field.width);
    } else if (answer == "E") {
        // Only the first character is kept; an empty answer clears the flag.
        copy.flag = ask_line(platform, "ENTER NEW ACCOUNT FLAG ");
        record.flag = fit_left(copy.flag, AccountRecord::flag_field.width);
    } else {
        return false;
    }
    return true;
}

// The account the typed names stand for: their whole names, the one account
// whose names begin so, or the one picked among several; 0 for none (or
// back). Nothing is shown when no account matches.
std::int64_t find_account(Petalyx& ctx, std::string_view typed_last, std::string_view typed_first) {
    const AccountSearch found = search_accounts(ctx.names.file, typed_last, typed_first);
    if (const std::int64_t exact = found.exact()) return exact;
    const std::vector<std::int64_t>& choices = found.choices();
    if (choices.size() <= 1) return choices.empty() ? 0 : choices.front();
    const Pick pick = pick_account(ctx, typed_last, typed_first, choices, PickOffer::line_or_back);
    return pick.kind == Pick::Kind::line ? choices[pick.line - 1] : 0;
}

// The edits written, and after a name change how many transactions went
// with it, in a line at the foot of the account screen.
void show_moved(Console& screen, const NameChange& change) {
    screen.colour(ink::answer, 0);
    screen.print_at(21, 5, std::string(70, ' '));
    screen.print_at(20, 5, moved_text(change));
    screen.colour(ink::normal, 0);
}

}  // namespace

Next edit_account(Petalyx& ctx) {
    Console& screen = ctx.screen;
    screen.cls();
    close_file(ctx.names);
    open_account_file(ctx.names, ctx.platform.data_dir());

    draw_search_screen(screen);
    screen.locate(9, 10);
    std::string typed_last = line_input(ctx.platform, "ENTER LASTNAME  : ");
    screen.locate(11, 10);
    std::string typed_first = line_input(ctx.platform, "FIRSTNAME       : ");

    const std::int64_t record_number = find_account(ctx, typed_last, typed_first);
    if (record_number == 0) return Next::to(enter_main_menu);
    read_record(ctx.names, static_cast<double>(record_number));
    const AccountRecord found = ctx.names.image;
    AccountRecord& record = ctx.names.image;
    WorkingCopies copy{record.last_name, record.first_name, record.street, record.city_state,
                       record.zip,       record.phone,      record.flag};

    // Edits stay in memory until the user leaves the item question.
    std::string answer;
    do {
        draw_account_screen(screen, record_number, copy);
        answer = ask_item(ctx.platform);
    } while (edit_item(ctx.platform, answer, copy, record, ctx.names.file, record_number));

    const bool renamed =
        record.last_name != found.last_name || record.first_name != found.first_name;
    // Transactions are carried to the new names by a whole-file job.
    if (renamed && !hold_shop_alone(ctx.platform, "PETALYX name change")) {
        close_file(ctx.names);
        return Next::to(after_shop_alone_refused);
    }
    const NameChange change = write_account_edits(ctx, record_number, found);
    if (change.outcome == NameChange::Outcome::changed_elsewhere)
        return Next::to(account_changed_elsewhere);
    if (change.outcome == NameChange::Outcome::names_taken) return Next::to(names_taken_elsewhere);
    // Written: a failure from here (the menu's reading of the settings)
    // says so first.
    ctx.done_line = "THE CHANGE IS STORED; DO NOT MAKE IT AGAIN";
    if (answer == "X") {
        if (renamed) {
            // The wait for the shop alone may have cleared the screen.
            draw_account_screen(screen, record_number, copy);
            show_moved(screen, change);
            screen.show_cursor(true);
            screen.print_at(22, 5, "PRESS ANY KEY FOR THE MAIN MENU ");
            ctx.platform.wait_key();
            screen.show_cursor(false);
        }
        screen.cls();
        close_file(ctx.names);
        return Next::to(enter_main_menu);
    }
    // Any other answer ends the program, with the record already written.
    close_file(ctx.names);
    return Next::exit(0);
}

}  // namespace px
