// `petalyx --export`: the data file it reads and the output it writes,
// replaced whole.
#include <malloc.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "export/batch.h"
#include "export/export.h"
#include "export/pieces.h"
#include "store/data_folder.h"
#include "store/data_names.h"
#include "store/files.h"
#include "store/folder_lock.h"
#include "store/journal.h"
#include "store/kept_history.h"
#include "store/records.h"
#include "store/removed_accounts.h"
#include "text/failure.h"

namespace px::exporting {

namespace {

// Where the export goes: standard output, or a file replaced whole. Until
// commit() nothing of the target changes; a failed export leaves no
// temporary file.
class ExportOutput {
public:
    explicit ExportOutput(const std::optional<std::filesystem::path>& file) {
        if (file) file_.emplace(*file);
    }

    void write(std::string_view bytes) { write(std::span<const std::string_view>(&bytes, 1)); }
    void write(std::span<const std::string_view> pieces) {
        if (file_) return file_->write_pieces(pieces);
        if (int err = fileop::write_pieces(STDOUT_FILENO, pieces, "standard output"))
            throw Failure("Cannot write standard output: " + reason_of(err));
    }

    void commit() {
        if (file_) file_->commit();
    }

private:
    std::optional<FileReplacement> file_;
};

// The shop's own files, which an export must never write over.
bool names_a_shop_file(const std::filesystem::path& output, const std::filesystem::path& data_dir) {
    std::filesystem::path folder = output.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    if (!std::filesystem::equivalent(folder, data_dir, ec)) return false;
    std::string name = output.filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* shop_name : shop_file_names())
        if (name == shop_name) return true;
    return false;
}

// The printer's file, by any name or link that leads to it.
bool is_the_printer_file(const std::filesystem::path& output,
                         const std::filesystem::path& printer) {
    if (printer.empty()) return false;
    std::error_code ec;
    if (std::filesystem::equivalent(output, printer, ec)) return true;
    const auto a = std::filesystem::weakly_canonical(output, ec);
    if (ec) return false;
    const auto b = std::filesystem::weakly_canonical(printer, ec);
    return !ec && a == b;
}

// An output that is a link is replaced at the file it points to, so the
// link's target must not be a shop file either.
bool is_shop_file(const std::filesystem::path& output, const Options& options) {
    if (names_a_shop_file(output, options.data_dir)) return true;
    if (is_the_printer_file(output, options.printer_file)) return true;
    std::error_code ec;
    if (!std::filesystem::is_symlink(output, ec)) return false;
    const auto target = std::filesystem::weakly_canonical(output, ec);
    return !ec && names_a_shop_file(target, options.data_dir);
}

// What a killed export to this output left beside it: its temporary files
// whose program has ended go before the new one is written; those of an
// export still running stay. A name that cannot be removed is left for
// the next export.
void remove_stale_output_temporaries(const std::filesystem::path& output) {
    std::error_code ec;
    std::filesystem::path target = output;
    if (std::filesystem::is_symlink(output, ec)) {
        const auto resolved = std::filesystem::weakly_canonical(output, ec);
        if (!ec) target = resolved;
    }
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const std::string name = target.filename().string();
    for (const auto& temporary : stale_temporaries(folder))
        if (replaced_by_temporary(temporary.filename().string()) == name)
            (void)fileop::remove(temporary);
}

// What the export warns of a file it read: records marked, a partial end.
void warn_of(const Marked& marked, std::size_t partial, const std::string& name, const char* what) {
    if (!marked.empty()) {
        std::string list;
        for (std::size_t i = 0; i < marked.first().size(); ++i)
            list += (i ? ", " : "") + std::to_string(marked.first()[i]);
        if (marked.size() > marked.first().size()) list += ", ...";
        std::fprintf(stderr,
                     "petalyx --export: warning: %zu record%s of %s with %s that cannot be read, "
                     "exported and marked: %s\n",
                     marked.size(), marked.size() == 1 ? "" : "s", name.c_str(), what,
                     list.c_str());
    }
    warn_partial_bytes("export", name, partial, "exported");
}

template <class Writer>
void export_file(const Options& options, std::string_view data_file, std::size_t record_size,
                 const char* what) {
    // A missing data file is exported as an empty one and stays missing.
    const RecordFile input =
        RecordFile::open_existing(find_data_file(options.data_dir, data_file), record_size);
    const std::string name = input.path().filename().string();
    if (options.output) remove_stale_output_temporaries(*options.output);
    ExportOutput output(options.output);
    std::string header;
    Writer(header).header();
    Marked marked;
    std::size_t partial = 0;
    const auto write = [&](std::span<const std::string_view> text) { output.write(text); };
    if (input.is_open()) {
        partial = input.trailing_bytes();
        marked = format_in_pieces<Writer>(input, header, write);
    } else {
        output.write(header);
    }
    if constexpr (std::is_same_v<Writer, CsvWriter<AccountRecord, CsvDialect::rfc4180>> ||
                  std::is_same_v<Writer, CsvWriter<AccountRecord, CsvDialect::excel>>) {
        // The accounts the statement runs removed stay rows of the accounts.
        const std::string removed = removed_accounts_so_far(options.data_dir);
        std::string rows;
        Writer writer(rows);
        for (std::size_t at = 0; at + RemovedAccountRecord::size <= removed.size();
             at += RemovedAccountRecord::size) {
            writer.add_unplaced(RemovedAccountRecord::account_field.of(
                std::string_view(removed).substr(at, RemovedAccountRecord::size)));
            if (rows.size() >= (1 << 20)) {
                output.write(rows);
                rows.clear();
            }
        }
        if (!rows.empty()) output.write(rows);
    }
    output.commit();
    warn_of(marked, partial, name, what);
}

// The most the table of a file's customers may take while its entries are
// written (about 20,000 customers); a larger one is let go after the head.
constexpr std::size_t most_table_bytes = 2 << 20;

// The pieces the journal is formatted in: each worker's text of one is
// about twice its records, and a dozen are on their way at a time.
constexpr std::size_t journal_piece_bytes = 128 << 10;

// One year of the books: its transactions, with the records its clearings
// changed as they were kept.
struct YearOfBooks {
    RecordFile transactions;
    ClearedRecords kept;
    JournalWriter::Plan plan;
};

// The journal of the whole kept history: each kept year (MASTER.<year>,
// with its CLEARED.<year>) oldest first, each followed by its turn into
// the next, then MASTER.DAT with CLEARED.DAT. Each year's entries are what
// the export of that year's file wrote while it was MASTER.DAT.
void export_journal(const Options& options) {
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> files;
    for (const KeptYear& year : kept_years(options.data_dir))
        files.emplace_back(year.transactions, year.cleared);
    files.emplace_back(find_data_file(options.data_dir, transactions_file),
                       find_data_file(options.data_dir, cleared_records_file));
    std::vector<YearOfBooks> years;
    years.reserve(files.size());
    struct KeptInUse {
        ~KeptInUse() {
            use_cleared_records(nullptr);
            use_account_table(nullptr);
        }
    } kept_in_use;
    const auto use_kept_of = [](const YearOfBooks& year) {
        use_cleared_records(year.kept.empty() ? nullptr : &year.kept);
        use_account_table(year.plan.accounts.get());
    };
    // A missing data file is exported as an empty one and stays missing.
    for (const auto& file : files)
        years.emplace_back().transactions =
            RecordFile::open_existing(file.first, TransactionRecord::size);
    if (options.output) remove_stale_output_temporaries(*options.output);
    ExportOutput output(options.output);
    for (std::size_t i = 0; i < years.size(); ++i) {
        YearOfBooks& year = years[i];
        year.kept = ClearedRecords::read_file(files[i].second);
        use_kept_of(year);
        year.plan = JournalWriter::plan(year.transactions);
    }
    std::vector<YearTurn> turns;
    for (std::size_t i = 0; i + 1 < years.size(); ++i)
        turns.push_back(year_turn(years[i].transactions, years[i].kept, years[i + 1].transactions,
                                  years[i + 1].kept));

    // A cleared customer may have no transaction left to name him.
    std::vector<std::string_view> accounts;
    bool written_off = false;
    for (YearOfBooks& year : years) {
        const std::vector<std::string_view> customers = year.plan.accounts->sorted_accounts();
        accounts.insert(accounts.end(), customers.begin(), customers.end());
        for (const auto& w : year.kept.write_offs()) accounts.push_back(w.receivable);
        written_off |= !year.kept.write_offs().empty();
    }
    for (const YearTurn& turn : turns) written_off |= !turn.not_carried.empty();
    std::sort(accounts.begin(), accounts.end());
    accounts.erase(std::unique(accounts.begin(), accounts.end()), accounts.end());
    if (written_off) accounts.push_back(options.write_off_account);
    // The head, its accounts written a megabyte at a time.
    std::string header;
    JournalWriter(header).header_of_accounts({});
    header.pop_back();  // the blank line after the accounts
    for (const std::string_view account : accounts) {
        if (header.size() >= (1 << 20)) {  // the last line stays, to end the head
            output.write(header);
            header.clear();
        }
        header += "account ";
        header += account;
        header += '\n';
    }
    header += '\n';  // the rest goes with the first entries
    accounts = {};
    // A shop of many customers is written without the table: each worker
    // makes a customer's account as it comes, so the memory stays flat.
    for (YearOfBooks& year : years)
        if (year.plan.accounts->bytes() > most_table_bytes) year.plan.accounts.reset();
    ::malloc_trim(0);  // what the plan held goes back before the entries take theirs

    struct Warning {
        Marked marked;
        std::size_t partial;
        std::string name;
    };
    std::vector<Warning> warnings;
    for (std::size_t i = 0; i < years.size(); ++i) {
        YearOfBooks& year = years[i];
        use_kept_of(year);
        WriteOffMerge merged(
            year.kept.write_offs(), options.write_off_account,
            [&](std::span<const std::string_view> text) { output.write(text); }, i > 0);
        const auto write = [&](std::span<const std::string_view> text) { merged.write(text); };
        const std::string_view lead = i == 0 ? std::string_view(header) : std::string_view();
        Marked marked;
        std::size_t partial = 0;
        if (year.transactions.is_open()) {
            partial = year.transactions.trailing_bytes();
            if (year.plan.by_dates)
                marked = JournalWriter::write_by_dates(year.transactions, year.plan, lead, write);
            else
                marked = format_in_pieces<JournalWriter>(year.transactions, lead, write,
                                                         {.input_bytes = journal_piece_bytes},
                                                         year.plan.moves);
        } else if (!lead.empty()) {
            merged.write(std::span<const std::string_view>(&lead, 1));
        }
        if (i == 0) header = {};
        merged.finish();
        if (i < turns.size()) {
            std::string entries;
            append_year_turn(entries, turns[i], options.write_off_account);
            output.write(entries);
        }
        year.plan = {};
        const std::string name = year.transactions.is_open()
                                     ? year.transactions.path().filename().string()
                                     : files[i].first.filename().string();
        warnings.push_back({std::move(marked), partial, name});
    }
    output.commit();
    for (const Warning& w : warnings) warn_of(w.marked, w.partial, w.name, "a date or an amount");
}

template <class Record>
void export_csv(const Options& options, std::string_view data_file, const char* what) {
    if (options.csv_dialect == CsvDialect::excel)
        export_file<CsvWriter<Record, CsvDialect::excel>>(options, data_file, Record::size, what);
    else
        export_file<CsvWriter<Record>>(options, data_file, Record::size, what);
}

}  // namespace

}  // namespace px::exporting

namespace px {

int run_export(const exporting::Options& options) {
    using namespace exporting;
    if (options.output && is_shop_file(*options.output, options)) {
        std::fprintf(stderr, "petalyx --export: %s is one of the shop's files; choose another\n",
                     options.output->string().c_str());
        return 2;
    }
    // A shop in use ends the export with its plain failure status, as ever.
    if (auto refused = begin_batch_read(
            options.data_dir,
            {"export", "try again when that program has ended", batch_failed, "then export"}))
        return *refused;
    try {
        switch (options.format) {
            case Format::ledger:
                export_journal(options);
                break;
            case Format::csv_accounts:
                export_csv<AccountRecord>(options, accounts_file, "a balance");
                break;
            case Format::csv_transactions:
                export_csv<TransactionRecord>(options, transactions_file, "a number or a date");
                break;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "petalyx --export: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace px
