// What PETALYX's batch options ask for, and the job that answers them.
#include "export/batch.h"

#include <cstdio>
#include <new>

#include "store/data_names.h"
#include "store/folder_lock.h"
#include "text/clock_text.h"
#include "text/shown_argument.h"

namespace px {

std::optional<exporting::Format> exporting::format_named(std::string_view name) {
    if (name == "ledger") return Format::ledger;
    if (name == "csv-accounts") return Format::csv_accounts;
    if (name == "csv-transactions") return Format::csv_transactions;
    return std::nullopt;
}

namespace {

BatchCommand usage(std::string why) {
    BatchCommand command;
    command.kind = BatchCommand::Kind::usage_error;
    command.error = std::move(why);
    return command;
}

}  // namespace

BatchCommand batch_command_of(const std::vector<std::pair<std::string, std::string>>& options) {
    using Kind = BatchCommand::Kind;
    BatchCommand command;
    std::string chosen;  // the option that named the command
    const std::string* output = nullptr;
    const std::string* report_only = nullptr;  // --as-of or --format
    bool dialect_given = false;
    for (const auto& [name, value] : options) {
        Kind kind = Kind::terminal;
        if (name == "--export") {
            const auto format = exporting::format_named(value);
            if (!format)
                return usage("unknown format '" + shown_argument(value) +
                             "' (formats: ledger, csv-accounts, csv-transactions)");
            command.export_options.format = *format;
            kind = Kind::export_books;
        } else if (name == "--check") {
            kind = Kind::check;
        } else if (name == "--report") {
            if (value != "aging")
                return usage("unknown report '" + shown_argument(value) + "' (reports: aging)");
            kind = Kind::aging_report;
        } else if (name == "--data") {
            command.data_dir = value;
            command.data_given = true;
        } else if (name == "--output") {
            output = &value;
        } else if (name == "--as-of") {
            if (value.size() != 10 || value[2] != '-' || !days_between(value, value))
                return usage("--as-of " + shown_argument(value) + " is not a date MM-DD-YYYY");
            command.as_of = value;
            report_only = &name;
        } else if (name == "--csv-dialect") {
            const auto dialect = exporting::csv_dialect_named(value);
            if (!dialect)
                return usage("unknown CSV dialect '" + value + "' (dialects: rfc4180, excel)");
            command.export_options.csv_dialect = *dialect;
            dialect_given = true;
        } else if (name == "--format") {
            if (value == "text")
                command.report_format = BatchCommand::ReportFormat::text;
            else if (value == "csv")
                command.report_format = BatchCommand::ReportFormat::csv;
            else
                return usage("unknown report format '" + shown_argument(value) +
                             "' (formats: text, csv)");
            report_only = &name;
        } else {
            return usage("unknown option '" + name + "'");
        }
        if (kind == Kind::terminal) continue;
        if (command.kind != Kind::terminal)
            return usage("one command at a time: " + chosen + " and " + name);
        command.kind = kind;
        chosen = name;
    }
    if (output && command.kind != Kind::export_books) return usage("--output goes with --export");
    if (report_only && command.kind != Kind::aging_report)
        return usage(*report_only + " goes with --report aging");
    const bool writes_csv = (command.kind == Kind::export_books &&
                             command.export_options.format != exporting::Format::ledger) ||
                            (command.kind == Kind::aging_report &&
                             command.report_format == BatchCommand::ReportFormat::csv);
    if (dialect_given && !writes_csv)
        return usage("--csv-dialect goes with a CSV export or --report aging --format csv");
    command.export_options.data_dir = command.data_dir;
    if (output) command.export_options.output = std::filesystem::path(*output);
    return command;
}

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
    RecordFile opened = RecordFile::open_existing(file, record_size);
    warn_partial_record(job.command, opened, "counted");
    return opened;
}

void warn_partial_record(const char* command, const RecordFile& file, const char* left_out) {
    if (!file.is_open() || file.trailing_bytes() == 0) return;
    std::fprintf(stderr,
                 "petalyx --%s: warning: %s ends in %zu bytes that are not a whole record; they "
                 "are not %s\n",
                 command, file.path().filename().string().c_str(), file.trailing_bytes(), left_out);
}

void BatchOutput::write() {
    failed_ = failed_ || std::fwrite(text_.data(), 1, text_.size(), stdout) != text_.size();
    text_.clear();
}

bool BatchOutput::finish() {
    write();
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
            return run_aging_report(command.data_dir,
                                    command.as_of.value_or(local_clock_text("%m-%d-%Y")),
                                    command.report_format, command.export_options.csv_dialect);
        case Kind::terminal:
        case Kind::usage_error:
            break;
    }
    std::fprintf(stderr, "petalyx: %s\n", command.error.c_str());
    return batch_usage;
}

}  // namespace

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
