// TALLIX, the month activity sheet: the totals of one calendar month of
// MASTER.DAT on one printed page. Its context and steps.
#pragma once

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "platform/steps.h"
#include "store/month_totals.h"

namespace px {

struct Tallix;
using Next = NextOf<Tallix>;
using Step = Next::Step;

struct Tallix : ProgramContext<Tallix> {
    using ProgramContext::ProgramContext;

    float month = 0;  // the chosen month, 1 to 12 (a fraction matches nothing)

    std::filesystem::path master() const { return platform.data_file(transactions_file); }
};

// The job from its start: month, printer question, the sheet, PETALYX.
Next print_month_sheet(Tallix& ctx);
Next ask_month(Tallix& ctx);
Next ask_printer_on(Tallix& ctx);
Next print_sheet(Tallix& ctx);

class PrinterOut;
// The sheet: an empty line, the heading when the file has records, the
// totals line and a form feed.
void print_sheet_lines(PrinterOut& out, const MonthTotals& totals, float month,
                       std::string_view date);

}  // namespace px
