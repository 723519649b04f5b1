// The account editor: finds an account in NAMES.DAT by the start of its
// names, lets the user replace its names, address, phone and flag, and
// writes the record back in place once the user is done. MASTER.DAT is not
// touched, so a changed name leaves the account's transactions behind.
#include <cstdint>
#include <string>
#include <string_view>

#include "petalyx/petalyx.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "screen/textio.h"
#include "store/folder_lock.h"
#include "store/journal.h"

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

// Acts on an item letter; false when the answer is not one of A to E.
bool edit_item(Platform& platform, const std::string& answer, WorkingCopies& copy,
               AccountRecord& record) {
    Console& screen = platform.screen();
    screen.colour(ink::answer, 0);
    blank_prompt_row(screen, 50);
    if (answer == "A") {
        copy.last_name = ask_item_text(platform, 5, "ENTER NEW LASTNAME ");
        copy.first_name = ask_item_text(platform, 37, " NOW FIRSTNAME ");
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

// Writes the fields edited here onto the record as it is now, under the
// folder's write lock: a payment taken meanwhile at another terminal keeps
// its balance and flag. Through the journal, so a write that fails is taken
// back whole. False when the account was renamed or deleted elsewhere.
bool write_edits(Petalyx& ctx, std::int64_t record_number, const AccountRecord& found) {
    FolderWriteLock write_lock(ctx.platform.data_dir());
    const AccountRecord edited = ctx.names.image;
    AccountRecord now =
        AccountRecord::decode(ctx.names.file.read(static_cast<double>(record_number)));
    if (now.last_name != found.last_name || now.first_name != found.first_name) return false;
    auto take = [](std::string& into, const std::string& was, const std::string& is) {
        if (is != was) into = is;
    };
    take(now.last_name, found.last_name, edited.last_name);
    take(now.first_name, found.first_name, edited.first_name);
    take(now.street, found.street, edited.street);
    take(now.city_state, found.city_state, edited.city_state);
    take(now.zip, found.zip, edited.zip);
    take(now.phone, found.phone, edited.phone);
    take(now.flag, found.flag, edited.flag);
    ctx.names.image = now;
    write_records_together(ctx.platform.data_dir(),
                           {{&ctx.names.file, static_cast<double>(record_number), now.encode()}});
    return true;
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

    const std::int64_t record_number = find_first_account(ctx.names.file, typed_last, typed_first);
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
    } while (edit_item(ctx.platform, answer, copy, record));

    if (!write_edits(ctx, record_number, found)) return Next::to(account_changed_elsewhere);
    if (answer == "X") {
        screen.cls();
        close_file(ctx.names);
        return Next::to(enter_main_menu);
    }
    // Any other answer ends the program, with the record already written.
    close_file(ctx.names);
    return Next::exit(0);
}

}  // namespace px
