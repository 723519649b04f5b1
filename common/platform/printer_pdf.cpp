// A folder of PDF files: every document of a job (a statement, the run
// totals, a screen copy) becomes a file of its own, laid out from exactly
// the lines a printer gets: 80 columns in a monospace font with margins,
// a form feed starts a new page, and the text stays text that can be found
// and copied. cairo writes the PDF; the file goes in whole through the
// store's replacement, under a name that no earlier file has.
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/pdf_pages.h"
#include "platform/printer_jobs.h"
#include "store/files.h"
#include "text/clock_text.h"
#include "text/cp437.h"

namespace px {
namespace {

class PdfJob : public PrintJob {
public:
    PdfJob(std::filesystem::path folder, const PdfLook& look, std::string_view title)
        : folder_(std::move(folder)),
          paper_(look.paper),
          shown_folder_(look.shown_folder),
          title_(title) {
        // A logo that cannot be drawn is found before anything is printed.
        if (!look.logo.empty()) logo_ = read_logo(look.logo);
        // One folder level is made for the shop; a missing parent is a mistake.
        if (::mkdir(folder_.c_str(), 0755) != 0 && errno != EEXIST)
            throw Failure("Device unavailable: PDF folder " + folder_.string() + ": " +
                          reason_of(errno));
        struct stat st {};
        if (::stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw Failure("Device unavailable: PDF folder " + folder_.string() +
                          ": Not a directory");
        name_ = title_;
        name_ += '_';
        name_ += local_clock_text("%m-%d-%Y_%H%M%S");
    }
    // A document cut off by a failure is not written: its PDF would look whole.
    ~PdfJob() override = default;

    void write(std::string_view cp437) override {
        if (finished_) throw Failure("Device fault: printer job already ended");
        text_ += cp437;
    }
    void begin_document(std::string_view name) override {
        save_document();
        name_ = name;
        named_ = true;
    }
    void finish() override {
        if (finished_) return;
        finished_ = true;
        save_document();
    }
    bool makes_documents() const override { return true; }
    void mark_pages(std::string_view left, std::string_view centre) override {
        marks_ = PageMarks{std::string(left), std::string(centre), logo_};
    }
    std::string destination() const override {
        return "WRITTEN AS " + std::to_string(saved_) + (saved_ == 1 ? " PDF FILE" : " PDF FILES") +
               " IN " + shown_folder_;
    }

private:
    void save_document() {
        if (printer_text_has_ink(text_)) {
            const std::string pdf = pdf_of_printer_text(text_, paper_, cp437_to_utf8(name_),
                                                        marks_ ? &*marks_ : nullptr);
            // "NAME.pdf", or "NAME_2.pdf" and on when that is there already
            // (from an earlier run, or a second account of the same names).
            try {
                save_new_pdf(folder_, named_ ? document_file_stem(name_) : pdf_file_stem(name_),
                             pdf);
            } catch (const Failure& failure) {
                throw Failure(std::string("Device fault: ") + failure.what());
            }
            ++saved_;
        }
        text_.clear();
        marks_.reset();
    }

    std::filesystem::path folder_;
    Paper paper_;
    std::string shown_folder_;
    std::string logo_;  // PNG bytes, or none
    std::optional<PageMarks> marks_;
    int saved_ = 0;  // files written
    std::string title_;
    std::string name_;
    std::string text_;
    bool finished_ = false;
    bool named_ = false;  // a document of its own (a statement), not the job's title
};

}  // namespace

std::unique_ptr<PrintJob> open_pdf_job(const std::filesystem::path& folder, const PdfLook& look,
                                       std::string_view title) {
    return std::make_unique<PdfJob>(folder, look, title);
}

}  // namespace px
