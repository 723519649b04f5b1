// CSV of the data files: every field of every record, one row each, the
// columns taken from the record layouts.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "export/export.h"
#include "store/records.h"

namespace px::exporting {

std::optional<CsvDialect> csv_dialect_named(std::string_view name) {
    if (name == "rfc4180") return CsvDialect::rfc4180;
    if (name == "excel") return CsvDialect::excel;
    return std::nullopt;
}

namespace {

// What a column of a record field holds.
enum class ColumnKind { text, amount, date };

// The fields read as other than text, by their names in the layouts.
struct FieldKind {
    std::string_view name;
    ColumnKind kind;
};
constexpr FieldKind field_kinds[] = {
    {"charge", ColumnKind::amount},   {"tax", ColumnKind::amount},
    {"delivery", ColumnKind::amount}, {"payment", ColumnKind::amount},
    {"quantity", ColumnKind::amount}, {"balance", ColumnKind::amount},
    {"date", ColumnKind::date},
};

constexpr ColumnKind kind_of_field(std::string_view name) {
    for (const FieldKind& f : field_kinds)
        if (f.name == name) return f.kind;
    return ColumnKind::text;
}

struct Column {
    std::string_view name;
    Field field;
    ColumnKind kind;
};

template <class Record, std::size_t N>
constexpr std::array<Column, N> columns_of(const RecordLayout<Record, N>& layout) {
    std::array<Column, N> columns{};
    for (std::size_t i = 0; i < N; ++i)
        columns[i] = {layout.fields[i].name, Field{layout.offset(i), layout.fields[i].width},
                      kind_of_field(layout.fields[i].name)};
    return columns;
}
template <class Record>
constexpr auto columns = columns_of(Record::layout);

// Every kind named is a field of a layout: a field renamed there is not
// silently written as a text.
constexpr bool kinds_name_fields() {
    for (const FieldKind& f : field_kinds) {
        bool found = false;
        for (const Column& c : columns<AccountRecord>) found |= c.name == f.name;
        for (const Column& c : columns<TransactionRecord>) found |= c.name == f.name;
        if (!found) return false;
    }
    return true;
}
static_assert(kinds_name_fields());

// The column of the program's own after the record's fields.
template <class Record>
struct OwnColumn;
template <>
struct OwnColumn<AccountRecord> {
    static constexpr std::string_view name = "deleted";
    static std::string_view of(std::string_view record) {
        return is_deleted_account(record) ? "yes" : "no";
    }
};
template <>
struct OwnColumn<TransactionRecord> {
    static constexpr std::string_view name = "kind";
    static std::string_view of(std::string_view record) { return kind_name(kind_of(record)); }
};

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// A text a spreadsheet would run as a formula.
bool runs_as_formula(std::string_view utf8) {
    return !utf8.empty() && std::string_view("=+-@\t\r").find(utf8[0]) != std::string_view::npos;
}

// A text of digits that a spreadsheet would read as another number.
bool loses_as_number(std::string_view utf8) {
    if (utf8.size() < 2 ||
        !std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return utf8[0] == '0' || utf8.size() > 15;
}

// A row assembled on the stack, then appended whole: no allocation per
// record. Room for its widest columns: texts of 3-byte glyphs with every
// byte a quote, decimal numbers of 400 characters.
template <CsvDialect dialect>
class Row {
public:
    static constexpr std::size_t room = 16384;
    Row() = default;
    Row(const Row&) = delete;  // it points into itself
    Row& operator=(const Row&) = delete;
    void number(std::int64_t n) { p_ = put_number(p_, n); }
    // A stored text. Its display text holds no line end (control bytes
    // show as glyphs), so only a comma or a quote makes it quoted.
    void text(std::string_view cp437) {
        if (cp437.size() > 128) return shown(display_text(cp437));  // wider than any field
        char* const start = p_ + 1;
        char* const end = put_display_text(start, cp437);
        const std::string_view utf8(start, static_cast<std::size_t>(end - start));
        bool plain =
            !runs_as_formula(utf8) && !(dialect == CsvDialect::excel && loses_as_number(utf8));
        for (const char* c = start; plain && c < end; ++c) plain = *c != ',' && *c != '"';
        if (!plain) {
            char copy[3 * 128];
            std::copy(start, end, copy);
            return shown({copy, utf8.size()});
        }
        *p_ = ',';
        p_ = end;
    }
    // A text as it is shown: guarded, then quoted when it must be.
    void shown(std::string_view utf8) {
        *p_++ = ',';
        if (dialect == CsvDialect::excel && loses_as_number(utf8)) {
            p_ = put(p_, "\"=\"\"");
            p_ = put(p_, utf8);
            p_ = put(p_, "\"\"\"");
            return;
        }
        if (!runs_as_formula(utf8)) {
            p_ = put_csv_field(p_, utf8);
            return;
        }
        char guarded[3 * 128 + 1];
        if (utf8.size() >= sizeof guarded) {
            std::string long_one = "'";
            long_one += utf8;
            p_ = put_csv_field(p_, long_one);
            return;
        }
        guarded[0] = '\'';
        std::copy(utf8.begin(), utf8.end(), guarded + 1);
        p_ = put_csv_field(p_, {guarded, utf8.size() + 1});
    }
    // A column of this program's own words.
    void plain(std::string_view utf8) {
        *p_++ = ',';
        p_ = put_csv_field(p_, utf8);
    }
    // An amount column; its name joins the unreadable ones when the field
    // is not a number.
    void amount(std::string_view field, std::string_view name) {
        const Amount amount = read_amount(field);
        *p_++ = ',';
        p_ = put_decimal_text(p_, amount.value);
        if (!amount.ok()) unreadable(name);
    }
    // A date column: in the excel dialect, a date that can be read is
    // written YYYY-MM-DD, which every spreadsheet takes as a date.
    void date(std::string_view field) {
        char iso[10];
        const bool readable = put_journal_date(field, iso);
        if (!readable) unreadable("date");
        if (dialect == CsvDialect::excel && readable) return plain({iso, sizeof iso});
        text(field);
    }
    void unreadable(std::string_view name) {
        if (unreadable_size_ > 0) unreadable_[unreadable_size_++] = ' ';
        std::copy(name.begin(), name.end(), unreadable_ + unreadable_size_);
        unreadable_size_ += name.size();
    }
    bool any_unreadable() const { return unreadable_size_ > 0; }
    // The unreadable column and the row's end, and the row to the output.
    void end(std::string& out) {
        plain({unreadable_, unreadable_size_});
        *p_++ = '\r';
        *p_++ = '\n';
        out.append(bytes_, p_);
    }

private:
    static char* put(char* p, std::string_view text) {
        std::memcpy(p, text.data(), text.size());
        return p + text.size();
    }
    char bytes_[room];
    char* p_ = bytes_;
    char unreadable_[128];
    std::size_t unreadable_size_ = 0;
};

}  // namespace

namespace {

template <CsvDialect dialect>
std::string csv_text_in(std::string_view cp437) {
    std::string out;
    Row<dialect> row;
    row.text(cp437);
    row.end(out);
    // The row is ",FIELD,\r\n": the field alone.
    return out.substr(1, out.size() - 4);
}

}  // namespace

std::string csv_text(std::string_view cp437, CsvDialect dialect) {
    return dialect == CsvDialect::excel ? csv_text_in<CsvDialect::excel>(cp437)
                                        : csv_text_in<CsvDialect::rfc4180>(cp437);
}

template <class Record, CsvDialect dialect>
void CsvWriter<Record, dialect>::header() {
    if (dialect == CsvDialect::excel) *out_ += byte_order_mark;
    *out_ += "record";
    for (const Column& column : columns<Record>) {
        *out_ += ',';
        *out_ += column.name;
    }
    *out_ += ',';
    *out_ += OwnColumn<Record>::name;
    *out_ += ",unreadable\r\n";
}

template <class Record, CsvDialect dialect>
void CsvWriter<Record, dialect>::add(std::int64_t number, std::string_view record) {
    Row<dialect> row;
    row.number(number);
    if (add_fields(row, record)) marked_.push_back(number);
}

template <class Record, CsvDialect dialect>
void CsvWriter<Record, dialect>::add_unplaced(std::string_view record) {
    Row<dialect> row;
    add_fields(row, record);
}

template <class Record, CsvDialect dialect>
template <class R>
bool CsvWriter<Record, dialect>::add_fields(R& row, std::string_view record) {
    for (const Column& column : columns<Record>) {
        const std::string_view field = column.field.of(record);
        switch (column.kind) {
            case ColumnKind::text:
                row.text(field);
                break;
            case ColumnKind::amount:
                row.amount(field, column.name);
                break;
            case ColumnKind::date:
                row.date(field);
                break;
        }
    }
    row.plain(OwnColumn<Record>::of(record));
    const bool marked = row.any_unreadable();
    row.end(*out_);
    return marked;
}

template class CsvWriter<AccountRecord, CsvDialect::rfc4180>;
template class CsvWriter<AccountRecord, CsvDialect::excel>;
template class CsvWriter<TransactionRecord, CsvDialect::rfc4180>;
template class CsvWriter<TransactionRecord, CsvDialect::excel>;

}  // namespace px::exporting
