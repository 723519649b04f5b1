// The statements as PDF files from the command line: the statement printing
// on a PDF destination of the folder given, without the terminal and
// without the statement run's rewriting of NAMES.DAT.
#include "petalyx/statements_pdf.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "petalyx/shop_settings.h"
#include "petalyx/statement_layout.h"
#include "petalyx/statement_order.h"
#include "platform/printer.h"
#include "platform/settings.h"
#include "store/files.h"
#include "store/folder_lock.h"
#include "store/records.h"
#include "text/clock_text.h"
#include "text/shown_argument.h"

namespace px {
namespace {

// Status 1: the statements could not be written; 2: the command line
// names what cannot be (a file as the folder, no data folder).
int refuse(const std::string& why, int status = 1) {
    std::fprintf(stderr, "petalyx --statements-pdf: %s\n", why.c_str());
    return status;
}

// NAMES.DAT's accounts in the order the statement run puts them, without
// the deleted ones: what the printing that follows a run would go through.
std::vector<std::string> accounts_in_print_order(const RecordFile& accounts) {
    std::vector<std::string> records;
    std::vector<SortKey> keys;
    if (!accounts.is_open()) return records;
    accounts.scan([&](std::int64_t, std::string_view record) {
        records.emplace_back(record);
        keys.push_back(sort_key(AccountRecord::last_name_field.of(record)));
    });
    std::vector<std::string> ordered;
    for (std::int64_t number : print_order(keys)) {
        std::string& record = records[static_cast<std::size_t>(number - 1)];
        if (!is_deleted_account(record)) ordered.push_back(std::move(record));
    }
    return ordered;
}

// The accounts in print order as a record file of their own, in a private
// folder of the system's temporary place that is gone when this ends: the
// printing reads accounts from a file, and the shop's NAMES.DAT is not
// rewritten for a look at the statements.
class OrderedAccounts {
public:
    explicit OrderedAccounts(const std::vector<std::string>& records) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/petalyx-pdf.XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw Failure("Cannot create a working folder in " + pattern + ": " + reason_of(errno));
        folder_ = pattern;
        std::string bytes;
        for (const std::string& record : records) bytes += record;
        replace_file(folder_ / accounts_file, bytes);
        file_ = RecordFile::open_existing(folder_ / accounts_file, AccountRecord::size);
    }
    ~OrderedAccounts() {
        file_.close();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    OrderedAccounts(const OrderedAccounts&) = delete;
    OrderedAccounts& operator=(const OrderedAccounts&) = delete;
    const RecordFile& file() const { return file_; }

private:
    std::filesystem::path folder_;
    RecordFile file_;
};

}  // namespace

int run_statements_pdf(const std::filesystem::path& folder_arg,
                       const std::filesystem::path& data_dir) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(folder_arg, ec);
    if (ec) return refuse(shown_argument(folder_arg.string()) + ": " + ec.message());
    // The folder is made when missing; a file under its name is a mistyped
    // argument, said so before anything is read.
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return refuse(shown_argument(folder_arg.string()) + " is " + kind_of_file(st.st_mode) +
                          ", not a folder for the PDF files",
                      2);
    if (!std::filesystem::is_directory(data_dir, ec))
        return refuse(
            "the data folder " + shown_argument(data_dir.string()) +
                (std::filesystem::exists(data_dir, ec) ? " is not a folder" : " does not exist"),
            2);

    // No program of the shop writes while the statements are read.
    const LockAttempt lock = share_data_folder(data_dir);
    if (lock.state == LockAttempt::State::in_use)
        return refuse("the data folder is in use (" + lock.holder +
                      "); try again when that program has ended");
    if (lock.state == LockAttempt::State::cannot_lock)
        std::fprintf(stderr,
                     "petalyx --statements-pdf: warning: the data folder cannot be locked (%s)\n",
                     lock.reason.c_str());
    if (std::filesystem::exists(find_data_file(data_dir, journal_file), ec))
        return refuse(std::string("a transaction was cut off (") + journal_file +
                      " is there); start PETALYX once to complete it, then try again");

    try {
        const FileRead config = read_settings_file(find_data_file(data_dir, shop_settings_file));
        if (!config.ok())
            return refuse(std::string("cannot read ") + shop_settings_file + ": " +
                          (config.state == FileRead::State::missing ? "No such file or directory"
                                                                    : config.reason));
        const ShopSettings shop = parse_settings(config.bytes);
        InstallSettings settings = load_install_settings(data_dir);
        const StatementHead head{shop.business_name, shop.business_street,
                                 shop.business_city_state_zip, shop.business_phone,
                                 settings.payment_terms_days};
        const RecordFile accounts =
            RecordFile::open_existing(find_data_file(data_dir, accounts_file), AccountRecord::size);
        const RecordFile transactions = RecordFile::open_existing(
            find_data_file(data_dir, transactions_file), TransactionRecord::size);
        std::vector<std::string> ordered = accounts_in_print_order(accounts);
        // With no transaction file there is no statement, only the totals.
        if (!transactions.is_open()) ordered.clear();

        const std::string today = local_clock_text("%m-%d-%Y");
        const std::string now = local_clock_text("%H:%M:%S");
        settings.printer = "pdf:" + folder.string();
        auto job = open_printer_destination(settings, data_dir, {}, "PETALYX statements " + today);
        PrinterOut out(*job);
        int statements = 0;
        const OrderedAccounts in_order(ordered);
        const RunTotals totals = print_account_statements(
            out, in_order.file(), transactions, head, today, [&] { ++statements; },
            statement_waiting_memory, now);
        out.begin_document(run_totals_document_name(today, now));
        print_run_summary(out, totals, today);
        job->finish();
        std::printf("%d statement%s and the run totals written to %s\n", statements,
                    statements == 1 ? "" : "s", folder.string().c_str());
        return 0;
    } catch (const Failure& failure) {
        return refuse(failure.what());
    }
}

}  // namespace px
