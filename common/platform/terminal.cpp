// The real terminal: the screen model copied to ncursesw, keys decoded into
// the PC forms, the system clock, the printer of PETALYX.INI, print screen
// and chaining to the sibling programs. The platform's calls are here; the
// curses session is terminal_session.cpp, what the terminal shows
// terminal_output.cpp, the keys terminal_input.cpp (terminal_state.h holds
// what they share). What can be checked without a terminal lives in
// key_decoder.cpp, terminal_glyphs.cpp, terminal_window.cpp and
// colour_map.cpp.
#include "platform/terminal.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <thread>

#include "platform/chaining.h"
#include "platform/printer.h"
#include "platform/settings.h"
#include "platform/terminal_state.h"
#include "store/failure_log.h"
#include "store/files.h"
#include "text/clock_text.h"

// Last: curses defines macros (border, clear, ...) that clash with our names.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace px {

namespace {

// How long one key poll waits: short enough for a running clock, long
// enough that a waiting menu costs next to no CPU.
constexpr int poll_ms = 40;
// How often a wait that watches for something else (a folder lock) looks.
constexpr int watch_ms = 200;
constexpr double clock_ticks_per_second = 18.2;

// Descriptors a program leaves open would leak into the next one; marking
// them close-on-exec (instead of closing) keeps them usable if exec fails.
// Only what is meant for the next program (the folder lock) stays open.
void mark_descriptors_close_on_exec() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return;
    int own = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == own) continue;
        if (inherited_across_chaining(static_cast<int>(fd))) continue;
        int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    ::closedir(dir);
}

}  // namespace

void TerminalPlatform::Impl::print_screen() {
    std::string page;
    for (int r = 1; r <= Console::rows; ++r) {
        std::string line = owner.screen().text(r);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        page += line + "\r\n";
    }
    try {
        auto job = owner.open_print_job("PETALYX screen copy");
        job->write(page);
        job->finish();
    } catch (const std::exception& e) {
        log_failure(owner, e.what());
        ::beep();
    }
}

TerminalPlatform::TerminalPlatform(std::filesystem::path data_dir)
    : Platform(std::move(data_dir)), impl_(std::make_unique<Impl>(*this)) {
    impl_->open();
}

TerminalPlatform::~TerminalPlatform() {
    impl_->close();
}

std::string TerminalPlatform::read_key_now() {
    // A key the layer keeps (print screen, a refused character) must not
    // hide a real key typed behind it.
    for (;;) {
        auto k = impl_->take_key(0);
        if (!k) return "";
        if (!k->empty()) return *k;
    }
}

std::string TerminalPlatform::wait_key(const std::function<void()>& redraw) {
    for (;;) {
        if (redraw) redraw();
        impl_->render();
        auto k = impl_->take_key(poll_ms);
        if (k && !k->empty()) return *k;
    }
}

std::string TerminalPlatform::wait_key_until(const std::function<bool()>& done,
                                             const std::function<void()>& redraw) {
    for (;;) {
        if (done()) return "";
        if (redraw) redraw();
        impl_->render();
        auto k = impl_->take_key(watch_ms);
        if (k && !k->empty()) return *k;
    }
}

void TerminalPlatform::show_now() {
    impl_->render();
}

void TerminalPlatform::beep() {
    impl_->render();
    ::beep();
}

void TerminalPlatform::tone(int /*hz*/, double ticks) {
    // A terminal has no tone generator: the bell, held for the tone's length.
    impl_->render();
    ::beep();
    if (std::isfinite(ticks) && ticks > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(ticks / clock_ticks_per_second));
}

void TerminalPlatform::pause(int milliseconds) {
    // What the screen says is meant to be read during the pause.
    impl_->render();
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string TerminalPlatform::date_text() {
    return local_clock_text("%m-%d-%Y");
}
std::string TerminalPlatform::time_text() {
    return local_clock_text("%H:%M:%S");
}

namespace {

// Ctrl+C typed while a job waits for its spooler ends the program as it
// does anywhere else.
class InterruptiblePrintJob : public PrintJob {
public:
    InterruptiblePrintJob(std::unique_ptr<PrintJob> job, std::function<void()> interrupt)
        : job_(std::move(job)), interrupt_(std::move(interrupt)) {}
    void write(std::string_view cp437) override {
        try {
            job_->write(cp437);
        } catch (const PrintingInterrupted&) {
            interrupt_();
        }
    }
    void begin_document(std::string_view name) override { job_->begin_document(name); }
    bool makes_documents() const override { return job_->makes_documents(); }
    void mark_pages(std::string_view left, std::string_view centre) override {
        job_->mark_pages(left, centre);
    }
    std::string destination() const override { return job_->destination(); }
    void finish() override {
        try {
            job_->finish();
        } catch (const PrintingInterrupted&) {
            interrupt_();
        }
    }

private:
    std::unique_ptr<PrintJob> job_;
    std::function<void()> interrupt_;
};

}  // namespace

std::unique_ptr<PrintJob> TerminalPlatform::open_print_job(std::string_view title) {
    // The printer setting is read anew for every job, so a change takes
    // effect without restarting.
    impl_->render();
    const InstallSettings settings = load_install_settings(data_dir());
    SpoolerWait wait{std::chrono::seconds(settings.spooler_timeout_seconds),
                     [this] { return impl_->interrupt_typed(); },
                     [this](std::string_view what) { log_failure(*this, what); }};
    return std::make_unique<InterruptiblePrintJob>(
        open_printer_destination(settings, data_dir(), wait, title),
        [this] { impl_->interrupt(); });
}

void TerminalPlatform::chain(std::string_view program) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path target;
    if (!ec) target = find_sibling_program(program, self.parent_path());
    std::string not_found = "File not found: " + std::string(program);
    if (target.empty()) throw Failure(not_found);

    impl_->hand_over();
    mark_descriptors_close_on_exec();
    // The folder lock goes on with the next program.
    keep_inherited_open_across_exec(true);
    std::string path = target.string();
    char* argv[] = {path.data(), nullptr};
    ::execv(path.c_str(), argv);
    keep_inherited_open_across_exec(false);
    impl_->take_back();
    throw Failure(not_found);
}

}  // namespace px
