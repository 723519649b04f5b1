// The folder, paper and file of a PDF queue's job: see pdf_queue.h.
#include "pdfqueue/pdf_queue.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/pdf_pages.h"
#include "store/files.h"
#include "text/failure.h"

namespace px {
namespace {

// Turns a queue's device URI, option string and PPD text into a folder and a paper size, and a
// job's bytes into a PDF saved in that folder. The functions share no state: the folder and paper
// found first are handed by the caller to the later steps. Bad URIs and a linked folder end in a
// Failure, while an unknown paper name just leaves the choice made before it.
constexpr std::string_view scheme = "petalyx-pdf";

// Returns `otherwise` for a name it does not know, so calls can be chained from the weakest source
// to the strongest.
Paper paper_named(std::string_view name, Paper otherwise) {
    auto is = [&](std::string_view a) {
        if (name.size() != a.size()) return false;
        // Setting bit 0x20 folds ASCII letters to lower case, so "a4" matches "A4"; the size test
        // above keeps name[i] in range.
        for (std::size_t i = 0; i < a.size(); ++i)
            if ((name[i] | 0x20) != (a[i] | 0x20)) return false;
        return true;
    };
    if (is("A4") || is("iso_a4_210x297mm")) return Paper::a4;
    if (is("Letter") || is("na_letter_8.5x11in")) return Paper::letter;
    return otherwise;
}

}  // namespace

std::filesystem::path pdf_queue_folder(std::string_view device_uri) {
    const std::string uri(device_uri);
    auto refuse = [&](const std::string& why) -> std::filesystem::path {
        throw Failure("The device URI " + uri + " " + why + " (petalyx-pdf:/FOLDER)");
    };
    if (uri.compare(0, scheme.size() + 1, std::string(scheme) + ":") != 0)
        return refuse("is not a petalyx-pdf URI");
    // The scheme has 11 characters and the colon is at index 11, so index 12 must hold the slash;
    // the size test comes first because "petalyx-pdf:" ends there.
    if (uri.size() == scheme.size() + 1 || uri[scheme.size() + 1] != '/')
        return refuse("does not name a folder from the root");
    char got_scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    // Statuses below OK are errors; those above it are warnings, such as an unknown scheme, and
    // are let through.
    if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), got_scheme, sizeof got_scheme, user,
                        sizeof user, host, sizeof host, &port, resource,
                        sizeof resource) < HTTP_URI_STATUS_OK)
        return refuse("cannot be read");
    if (*host || *user) return refuse("names a host");
    const std::filesystem::path folder(resource);
    if (!folder.is_absolute()) return refuse("does not name a folder from the root");
    // Checked on the decoded path, so "%2e%2e" is caught too, and before lexically_normal, which
    // would fold "/srv/../etc" into "/etc" and hide the "..".
    for (const auto& part : folder)
        if (part == "..") return refuse("goes up a folder with \"..\"");
    return folder.lexically_normal();
}

Paper pdf_queue_paper(std::string_view options, std::string_view ppd_text) {
    Paper paper = Paper::letter;
    // The queue's default first; the job's own option overrides it.
    static constexpr std::string_view key = "*DefaultPageSize:";
    for (std::size_t at = 0; at < ppd_text.size();) {
        std::size_t end = ppd_text.find('\n', at);
        if (end == std::string_view::npos) end = ppd_text.size();
        std::string_view line = ppd_text.substr(at, end - at);
        // On a last line without a newline this goes one past the size, which ends the loop.
        at = end + 1;
        if (line.substr(0, key.size()) != key) continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        paper = paper_named(line, paper);
        break;
    }
    cups_option_t* parsed = nullptr;
    const std::string text(options);
    const int count = cupsParseOptions(text.c_str(), 0, &parsed);
    // PageSize is looked up last, so it wins over media when both name a known paper.
    for (const char* name : {"media", "PageSize"}) {
        if (const char* value = cupsGetOption(name, count, parsed)) {
            // "media" may list a size with a type and a tray: "A4,plain".
            std::string_view v(value);
            // Without a comma find gives npos and the whole value is taken. The view points into
            // the parsed options, so it must be used before they are freed.
            paper = paper_named(v.substr(0, v.find(',')), paper);
        }
    }
    cupsFreeOptions(count, parsed);
    return paper;
}

std::string pdf_of_queue_job(std::string_view job, Paper paper, std::string_view title) {
    if (job.substr(0, 5) == "%PDF-") return std::string(job);
    if (!printer_text_has_ink(job)) return "";
    std::string shown;
    for (char c : title) shown += (c >= 32 && c < 127) ? c : '?';
    return pdf_of_printer_text(job, paper, shown);
}

std::filesystem::path save_queue_pdf(const std::filesystem::path& folder, std::string_view title,
                                     std::string_view pdf) {
    // The scheduler's user follows no link to write: one put where the
    // folder should be would send the shop's statements anywhere lp writes.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        throw Failure("The PDF folder " + folder.string() +
                      " is a link; the queue writes only into a folder itself");
    return save_new_pdf(folder, pdf_file_stem(title), pdf, 0640);
}

std::string queue_file_title(std::string_view title, std::string_view user,
                             std::string_view job_id) {
    std::string name(title);
    name.append(" ").append(user).append(" ").append(job_id);
    return name;
}

}  // namespace px
