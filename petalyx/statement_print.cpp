// The month-end printing: a statement for every account with a balance,
// the page of run totals, and the date of the completed printing.
#include <unordered_map>
#include <vector>

#include "batch/batch.h"
#include "petalyx/handlers.h"
#include "petalyx/menus.h"
#include "petalyx/month_end.h"
#include "petalyx/statement_layout.h"
#include "platform/open_shop.h"
#include "platform/settings.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "screen/textio.h"
#include "store/files.h"
#include "text/text_case.h"

namespace px {

namespace {

// A listed record whose amounts cannot be held (an amount of 10^14 dollars
// or more, a quantity beyond single precision): named with its file and
// record number. Only a number with an exponent can be out of
// that range in ten characters, so only such a field is read here.
void check_amounts(std::string_view record, std::string_view file, std::int64_t number) {
    using T = TransactionRecord;
    auto has_exponent = [](std::string_view text) {
        for (char c : text)
            if (c == 'E' || c == 'e' || c == 'D' || c == 'd') return true;
        return false;
    };
    // The five amounts lie side by side: a whole record is looked over once.
    static_assert(T::tax_field.offset == T::charge_field.offset + T::charge_field.width &&
                  T::delivery_field.offset == T::tax_field.offset + T::tax_field.width &&
                  T::payment_field.offset == T::delivery_field.offset + T::delivery_field.width &&
                  T::quantity_field.offset == T::payment_field.offset + T::payment_field.width);
    const std::size_t amounts_end = T::quantity_field.offset + T::quantity_field.width;
    const bool may_be_out_of_range =
        record.size() >= amounts_end
            ? has_exponent(
                  record.substr(T::charge_field.offset, amounts_end - T::charge_field.offset))
            : has_exponent(T::charge_field.within(record)) ||
                  has_exponent(T::tax_field.within(record)) ||
                  has_exponent(T::delivery_field.within(record)) ||
                  has_exponent(T::payment_field.within(record)) ||
                  has_exponent(T::quantity_field.within(record));
    if (!may_be_out_of_range) return;
    // An amount is kept in cents: one of 10^14 dollars or more has none.
    money_in_field(T::charge_field.within(record), Precision::double_, file, number, "charge");
    money_in_field(T::tax_field.within(record), Precision::single, file, number, "tax");
    money_in_field(T::delivery_field.within(record), Precision::single, file, number, "delivery");
    money_in_field(T::payment_field.within(record), Precision::single, file, number, "payment");
    number_in_field(T::quantity_field.within(record), file, number, "quantity");
}

// Where the job went, or "PRINTED" when the destination cannot say.
std::string job_destination(const PrintJob& job) {
    std::string where = job.destination();
    return where.empty() ? "PRINTED" : where;
}

// CONFIG.DAT read in its file order; the tax rate is read as a text here
// and not used. Failure when the file is missing or short.
void read_shop_settings(Petalyx& ctx) {
    FileRead config = read_settings_file(ctx.file(shop_settings_file));
    if (config.state == FileRead::State::missing)
        throw Failure(std::string("File not found: ") + shop_settings_file);
    if (!config.ok()) throw FileFailure("Cannot read", shop_settings_file, config.reason);
    ItemReader reader(std::move(config.bytes));
    reader.read_text();
    ctx.shop.business_name = reader.read_text();
    ctx.shop.business_street = reader.read_text();
    ctx.shop.business_city_state_zip = reader.read_text();
    ctx.shop.business_phone = reader.read_text();
    ctx.shop.ftd_discount_rate = settings_rate(reader, 6, "the FTD discount rate");
}

}  // namespace

RunTotals print_account_statements(PrinterOut& out, const RecordFile& accounts,
                                   const RecordFile& transactions, const StatementHead& head,
                                   std::string_view today,
                                   const std::function<void()>& each_statement,
                                   std::size_t waiting_memory, std::string_view time) {
    const std::string file = upper(transactions.path().filename().string());
    StatementRecords records = gather_statements(
        accounts, transactions,
        [&](std::int64_t number, std::string_view record) { check_amounts(record, file, number); },
        waiting_memory);

    RunTotals totals;
    if (records.billed.empty() || transactions.whole_count() <= 0) return totals;

    // A statement to be mailed says what of its balance is how old, by the
    // aging report's own rules, and by when to pay.
    const bool mailed = out.makes_documents();
    AgingReport aging;
    std::unordered_map<std::string, const AgingLine*> aging_of;
    if (mailed) {
        // A balance brought forward aged by the year kept, as the report ages it.
        const RecordFile kept = kept_year_transactions(transactions.path().parent_path());
        aging = aging_report(accounts, transactions, today, 1 << 16, &kept);
        for (const AgingLine& line : aging.lines)
            aging_of.emplace(line.last_name + line.first_name, &line);
    }
    const std::string pay_by =
        head.payment_terms_days > 0 ? date_after(today, head.payment_terms_days) : "";

    for (const StatementRecords::Billed& billed : records.billed) {
        const std::string_view account = records.account_record(billed);
        out.begin_document(statement_document_name(account, today, time));
        if (mailed) out.mark_pages(head.business_name, statement_customer(account));
        print_statement_head(out, head, today, account);
        if (each_statement) each_statement();
        int line_count = head_line_count;
        StatementSums sums;
        records.each_own(billed.list, [&](std::string_view record, bool last_of_file) {
            const StatementEntry entry = read_statement_entry(record);
            sums.add(entry);
            if (print_statement_line(out, entry)) ++line_count;
            // The page is full; not after the last record, where the foot follows.
            if (!last_of_file && line_count == page_line_count) {
                out.form_feed();
                line_count = 0;
            }
        });
        if (mailed) {
            StatementReminder reminder{std::nullopt, pay_by};
            const auto found =
                aging_of.find(std::string(AccountRecord::last_name_field.of(account)) +
                              std::string(AccountRecord::first_name_field.of(account)));
            if (found != aging_of.end()) reminder.aging = std::to_array(found->second->buckets);
            print_statement_foot(out, sums, &reminder);
        } else {
            print_statement_foot(out, sums);
        }
        totals.add(sums);
    }
    return totals;
}

Next print_statements(Petalyx& ctx) {
    // Printing stores INVDATE.DAT and reads the print order the run made.
    if (!hold_shop_alone(ctx.platform, "PETALYX statement printing"))
        return Next::to(after_shop_alone_refused);
    Console& screen = ctx.screen;
    open_account_file(ctx.names, ctx.platform.data_dir());
    open_transaction_file(ctx.master, ctx.platform.data_dir());
    screen.cls();

    ctx.install_handler(quiet_return);
    read_shop_settings(ctx);
    // The last-run date is read and not needed here.
    (void)read_settings_file(ctx.file(statement_date_file));

    ctx.install_handler(printing_failed);
    const std::string today = ctx.platform.date_text();
    const std::string now = ctx.platform.time_text();
    const StatementHead head{ctx.shop.business_name, ctx.shop.business_street,
                             ctx.shop.business_city_state_zip, ctx.shop.business_phone,
                             load_install_settings(ctx.platform.data_dir()).payment_terms_days};
    auto job = ctx.platform.open_print_job("PETALYX statements " + today);
    PrinterOut out(*job);
    int statements = 0;
    RunTotals totals = print_account_statements(
        out, ctx.names.file, ctx.master.file, head, today,
        [&] {
            ++statements;
            screen.print_at(2, 2, "Printing invoices now ..... ");
            ctx.platform.show_now();
        },
        statement_waiting_memory, now);
    out.begin_document(run_totals_document_name(today, now));
    print_run_summary(out, totals, today);
    job->finish();
    // Only a completed printing counts as the last run.
    try {
        replace_file(ctx.file(statement_date_file), today + "\r\n");
    } catch (const Failure& failure) {
        ctx.done_line = "THE STATEMENTS ARE PRINTED; INVDATE.DAT STILL HOLDS THE LAST RUN'S DATE";
        return report_file_failure(ctx, "CANNOT WRITE ", statement_date_file,
                                   failure_reason(failure));
    }
    ctx.menu_notice = std::to_string(statements) +
                      (statements == 1 ? " STATEMENT" : " STATEMENTS") + " AND THE RUN TOTALS " +
                      job_destination(*job);
    // Said above a failure of the menu's reading of the settings.
    ctx.done_line = "THE STATEMENTS AND THE RUN TOTALS ARE PRINTED";
    return Next::to(enter_main_menu);
}

}  // namespace px
