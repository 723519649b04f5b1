// The repair job: MASTER.DAT kept as MASTER.OLD, every whole record tested,
// the passing ones stored at their record numbers in CORRECT.DAT, and
// CORRECT.DAT copied over MASTER.DAT. A partial record at the end is left
// behind (MASTER.OLD keeps it).
#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/command_processor.h"
#include "screen/textio.h"
#include "store/files.h"
#include "store/records.h"
#include "text/failure.h"
#include "verifax/verifax.h"

namespace px {

bool passes_record_test(std::string_view record) {
    // The byte, not a signed char: first names in the PC's upper half pass.
    return !record.empty() && static_cast<unsigned char>(record.front()) >= 'A';
}

CheckedRecords check_records(std::string_view master, Console& screen) {
    constexpr std::size_t size = TransactionRecord::size;
    const std::size_t count = master.size() / size;
    CheckedRecords result;
    result.repaired.reserve(count * size);
    std::size_t last_kept_end = 0;
    ScreenOut out(screen);
    for (std::size_t i = 1; i <= count; ++i) {
        const std::string_view record = master.substr((i - 1) * size, size);
        // Record numbers as whole numbers: a long file's numbers stay exact.
        const double number = static_cast<double>(i);
        if (!passes_record_test(record)) {
            const auto code = static_cast<unsigned char>(record.front());
            out.text("error ").number(static_cast<float>(code)).end_line();
            out.text("restoring integrity at record ").number(number).end_line();
            ++result.failed;
            result.repaired.append(size, '\0');
            continue;
        }
        result.repaired.append(record);
        last_kept_end = result.repaired.size();
        screen.print_at(19, 2, "this is data written....");
        screen.locate(2, 2);
        out.text(TransactionRecord::first_name_field.of(record))
            .zone()
            .text(TransactionRecord::last_name_field.of(record))
            .zone()
            .number(number)
            .end_line();
    }
    // Failed records after the last good one leave no slot behind.
    result.repaired.resize(last_kept_end);
    return result;
}

namespace {

// After a failed final copy: which file MASTER.DAT is now.
Verifax::MasterState master_after(const std::filesystem::path& master, const std::string& before,
                                  const std::string& repaired) {
    const FileRead now = read_file(master);
    if (now.ok() && now.bytes == repaired) return Verifax::MasterState::repaired;
    if (now.ok() && now.bytes == before) return Verifax::MasterState::unchanged;
    return Verifax::MasterState::unknown;
}

}  // namespace

Next repair_transaction_file(Verifax& ctx) {
    Console& screen = ctx.screen;
    Platform& platform = ctx.platform;
    const auto master = platform.data_file(transactions_file);
    const auto old = platform.data_file(old_transactions_file);
    const auto correct = platform.data_file(repaired_transactions_file);

    screen.cls();
    const CommandReport backup = copy_command({{master, old}}, false);
    show_command_report(screen, backup);
    if (!backup.ok) {
        if (read_file(master).state == FileRead::State::missing)
            return Next::to(report_nothing_to_repair);
        // Without the way back the records are not touched.
        throw Failure(std::string("Cannot copy ") + transactions_file + " to " +
                      old_transactions_file + ": " + backup.reason);
    }

    const FileRead before = read_file(master);
    if (!before.ok())
        throw Failure(std::string("Cannot read ") + transactions_file + ": " +
                      (before.reason.empty() ? reason_of(ENOENT) : before.reason));
    const CheckedRecords checked = check_records(before.bytes, screen);
    platform.show_now();
    // Stored whole, so no record of an earlier run's CORRECT.DAT comes back.
    replace_file(correct, checked.repaired);

    platform.set_keyboard_locks(false, false);
    const CommandReport put_back = copy_command({{correct, master}}, false);
    show_command_report(screen, put_back);
    if (!put_back.ok) {
        ctx.master = master_after(master, before.bytes, checked.repaired);
        throw Failure(std::string("Cannot copy ") + repaired_transactions_file + " to " +
                      transactions_file + ": " + put_back.reason);
    }
    ctx.master = Verifax::MasterState::repaired;

    screen.cls();
    ScreenOut out(screen);
    out.text("Records corrected ").number(static_cast<double>(checked.failed)).end_line();
    out.text("End of function").end_line();
    platform.show_now();
    return Next::chain(petalyx_program);
}

}  // namespace px
