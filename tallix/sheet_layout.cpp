// The printed month activity sheet, line by line.
#include <string>

#include "screen/textio.h"
#include "tallix/tallix.h"

namespace px {

namespace {

void empty_lines(PrinterOut& out, int n) {
    for (int i = 0; i < n; ++i) out.end_line();
}

// The heading block of 14 lines; its texts start in the second print zone.
void print_heading(PrinterOut& out, float month, std::string_view date) {
    empty_lines(out, 4);
    out.zone().text("Business by month of entry").end_line();
    empty_lines(out, 3);
    out.zone().text("PRINTING DATE IS ").text(date).end_line();
    out.end_line();
    out.zone().text("ALL ACCT. ACTIVITY FOR MONTH # ").number(month).end_line();
    out.end_line();
    out.zone().text("TOTAL SALES ").zone().text("TOTAL TAXES").text("   TOTAL PAID IN");
    out.text("   MO. BALANCE").end_line();
    out.zone().text(std::string(55, '-')).end_line();
}

}  // namespace

void print_sheet_lines(PrinterOut& out, const MonthTotals& totals, float month,
                       std::string_view date) {
    out.end_line();
    if (totals.records >= 1) print_heading(out, month, date);
    // The values end in columns 22, 34, 48 and 65.
    out.zone()
        .masked("#####.##", totals.sales)
        .masked("    #####.##", totals.taxes)
        .masked("      #####.##", totals.paid_in)
        .masked("         #####.##", totals.balance)
        .end_line();
    out.form_feed();
}

}  // namespace px
