// The transaction history of one account with its totals. The account
// detail lists the working MASTER.DAT; the stored-account viewer lists the
// MASTER.DAT of a backup drive. One listing serves both: what tells them
// apart is the table of texts, masks and precision below, and the failure
// stop each installs.
#include <optional>
#include <string>
#include <string_view>

#include "petalyx/accounts.h"
#include "petalyx/handlers.h"
#include "petalyx/menus.h"
#include "platform/drives.h"
#include "platform/settings.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "screen/textio.h"
#include "store/file_set.h"
#include "store/records.h"
#include "text/text_case.h"

namespace px {

namespace {

using T = TransactionRecord;

struct ListingKind {
    const char* printer_question;
    int question_box_ink;
    bool printer_notice;  // "PRINTER SHOULD BE ON" above the name prompts
    const char* column_header;
    bool hides_cleared;  // "CLEARED" records are summed but not shown
    const char* tax_mask;
    const char* delivery_label;
    const char* pause_with_printer;
    const char* closing_question;
    bool double_precision;  // tax, delivery, payment, quantity; the detail works in single
};

constexpr ListingKind detail_listing{
    "   WILL YOU BE COPYING TO PRINTER Y/N ",
    ink::menu_item,
    true,
    "QTY      DESCRIPTION            PURCHASES     TAXES     PAYMENTS    DATE",
    true,
    "#####.##",
    "DELIVERY CHRGS  = $",
    "SHIFT PRINTSCREEN AND PRESS ANY KEY TO CONTINUE ----",
    "VIEW ANOTHER Y/N ----",
    false,
};

constexpr ListingKind stored_listing{
    "WILL YOU BE COPYING THESE TO THE PRINTER Y/N ",
    ink::normal,
    false,
    "QTY        DESCRIPTION         PURCHASES     TAXES    PAYMENTS     DATE",
    false,
    "####.##",
    "DELIVERY CHRGS =  $",
    "SHIFT PRINTSCREEN THEN PRESS ANY KEY TO CONTINUE ----",
    "VIEW ANOTHER Y/N  ----",
    true,
};

constexpr int lines_per_page = 10;
struct TypedNames {
    std::string last, first;
};

// True for a printer copy: an upper-case "Y" only.
bool ask_printer_copy(Petalyx& ctx, const ListingKind& kind) {
    Console& screen = ctx.screen;
    screen.colour(kind.question_box_ink, 0);
    screen.cls();
    draw_box(screen, 1, 18, 3, 65, 0);
    screen.colour(ink::normal, 0);
    const std::string key =
        ctx.platform.wait_key([&] { screen.print_at(2, 20, kind.printer_question); });
    screen.cls();
    return key == "Y";
}

// A name of at least 2 characters, asked at its place until given; nothing
// when "X" was typed.
std::optional<std::string> ask_name(Petalyx& ctx, int col, std::string_view prompt) {
    for (;;) {
        ctx.screen.locate(5, col);
        std::string name = line_input(ctx.platform, prompt);
        if (name == "X") {
            ctx.platform.beep();
            return std::nullopt;
        }
        if (name.size() >= 2) return name;
        ctx.platform.beep();
    }
}

std::optional<TypedNames> ask_names(Petalyx& ctx, bool printer_notice) {
    Console& screen = ctx.screen;
    if (printer_notice) screen.print_at(1, 2, "PRINTER SHOULD BE ON");
    screen.print_at(3, 2, "ENTER AN 'X' TO RETURN TO MENU");
    auto last = ask_name(ctx, 2, "ENTER LASTNAME :");
    if (!last) return std::nullopt;
    auto first = ask_name(ctx, 25, " FIRSTNAME :");
    if (!first) return std::nullopt;
    return TypedNames{*last, *first};
}

void print_column_header(ScreenOut& out, const ListingKind& kind) {
    out.text(kind.column_header).end_line();
    out.text(std::string(80, '-')).end_line();
}

// The running sums of one account, in whole cents.
struct Sums {
    Money purchases, taxes, payments, deliveries;
};

// Lists every whole record whose names begin with the typed ones, pausing
// every 10 shown lines; the totals block follows the last whole record, so
// a partial record at the end of the file does not hide it. Each amount is
// read to the cent (the charge in double, the rest in the listing's
// precision) and the totals add what the lines show.
template <class Number>
void list_records(Petalyx& ctx, const ListingKind& kind, bool printer_copy, const TypedNames& names,
                  const RecordFile& file) {
    Console& screen = ctx.screen;
    ScreenOut out(screen);
    Sums sums;
    int shown = 0;
    const std::int64_t last = file.whole_count();
    const std::string file_name = upper(file.path().filename().string());

    file.scan([&](std::int64_t n, std::string_view record) {
        if (names_match(T::last_name_field.of(record), T::first_name_field.of(record), names.last,
                        names.first)) {
            auto money = [&](const Field& field, Precision precision, const char* name) {
                return money_in_field(field.of(record), precision, file_name, n, name);
            };
            const Money charge = money(T::charge_field, Precision::double_, "charge");
            const Precision held = kind.double_precision ? Precision::double_ : Precision::single;
            const Money tax = money(T::tax_field, held, "tax");
            const Money delivery = money(T::delivery_field, held, "delivery");
            const Money payment = money(T::payment_field, held, "payment");
            const auto quantity = static_cast<Number>(text_to_number(T::quantity_field.of(record)));
            const Money purchase = charge - tax - delivery;
            sums.purchases += purchase;
            sums.taxes += tax;
            sums.payments += payment;
            sums.deliveries += delivery;

            const bool cleared = T::description_field.of(record).starts_with("CLEARED");
            if (!(kind.hides_cleared && cleared)) {
                ++shown;
                out.number(quantity).zone().text(T::description_field.of(record).substr(0, 18));
                out.masked("####.##", purchase).text("   ");
                out.masked(kind.tax_mask, tax).text("   ");
                out.masked("######.##", payment).text("    ");
                out.text(T::date_field.of(record)).end_line();
            }
        }
        if (n == last) {
            const Money balance_to_date =
                sums.purchases - sums.payments + sums.deliveries + sums.taxes;
            out.end_line();
            out.text(kind.delivery_label).masked("######.##", sums.deliveries).end_line();
            out.text("TOTAL TAXES     = $").masked("######.##", sums.taxes).end_line();
            out.text("TOTAL PURCHASES = $").masked("######.##", sums.purchases).end_line();
            out.text("TOTAL PAYMENTS  = $").masked("######.##", sums.payments).end_line();
            out.end_line();
            out.text("BALANCE TO DATE = $").masked("######.##", balance_to_date).end_line();
        }
        if (shown == lines_per_page) {
            screen.print_at(
                23, 1, printer_copy ? kind.pause_with_printer : "PRESS ANY KEY TO CONTINUE ----");
            ctx.platform.wait_key();
            shown = 0;
            screen.cls();
            out.text("Customer acct. ").text(names.first).text(" ").text(names.last).end_line();
            out.end_line();
            print_column_header(out, kind);
        }
    });
}

// The heading, the listing and the end of one account's history; true for
// "VIEW ANOTHER". `file` is empty for a stored drive without MASTER.DAT.
bool show_history(Petalyx& ctx, const ListingKind& kind, bool printer_copy, const TypedNames& names,
                  const RecordFile* file, Step listing_stop) {
    Console& screen = ctx.screen;
    ScreenOut out(screen);
    screen.cls();
    out.text("DETAIL INFORMATION FOR ").text("[ ").text(names.first).zone().text(names.last);
    out.text(" ]").zone().text("  TODAY IS ").text(ctx.platform.date_text()).end_line();
    out.end_line();
    print_column_header(out, kind);

    ctx.install_handler(listing_stop);
    if (file) {
        if (kind.double_precision)
            list_records<double>(ctx, kind, printer_copy, names, *file);
        else
            list_records<float>(ctx, kind, printer_copy, names, *file);
    }

    if (printer_copy) {
        screen.locate(23, 2);
        line_input(ctx.platform, "SHIFT-PRINTSCREEN THEN PRESS ANY KEY FOR FORM FEED >>>");
        screen.cls();
        ctx.install_handler(printer_problem);
        auto job = ctx.platform.open_print_job("PETALYX account detail");
        PrinterOut printer(*job);
        printer.form_feed();
        job->finish();
    }
    screen.print_at(23, 1, kind.closing_question);
    return ctx.platform.wait_key() == "Y";
}

// The stored MASTER.DAT of a drive folder, opened for reading only; none
// when the folder has no such file (nothing to show, nothing created).
std::optional<RecordFile> open_stored_transactions(const std::filesystem::path& folder,
                                                   std::string_view drive) {
    if (!drive_ready(folder)) throw Failure("Drive " + std::string(drive) + ": not ready");
    // Cut off between its renames, the backup holds new files beside old
    // ones: no listing from that.
    if (file_set_incomplete(folder))
        throw Failure("Drive " + std::string(drive) +
                      ": its backup was cut off before it was whole - back up again");
    RecordFile stored =
        RecordFile::open_existing(find_data_file(folder, transactions_file), T::size);
    if (!stored.is_open()) return std::nullopt;
    return stored;
}

}  // namespace

Next show_account_detail(Petalyx& ctx) {
    const ListingKind& kind = detail_listing;
    const bool printer_copy = ask_printer_copy(ctx, kind);
    // Until the listing starts, any failure goes straight to the menu.
    ctx.install_handler(quiet_return);
    try {
        open_transaction_file(ctx.master, ctx.platform.data_dir());
    } catch (const Failure& failure) {
        return report_file_failure(ctx, "CANNOT OPEN ", transactions_file, failure_reason(failure));
    }
    for (;;) {
        ctx.install_handler(quiet_return);
        const auto names = ask_names(ctx, kind.printer_notice && printer_copy);
        if (!names) return Next::to(enter_main_menu);
        if (!show_history(ctx, kind, printer_copy, *names, &ctx.master.file, general_error_stop))
            return Next::to(enter_main_menu);
        ctx.screen.cls();
    }
}

Next view_stored_account(Petalyx& ctx) {
    const ListingKind& kind = stored_listing;
    const InstallSettings settings = load_install_settings(ctx.platform.data_dir());
    const bool printer_copy = ask_printer_copy(ctx, kind);
    Console& screen = ctx.screen;
    draw_box(screen, 1, 2, 3, 77, 0);
    screen.locate(2, 4);
    const std::string drive = line_input(
        ctx.platform, "ENTER DRIVE WHERE YOUR BACKUP DISK IS INSTALLED (A OR B) OR X TO QUIT ");
    if (drive == "X" || drive == "x") return Next::to(enter_main_menu);

    ctx.install_handler(drive_error_stop);
    const auto folder = drive_folder(drive, settings, ctx.platform.data_dir());
    if (!folder) throw Failure("No such drive: only A and B are drives");
    for (;;) {
        screen.cls();
        const std::optional<RecordFile> file = open_stored_transactions(*folder, upper(drive));
        const auto names = ask_names(ctx, kind.printer_notice && printer_copy);
        if (!names) return Next::to(enter_main_menu);
        if (!show_history(ctx, kind, printer_copy, *names, file ? &*file : nullptr,
                          drive_error_stop))
            return Next::to(enter_main_menu);
        screen.cls();
        ctx.install_handler(drive_error_stop);
    }
}

}  // namespace px
