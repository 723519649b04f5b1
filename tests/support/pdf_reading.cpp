/*
 * Runs poppler's tools through the shell and turns what they print into values a test can compare.
 * The text, position, page value and drawing functions each build a command for output_of and take
 * their answer from its result. A drawing stays in memory as PBM bytes, which dots_apart parses
 * through read_pbm; same_image sets its count against the caller's limit. Nothing is kept between
 * calls, so each question runs its tool anew.
 */
#include "support/pdf_reading.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace px {

std::string words_of(std::string_view text) {
    std::string out, line;
    auto end_line = [&](char end) {
        std::string words;
        // A blank is taken only after a word's character: "  A   B  " becomes "A B " here, and the
        // loop below drops the last blank.
        for (std::size_t i = 0; i < line.size(); ++i)
            if (line[i] != ' ' || (!words.empty() && words.back() != ' ')) words += line[i];
        while (!words.empty() && words.back() == ' ') words.pop_back();
        out += words;
        out += end;
        line.clear();
    };
    for (char c : text) {
        if (c == '\n' || c == '\f')
            end_line(c);
        else if (c != '\r')
            line += c;
    }
    // A last line without its own end gains a line feed.
    if (!line.empty()) end_line('\n');
    return out;
}

std::string output_of(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer;
    std::size_t n;
    // Appended by count, so the zero bytes of a page image survive.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

std::string pdf_text(const std::filesystem::path& pdf) {
    return words_of(output_of("pdftotext -layout -enc UTF-8 '" + pdf.string() + "' - 2>&1"));
}

double word_left(const std::filesystem::path& pdf, const std::string& word) {
    const std::string boxes = output_of("pdftotext -bbox '" + pdf.string() + "' - 2>&1");
    // The brackets demand a whole word: TOTAL is not found inside SUBTOTAL. The first match
    // counts.
    const auto at = boxes.find(">" + word + "</word>");
    if (at == std::string::npos) return -1;
    // Searching backwards from the word finds its own tag's xMin; the 6 below skips the
    // attribute's name, equals sign and quote.
    const auto x = boxes.rfind("xMin=\"", at);
    return std::stod(boxes.substr(x + 6));
}

std::string pdf_info(const std::filesystem::path& pdf, const std::string& key) {
    const std::string info = output_of("pdfinfo '" + pdf.string() + "' 2>&1");
    const auto at = info.find(key + ":");
    if (at == std::string::npos) return "";
    // For "Pages: 2" and a line feed at 8, this takes 8 - 0 - 5 - 1 = 2 characters from position
    // 6, and the blank goes next.
    std::string value = info.substr(at + key.size() + 1, info.find('\n', at) - at - key.size() - 1);
    return value.substr(value.find_first_not_of(' '));
}

std::set<std::string> files_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

bool pdf_tools_there() {
    return !output_of("command -v pdftotext && command -v pdfinfo").empty();
}

namespace {

// The bits are a view into the image passed to read_pbm, which must outlive them.
struct Pbm {
    long width = 0, height = 0;
    std::string_view bits;  // rows padded to whole bytes
};

// The header "P4 W H" and the bits after its one whitespace byte.
std::optional<Pbm> read_pbm(std::string_view image) {
    std::size_t at = 0;
    auto token = [&]() -> std::string {
        while (at < image.size()) {
            if (image[at] == '#') {
                while (at < image.size() && image[at] != '\n') ++at;
            } else if (image[at] == ' ' || image[at] == '\n' || image[at] == '\r' ||
                       image[at] == '\t') {
                ++at;
            } else {
                break;
            }
        }
        const std::size_t from = at;
        while (at < image.size() && image[at] > ' ') ++at;
        return std::string(image.substr(from, at - from));
    };
    if (token() != "P4") return std::nullopt;
    Pbm pbm;
    pbm.width = std::atol(token().c_str());
    pbm.height = std::atol(token().c_str());
    // Exactly one byte is stepped over, since the first bits may themselves look like a blank.
    ++at;
    // A width of 10 and a height of 3 take (10 + 7) / 8 * 3 = 6 bytes.
    const std::size_t size = static_cast<std::size_t>((pbm.width + 7) / 8 * pbm.height);
    // atol gives 0 for a text that is no number, so such a header is turned down here too.
    if (pbm.width <= 0 || pbm.height <= 0 || image.size() < at + size) return std::nullopt;
    pbm.bits = image.substr(at, size);
    return pbm;
}

}  // namespace

std::string page_image(const std::filesystem::path& pdf, int page, int dpi) {
    const std::string n = std::to_string(page);
    // Messages are dropped, so they cannot mix with the image bytes.
    return output_of("pdftoppm -mono -r " + std::to_string(dpi) + " -f " + n + " -l " + n +
                     " -singlefile '" + pdf.string() + "' 2>/dev/null");
}

long dots_apart(std::string_view a, std::string_view b) {
    const auto x = read_pbm(a), y = read_pbm(b);
    if (!x || !y || x->width != y->width || x->height != y->height) return -1;
    long apart = 0;
    // Each differing dot leaves one set bit after the XOR. Without the cast to unsigned char a
    // negative result would be sign-extended, and 0x80 would count as 25 dots, not 1.
    for (std::size_t i = 0; i < x->bits.size(); ++i)
        apart += std::popcount(
            static_cast<unsigned>(static_cast<unsigned char>(x->bits[i] ^ y->bits[i])));
    return apart;
}

::testing::AssertionResult same_image(const std::string& drawn, std::string_view fixture,
                                      long most_apart) {
    const std::filesystem::path path = std::string(PETALYX_FIXTURES) + "/" + std::string(fixture);
    const char* update = std::getenv("PX_UPDATE_GOLDEN");
    if (update && *update && std::string(update) != "0") {
        std::ofstream(path, std::ios::binary) << drawn;
        return ::testing::AssertionSuccess() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ::testing::AssertionFailure()
               << "no approved image " << path << " (PX_UPDATE_GOLDEN=1 writes it)";
    std::ostringstream approved;
    approved << in.rdbuf();
    const long apart = dots_apart(drawn, approved.str());
    // Tested before the limit, because -1 would otherwise pass as fewer dots than allowed.
    if (apart < 0)
        return ::testing::AssertionFailure()
               << "the drawn page is no image of the approved one's size (" << path << ")";
    if (apart > most_apart)
        return ::testing::AssertionFailure()
               << apart << " dots differ from " << path << " (at most " << most_apart << " may)";
    return ::testing::AssertionSuccess();
}

}  // namespace px
