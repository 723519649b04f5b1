#include "text/item_reader.h"

#include "text/failure.h"
#include "text/numbers.h"

namespace px {

namespace {
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_line_end(char c) {
    return c == '\r' || c == '\n';
}
}  // namespace

bool ItemReader::at_end() const {
    for (std::size_t i = pos_; i < bytes_.size(); ++i)
        if (!is_blank(bytes_[i]) && !is_line_end(bytes_[i])) return false;
    return true;
}

namespace {

[[noreturn]] void past_end() {
    throw Failure("Input past end of file");
}

// Consumes one line end (CR LF, LF or a lone CR) at `pos`, if there is one.
bool take_line_end(const std::string& bytes, std::size_t& pos) {
    if (pos >= bytes.size() || !is_line_end(bytes[pos])) return false;
    if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ++pos;
    ++pos;
    return true;
}

// After an item: blanks up to and including the next comma or line end.
void finish_item(const std::string& bytes, std::size_t& pos) {
    while (pos < bytes.size() && is_blank(bytes[pos])) ++pos;
    if (pos < bytes.size() && bytes[pos] == ',')
        ++pos;
    else
        take_line_end(bytes, pos);
}

}  // namespace

// An item starts after blanks; a line end is not a blank, so a line of
// blanks is an empty item and the items after it keep their places.
std::string ItemReader::read_text() {
    if (pos_ >= bytes_.size()) past_end();
    while (pos_ < bytes_.size() && is_blank(bytes_[pos_])) ++pos_;
    std::string item;
    if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
        const std::size_t close = bytes_.find('"', pos_ + 1);
        const std::size_t stop = close == std::string::npos ? bytes_.size() : close;
        item = bytes_.substr(pos_ + 1, stop - pos_ - 1);
        pos_ = close == std::string::npos ? bytes_.size() : close + 1;
    } else {
        std::size_t stop = pos_;
        while (stop < bytes_.size() && bytes_[stop] != ',' && !is_line_end(bytes_[stop])) ++stop;
        std::size_t end = stop;
        while (end > pos_ && is_blank(bytes_[end - 1])) --end;
        item = bytes_.substr(pos_, end - pos_);
        pos_ = stop;
    }
    finish_item(bytes_, pos_);
    return item;
}

double ItemReader::read_number() {
    if (pos_ >= bytes_.size()) past_end();
    while (pos_ < bytes_.size() && is_blank(bytes_[pos_])) ++pos_;
    std::size_t stop = pos_;
    while (stop < bytes_.size() && bytes_[stop] != ',' && !is_blank(bytes_[stop]) &&
           !is_line_end(bytes_[stop]))
        ++stop;
    const double value = text_to_number(std::string_view(bytes_).substr(pos_, stop - pos_));
    pos_ = stop;
    finish_item(bytes_, pos_);
    return value;
}

std::string ItemReader::read_line() {
    if (pos_ >= bytes_.size()) past_end();
    std::size_t stop = pos_;
    while (stop < bytes_.size() && !is_line_end(bytes_[stop])) ++stop;
    std::string line = bytes_.substr(pos_, stop - pos_);
    pos_ = stop;
    take_line_end(bytes_, pos_);
    return line;
}

}  // namespace px
