#include "support/fake_platform.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/printer.h"
#include "platform/settings.h"
#include "text/cp437.h"

namespace px {

FakePlatform::FakePlatform(std::filesystem::path data_dir) : Platform(std::move(data_dir)) {}

FakePlatform& FakePlatform::type(std::string_view keys) {
    for (char c : keys) keys_.push_back(std::string(1, c));
    return *this;
}

FakePlatform& FakePlatform::press(const std::string& k) {
    keys_.push_back(k);
    return *this;
}

FakePlatform& FakePlatform::type_ahead(const std::string& k) {
    ahead_.push_back(k);
    return *this;
}

std::string FakePlatform::read_key_now() {
    if (!ahead_.empty()) {
        auto k = ahead_.front();
        ahead_.pop_front();
        return k;
    }
    return "";
}

std::string FakePlatform::wait_key(const std::function<void()>& redraw) {
    ++waits;
    if (on_wait) on_wait(waits);
    return deliver_key(redraw);
}

std::string FakePlatform::deliver_key(const std::function<void()>& redraw) {
    if (redraw) redraw();
    if (!ahead_.empty()) return read_key_now();
    if (keys_.empty()) throw RunEnded{"script used up"};
    ++key_waits;
    auto k = keys_.front();
    keys_.pop_front();
    return k;
}

std::string FakePlatform::wait_key_until(const std::function<bool()>& done,
                                         const std::function<void()>& redraw) {
    ++waits;
    if (on_wait) on_wait(waits);
    if (done()) return "";
    return deliver_key(redraw);
}

namespace {
class FakePrintJob : public PrintJob {
public:
    explicit FakePrintJob(FakePlatform& p) : p_(p) {}
    void write(std::string_view cp437) override {
        std::string utf8 = cp437_to_utf8(cp437);
        if (p_.printer_fails_after) {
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
    chained.emplace_back(program);
    if (chaining_fails) throw Failure("File not found: " + std::string(program));
    throw RunEnded{"chained to " + std::string(program)};
}

std::string FakePlatform::dump() const {
    std::string out;
    for (int r = 1; r <= Console::rows; ++r) out += screen().utf8(r) + "\n";
    return out;
}

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "petalyx-test-XXXXXX").string();
    char* made = ::mkdtemp(templ.data());
    if (!made) std::abort();
    path_ = made;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(path_ / std::string(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(std::string_view name) const {
    std::ifstream in(path_ / std::string(name), std::ios::binary);
    if (!in) return "";
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string text_field(std::string_view text, std::size_t width) {
    std::string out(text);
    out.resize(width, ' ');
    return out;
}

}  // namespace px
