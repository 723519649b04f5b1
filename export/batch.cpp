// What PETALYX's batch options ask for, and the job that answers them.
#include "export/batch.h"

#include <cstdio>
#include <new>

#include "store/data_names.h"
#include "store/folder_lock.h"
#include "text/clock_text.h"
#include "text/shown_argument.h"

namespace px {

// Turns the command line's options into one checked BatchCommand, runs the job it names and gives
// the exit status, and holds the steps the jobs share for opening the shop's files and writing
// standard output. batch_command_of reports a fault as a usage_error command with its reason, not
// by throwing, and run_batch_command prints that reason. A job calls begin_batch_read before it
// opens a data file and ends at once with the status it returns, if any. Warnings and refusals go
// to standard error, so a report on standard output stays free of them.
std::optional<exporting::Format> exporting::format_named(std::string_view name) {
    if (name == "ledger") return Format::ledger;
    if (name == "csv-accounts") return Format::csv_accounts;
    if (name == "csv-transactions") return Format::csv_transactions;
    return std::nullopt;
}

namespace {

// Starts from a fresh command, so nothing read before the fault is carried along: data_dir is back
// at "." and only kind and error are set.
BatchCommand usage(std::string why) {
    BatchCommand command;
    command.kind = BatchCommand::Kind::usage_error;
    command.error = std::move(why);
    return command;
}

}  // namespace

BatchCommand batch_command_of(const std::vector<std::pair<std::string, std::string>>& options) {
    using Kind = BatchCommand::Kind;
    // Options come in any order: all are read before any is judged, and
    // the faults are told in one order (the help's), whatever the order given.
    const std::string *export_format = nullptr, *report = nullptr, *output = nullptr,
                      *as_of = nullptr, *format = nullptr, *dialect = nullptr;
    // Every command option adds an entry, even a repeated one, so "--check --check" is refused
    // below as two commands. For the value options the last one given wins.
    std::vector<std::pair<Kind, const std::string*>> commands;  // as given
    BatchCommand command;
    for (const auto& [name, value] : options) {
        if (name == "--export") {
            // The pointers lead into the caller's vector, which outlives this call; what the
            // command keeps is copied from them further down.
            export_format = &value;
            commands.emplace_back(Kind::export_books, &name);
        } else if (name == "--check") {
            commands.emplace_back(Kind::check, &name);
        } else if (name == "--report") {
            report = &value;
            commands.emplace_back(Kind::aging_report, &name);
        } else if (name == "--data") {
            command.data_dir = value;
            command.data_given = true;
        } else if (name == "--output") {
            output = &value;
        } else if (name == "--as-of") {
            as_of = &value;
        } else if (name == "--format") {
            format = &value;
        } else if (name == "--csv-dialect") {
            dialect = &value;
        } else {
            // An unknown name ends the reading at once, so it is told ahead of any bad value, even
            // one given before it.
            return usage("unknown option '" + name + "'");
        }
    }

    // The command, and its own value.
    if (export_format) {
        const auto named = exporting::format_named(*export_format);
        if (!named)
            return usage("unknown format '" + shown_argument(*export_format) +
                         "' (formats: ledger, csv-accounts, csv-transactions)");
        command.export_options.format = *named;
    }
    if (report && *report != "aging")
        return usage("unknown report '" + shown_argument(*report) + "' (reports: aging)");
    // Comes after the values are checked: "--export foo --check" is told of the unknown format,
    // not of the two commands.
    if (commands.size() > 1)
        return usage("one command at a time: " + *commands[0].second + " and " +
                     *commands[1].second);
    // Without a command option the kind stays terminal, and the pairing checks below then refuse
    // --output, --as-of, --format and --csv-dialect, while --data is accepted.
    if (!commands.empty()) command.kind = commands[0].first;

    // The values of the shared options.
    if (as_of) {
        const std::string& day = *as_of;
        // The size is tested first so that day[2] exists. days_between gives nothing for a date
        // not in the calendar, so counting from the day to itself serves as the test: 02-30-1994
        // has the right shape and is still refused.
        if (day.size() != 10 || day[2] != '-' || !days_between(day, day))
            return usage("--as-of " + shown_argument(day) + " is not a date MM-DD-YYYY");
        command.as_of = day;
    }
    if (format) {
        if (*format == "text")
            command.report_format = BatchCommand::ReportFormat::text;
        else if (*format == "csv")
            command.report_format = BatchCommand::ReportFormat::csv;
        else
            return usage("unknown report format '" + shown_argument(*format) +
                         "' (formats: text, csv)");
    }
    if (dialect) {
        const auto named = exporting::csv_dialect_named(*dialect);
        if (!named)
            return usage("unknown CSV dialect '" + shown_argument(*dialect) +
                         "' (dialects: rfc4180, excel)");
        command.export_options.csv_dialect = *named;
    }

    // Each shared option with the command it goes with.
    if (output && command.kind != Kind::export_books) return usage("--output goes with --export");
    if (as_of && command.kind != Kind::aging_report)
        return usage("--as-of goes with --report aging");
    if (format && command.kind != Kind::aging_report)
        return usage("--format goes with --report aging");
    // Needs both formats settled above. "--export csv-accounts" and "--report aging --format csv"
    // write CSV; "--export ledger", "--check" and a report left at its default text do not, so a
    // dialect with them is refused.
    const bool writes_csv = (command.kind == Kind::export_books &&
                             command.export_options.format != exporting::Format::ledger) ||
                            (command.kind == Kind::aging_report &&
                             command.report_format == BatchCommand::ReportFormat::csv);
    if (dialect && !writes_csv)
        return usage("--csv-dialect goes with a CSV export or --report aging --format csv");
    // run_export is handed the export options alone, so they need their own copy of the folder.
    command.export_options.data_dir = command.data_dir;
    if (output) command.export_options.output = std::filesystem::path(*output);
    return command;
}

// The checks run from the folder to the hold to the journal, and the first that fails prints its
// message and gives the status. An empty result means go on; it is not the same as a status of 0.
std::optional<int> begin_batch_read(const std::filesystem::path& data_dir, const BatchRead& job) {
    std::error_code ec;
    if (!std::filesystem::is_directory(data_dir, ec)) {
        std::fprintf(stderr, "petalyx --%s: the data folder %s %s\n", job.command,
                     shown_argument(data_dir.string()).c_str(),
                     std::filesystem::exists(data_dir, ec) ? "is not a folder" : "does not exist");
        return job.no_folder_status;
    }
    const LockAttempt lock = share_data_folder(data_dir);
    if (lock.state == LockAttempt::State::in_use) {
        std::fprintf(stderr, "petalyx --%s: the data folder is in use (%s); %s\n", job.command,
                     lock.holder.c_str(), job.when_in_use);
        return job.in_use_status;
    }
    // Only a warning: the job goes on to read without the hold.
    if (lock.state == LockAttempt::State::cannot_lock)
        std::fprintf(stderr, "petalyx --%s: warning: the data folder cannot be locked (%s)\n",
                     job.command, lock.reason.c_str());
    // A transaction cut off by a kill is completed by the next start of a
    // program; until then the two files may disagree.
    if (job.after_cut_off && std::filesystem::exists(find_data_file(data_dir, journal_file), ec)) {
        std::fprintf(stderr,
                     "petalyx --%s: a transaction was cut off (%s is there); start PETALYX once to "
                     "complete it, %s\n",
                     job.command, journal_file, job.after_cut_off);
        return batch_failed;
    }
    return std::nullopt;
}

RecordFile open_batch_file(const BatchRead& job, const std::filesystem::path& file,
                           std::size_t record_size) {
    // A missing file comes back not open and without a warning, so the caller has to test
    // is_open() itself.
    RecordFile opened = RecordFile::open_existing(file, record_size);
    warn_partial_record(job.command, opened, "counted");
    return opened;
}

void warn_partial_record(const char* command, const RecordFile& file, const char* left_out) {
    if (!file.is_open()) return;
    // For records of 100 bytes, a file of 205 bytes has 5 trailing bytes to warn of.
    warn_partial_bytes(command, file.path().filename().string(), file.trailing_bytes(), left_out);
}

void warn_partial_bytes(const char* command, const std::string& name, std::size_t bytes,
                        const char* left_out) {
    if (bytes == 0) return;
    std::fprintf(stderr,
                 "petalyx --%s: warning: %s ends in %zu bytes that are not a whole record; they "
                 "are not %s\n",
                 command, name.c_str(), bytes, left_out);
}

void BatchOutput::write() {
    // After one failure nothing more is written, so the output never resumes past a gap. The text
    // is still cleared, which keeps a long job's memory bounded.
    failed_ = failed_ || std::fwrite(text_.data(), 1, text_.size(), stdout) != text_.size();
    text_.clear();
}

bool BatchOutput::finish() {
    write();
    // fwrite may only have filled the stream's buffer, so an error such as a full disk can first
    // show at the flush. Without it the job could report success for output that was lost.
    if (failed_ || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "petalyx --%s: cannot write standard output\n", command_);
        return false;
    }
    return true;
}

