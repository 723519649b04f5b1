/*
 * Stands in for the printer and for chaining, keeping what a run prints or starts in the fake's
 * own fields for a test to look at. A print job writes straight into the fake that opened it, so
 * the output of several jobs runs together in one string and the fake must outlive its jobs.
 */
#include "support/fake_platform.h"

#include "platform/printer.h"
#include "platform/settings.h"
#include "text/cp437.h"

namespace px {

FakePlatform::FakePlatform(std::filesystem::path data_dir) : ScriptedScreen(std::move(data_dir)) {}

namespace {
class FakePrintJob : public PrintJob {
public:
    explicit FakePrintJob(FakePlatform& p) : p_(p) {}
    void write(std::string_view cp437) override {
        std::string utf8 = cp437_to_utf8(cp437);
        if (p_.printer_fails_after) {
            // The limit covers all jobs together, in UTF-8 bytes: with a limit of 10 and 8
            // printed, a write of 5 keeps 2 and throws.
            std::size_t room = *p_.printer_fails_after > p_.printed.size()
                                   ? *p_.printer_fails_after - p_.printed.size()
                                   : 0;
            if (utf8.size() > room) {
                p_.printed += utf8.substr(0, room);
                throw Failure("Device fault: printer not ready");
            }
        }
        p_.printed += utf8;
    }
    void begin_document(std::string_view name) override {
        p_.documents.push_back({p_.printed.size(), std::string(name)});
    }
    void finish() override {}
    std::string destination() const override { return p_.print_destination; }

private:
    FakePlatform& p_;
};
}  // namespace

std::unique_ptr<PrintJob> FakePlatform::open_print_job(std::string_view title) {
    if (printer_offline) throw Failure("Device unavailable: printer");
    ++print_jobs;
    print_titles.emplace_back(title);
    if (real_printer)
        return open_printer_destination(load_install_settings(data_dir()), data_dir(), {}, title);
    return std::make_unique<FakePrintJob>(*this);
}

void FakePlatform::chain(std::string_view program) {
    // Recorded before either throw, because run_program tells a chaining from a used-up script by
    // this list having grown.
    chained.emplace_back(program);
    if (chaining_fails) throw Failure("File not found: " + std::string(program));
    throw RunEnded{"chained to " + std::string(program)};
}

}  // namespace px
