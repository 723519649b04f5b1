#include "petalyx/command_line.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch.h"
#include "petalyx/statements_pdf.h"
#include "platform/settings.h"

namespace px {
namespace {

// An empty error means the command can run; folder is then the value given to the option.
struct StatementsPdfCommand {
    std::filesystem::path folder, data_dir = ".";
    std::string error;  // a usage error: why
};

// --statements-pdf FOLDER, with --data DIR and nothing else; none when the
// option is not given. Of other options given, the first in the help's
// order is named, whatever the order they came in.
std::optional<StatementsPdfCommand> statements_pdf_of(
    const ProgramInfo& program, const std::vector<std::pair<std::string, std::string>>& options) {
    std::optional<StatementsPdfCommand> command;
    for (const auto& [name, value] : options)
        if (name == "--statements-pdf") command = StatementsPdfCommand{value, ".", ""};
    if (!command) return command;
    for (const auto& [name, value] : options)
        if (name == "--data") command->data_dir = value;
    for (const OwnOption& own : program.own_options) {
        if (own.name == "--statements-pdf" || own.name == "--data") continue;
        for (const auto& given : options)
            if (given.first == own.name) {
                command->error = given.first + " does not go with --statements-pdf";
                return command;
            }
    }
    return command;
}

// An export must not write over the file the printer setting appends to.
// Its write-off account is the shop's setting.
BatchCommand with_printer_file(BatchCommand batch) {
    const InstallSettings settings = load_install_settings(batch.data_dir);
    batch.export_options.printer_file = printer_file_of(settings, batch.data_dir);
    batch.export_options.write_off_account = settings.write_off_account;
    return batch;
}

}  // namespace

const ProgramInfo& petalyx_program() {
    // Each command's usage is written here alone: --help prints it, and the
    // tests hold the manual's synopsis and the README's list of commands to
    // it (tests/petalyx/test_usage.cpp).
    static const ProgramInfo program{
        "petalyx",
        "the charge accounts of a flower shop",
        {{"--export", "--export FORMAT [--data DIR] [--output FILE] [--csv-dialect DIALECT]",
          "write the books: ledger, csv-accounts or csv-transactions", "FORMAT"},
         {"--check", "--check [--data DIR]",
          "check the data files (exit 0 clean, 1 problems, 2 usage, 3 folder in use)"},
         {"--report",
          "--report aging [--data DIR] [--as-of MM-DD-YYYY] [--format text|csv] [--csv-dialect "
          "DIALECT]",
          "the balances by the age of their charges", "aging"},
         {"--statements-pdf", "--statements-pdf FOLDER [--data DIR]",
          "this month's statements as PDF files in FOLDER, one per customer", "FOLDER"},
         {"--data", "--data DIR", "the data folder (default: the current folder)", "DIR"},
         {"--output", "", "write FILE, replaced whole, instead of standard output", "FILE"},
         {"--as-of", "", "the day the report ages the charges to (default: today)", "MM-DD-YYYY"},
         {"--format", "", "the report as a table (text) or as CSV", "text|csv"},
         {"--csv-dialect", "", "CSV for a spreadsheet (excel) or as RFC 4180 (rfc4180, default)",
          "DIALECT"}}};
    return program;
}

PetalyxStart start_petalyx_command_line(int argc, const char* const* argv) {
    const ProgramInfo& program = petalyx_program();
    const CommandLine command = read_options(argc, argv, program);
    PetalyxStart start;
    if (command.action == CommandLine::Action::run_terminal) {
        start.terminal = true;
        return start;
    }
    if (command.action == CommandLine::Action::exit) {
        start.status = command.status;
        return start;
    }
    // The statements as PDF stand on the printing, above the batch reports.
    if (const auto pdf = statements_pdf_of(program, command.options)) {
        if (!pdf->error.empty())
            start.status = usage_error(program, pdf->error);
        else
            start.status = run_statements_pdf(pdf->folder, pdf->data_dir);
        return start;
    }
    const BatchCommand batch = batch_command_of(command.options);
    switch (batch.kind) {
        case BatchCommand::Kind::usage_error:
            start.status = usage_error(program, batch.error);
            return start;
        case BatchCommand::Kind::terminal:
            start.terminal = true;
            start.data_dir = batch.data_dir;
            return start;
        default:
            start.status = run_batch_command(with_printer_file(batch));
            return start;
    }
}

}  // namespace px