namespace {

int run_batch_job(const BatchCommand& command) {
    using Kind = BatchCommand::Kind;
    switch (command.kind) {
        case Kind::export_books:
            return run_export(command.export_options);
        case Kind::check:
            return run_check(command.data_dir);
        case Kind::aging_report:
            // The default day is taken from the local clock in the same MM-DD-YYYY form that
            // --as-of must have.
            return run_aging_report(command.data_dir,
                                    command.as_of.value_or(local_clock_text("%m-%d-%Y")),
                                    command.report_format, command.export_options.csv_dialect);
        // Neither kind has a job: both leave the switch to print the error text and end with
        // status 2.
        case Kind::terminal:
        case Kind::usage_error:
            break;
    }
    std::fprintf(stderr, "petalyx: %s\n", command.error.c_str());
    return batch_usage;
}

}  // namespace

// Catches running out of memory only; any other exception a job lets out goes on to the caller.
int run_batch_command(const BatchCommand& command) {
    try {
        return run_batch_job(command);
    } catch (const std::bad_alloc&) {
        // Never the library's words ("std::bad_alloc") on the terminal.
        std::fprintf(stderr, "petalyx: not enough memory to read the data folder %s\n",
                     shown_argument(command.data_dir.string()).c_str());
        return batch_failed;
    }
}

}  // namespace px
