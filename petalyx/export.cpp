/*
 * Writes the records of MASTER.DAT or NAMES.DAT as a double-entry journal or as CSV. The command
 * reads its arguments, checks the folder and the target, and then scans the data file once,
 * handing each record to a writer that appends text to a buffer shared with the export loop. The
 * loop empties that buffer into the output in large pieces and commits the output only after the
 * last one. A field that cannot be read does not stop the export: the writer puts in a substitute
 * or the part it could read, and keeps the record number for a warning at the end.
 */
#include "petalyx/export.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "common/cp437.h"
#include "common/failure.h"
#include "common/files.h"
#include "common/platform.h"
#include "common/records.h"
#include "common/textio.h"

namespace px::exporting {

namespace {

using T = TransactionRecord;
using A = AccountRecord;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool starts_with(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// Cuts spaces only. A zero byte at the end stops it, so csv_text removes the zero bytes before it
// calls this.
std::string_view trim_trailing_blanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

void append_number(std::string& out, std::int64_t n) {
    // The longest 64-bit number takes 20 characters with its sign, so the conversion cannot run
    // out of room and its error code needs no look.
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
    out.append(buffer, end);
}

// A tilde and two capital hex digits: a colon, byte 3A, becomes ~3A. Names have their own tildes
// escaped as ~7E, so an escape cannot be mistaken for stored text.
void append_hex_escape(std::string& out, unsigned char byte) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += '~';
    out += hex[byte >> 4];
    out += hex[byte & 15];
}

// Gives -1 for a character that is no digit of the base, such as 9 in base 8 or the zero byte that
// marks the end of the field.
int digit_value(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    return v >= 0 && v < base ? v : -1;
}

// Walks a number field as text-to-number does (blanks skipped anywhere) and
// tells whether the whole field is one number, or blank.
bool is_whole_number(std::string_view field) {
    std::size_t i = 0;
    // Moves i past blanks but not past the character it returns; the caller steps over that one
    // itself. Digits with blanks between them therefore count as one number.
    auto peek = [&]() -> char {
        while (i < field.size() && is_blank(field[i])) ++i;
        return i < field.size() ? field[i] : '\0';
    };
    bool digits = false, complete = true;
    char c = peek();
    // &H starts a hex number, &O or a bare & an octal one. &H1F is whole; &19 stops at the 9,
    // which the check of the remaining characters then refuses.
    if (c == '&') {
        ++i;
        int base = 8;
        c = peek();
        if (c == 'H' || c == 'h') {
            base = 16;
            ++i;
        } else if (c == 'O' || c == 'o') {
            ++i;
        }
        while (digit_value(peek(), base) >= 0) ++i, digits = true;
        // A prefix without a digit after it is not a number.
        complete = digits;
    } else {
        bool sign = false, point = false;
        if (c == '+' || c == '-') ++i, sign = true;
        for (;;) {
            c = peek();
            if (c >= '0' && c <= '9') {
                digits = true;
            } else if (c == '.' && !point) {
                // A second point ends the loop instead, so 1.2.3 is left with .3 and fails the
                // check at the end.
                point = true;
            } else {
                break;
            }
            ++i;
        }
        if (!digits) {
            // A blank field passes, as nothing was entered. A lone sign or point does not.
            complete = !sign && !point;
        } else if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
            ++i;
            c = peek();
            if (c == '+' || c == '-') ++i;
            bool exponent_digits = false;
            while ((c = peek()) >= '0' && c <= '9') ++i, exponent_digits = true;
            // An exponent letter needs digits after it: 1E5 and 1D5 are whole, 1E and 1E+ are not.
            complete = exponent_digits;
        }
    }
    // Only blanks, or the zero bytes of an unfilled field, may follow.
    for (; i < field.size(); ++i)
        if (!is_blank(field[i]) && field[i] != '\0') return false;
    return complete;
}

// CP437 bytes in UTF-8 as the screen shows them: control bytes as their PC
// glyphs, a zero byte as a blank.
void append_shown(std::string& out, unsigned char byte) {
    // Byte 127 is left to the glyph table, since it is a control character in UTF-8 too.
    if (byte >= 32 && byte < 127)
        out += static_cast<char>(byte);
    else
        append_utf8(out, cp437_glyph(byte));
}

// Keeps different stored names apart in the account name. Blanks inside a last name become
// underscores, so the first plain blank in the finished name is the one between last and first
// name. An empty part is a lone tilde, which differs from an escape because no hex digits follow
// it.
void append_name_part(std::string& out, std::string_view stored, bool last_name) {
    const std::string_view name = trim_trailing_blanks(stored);
    if (name.empty()) {
        out += '~';
        return;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(name[i]);
        // Two blanks in a row end an account name in the journal format, so in a first name a
        // blank that leads or follows another blank is escaped: AL, two blanks and B give "AL
        // ~20B".
        if (b == ' ') {
            if (last_name)
                out += '_';
            else if (i == 0 || name[i - 1] == ' ')
                append_hex_escape(out, b);
            else
                out += ' ';
        } else if (b == 0 || b == ':' || b == ';' || b == '~' || b == 255 ||
                   (b == '_' && last_name)) {
            // A colon would open a sub-account and a semicolon can start a comment. Bytes 0 and
            // 255 would look like blanks, and an underscore in a last name would look like a
            // replaced blank.
            append_hex_escape(out, b);
        } else {
            append_shown(out, b);
        }
    }
}

// The month must be 1 to 12, as it indexes the table. By the century rule February has 28 days in
// 1900 and 29 in 2000.
int days_in_month(int month, int year) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

// ---------------------------------------------------------------------------
// Fields

Amount read_amount(std::string_view field) {
    // The value is kept whatever the status, so callers can still write it and mark the record.
    // The range is tested first, so a huge number is reported as out of range even if its text is
    // malformed too. Below 1e14 dollars the cents fit into 16 digits and well inside 64 bits.
    Amount a;
    a.value = text_to_number(field);
    if (!std::isfinite(a.value) || std::fabs(a.value) >= 1e14)
        a.status = Amount::Status::out_of_range;
    else if (!is_whole_number(field))
        a.status = Amount::Status::not_a_number;
    return a;
}

// Rounds on the decimal digits, half a cent away from zero, instead of multiplying by 100 in
// binary. For 0.125 the digits start 125 with exponent -1, so keep is 2, cents becomes 12, and the
// next digit, 5, raises it to 13. The sign is put back last, so -0.125 gives -13.
std::int64_t cents_of(const Amount& amount) {
    // An out-of-range amount counts as nothing, which also keeps infinity and not-a-number away
    // from the digit handling below.
    if (amount.status == Amount::Status::out_of_range || amount.value == 0) return 0;
    // 16 significant digits: d.ddddddddddddddde±x
    char text[40];
    auto end = std::to_chars(text, text + sizeof text, std::fabs(amount.value),
                             std::chars_format::scientific, 15)
                   .ptr;
    *end = '\0';
    char digits[16];
    digits[0] = text[0];
    // Skips the point at index 1, so that digits holds 16 digits in a row.
    std::memcpy(digits + 1, text + 2, 15);
    // One digit, the point and 15 digits fill indexes 0 to 16 and the e stands at 17, so the
    // signed exponent starts at 18. atoi depends on the zero byte set above, because to_chars does
    // not write one.
    const int exponent = std::atoi(text + 18);
    // Digits of the whole number of cents, the rest rounded away.
    const int keep = exponent + 3;
    // Below a tenth of a cent nothing can round up. With keep at 0 the first digit still decides:
    // 0.007 becomes one cent.
    if (keep < 0) return 0;
    std::int64_t cents = 0;
    for (int i = 0; i < keep && i < 16; ++i) cents = cents * 10 + (digits[i] - '0');
    for (int i = 16; i < keep; ++i) cents *= 10;
    if (keep < 16 && digits[keep] >= '5') ++cents;
    return amount.value < 0 ? -cents : cents;
}

// The minus sign follows the dollar sign: -1205 gives $-12.05.
std::string money_text(std::int64_t cents) {
    std::string out = "$";
    if (cents < 0) out += '-';
    // Negated as an unsigned number, because the lowest 64-bit value has no positive counterpart
    // and negating it signed would overflow.
    const std::uint64_t magnitude =
        cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    append_number(out, static_cast<std::int64_t>(magnitude / 100));
    out += '.';
    out += static_cast<char>('0' + magnitude % 100 / 10);
    out += static_cast<char>('0' + magnitude % 10);
    return out;
}

// Accepts MM-DD-YYYY or MM/DD/YYYY, zero-padded and with the same separator twice, and returns it
// as YYYY-MM-DD. 02/29/2024 gives 2024-02-29; 02/29/2023 gives none, because the day must exist in
// that year.
std::optional<std::string> journal_date(std::string_view field) {
    if (field.size() != 10) return std::nullopt;
    const char separator = field[2];
    if ((separator != '-' && separator != '/') || field[5] != separator) return std::nullopt;
    for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (field[i] < '0' || field[i] > '9') return std::nullopt;
    auto number = [&](std::size_t at, std::size_t width) {
        int v = 0;
        for (std::size_t i = at; i < at + width; ++i) v = v * 10 + (field[i] - '0');
        return v;
    };
    const int month = number(0, 2), day = number(3, 2), year = number(6, 4);
    // The month is tested before days_in_month is called, which would otherwise index outside its
    // table.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > days_in_month(month, year))
        return std::nullopt;
    std::string iso;
    iso.reserve(10);
    iso.append(field.substr(6, 4)).append("-").append(field.substr(0, 2)).append("-");
    iso.append(field.substr(3, 2));
    return iso;
}

// A last name VAN DYKE and a first name ANN give Assets:Receivable:VAN_DYKE ANN.
std::string receivable_account(std::string_view stored_last, std::string_view stored_first) {
    std::string out = "Assets:Receivable:";
    append_name_part(out, stored_last, true);
    out += ' ';
    append_name_part(out, stored_first, false);
    return out;
}

// Makes stored text fit on one journal line: a semicolon, which could begin a comment, becomes a
// comma, and control bytes, line ends among them, become visible glyphs. Trimming comes after the
// conversion, so zero bytes at the ends, shown as blanks, go as well. A field of blanks gives an
// empty text.
std::string journal_text(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (unsigned char b : cp437) {
        if (b == ';')
            out += ',';
        else
            append_shown(out, b);
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Zero bytes go first, since they can stand behind the padding blanks and would hide them from the
// trimming.
std::string csv_text(std::string_view cp437) {
    std::string kept;
    kept.reserve(cp437.size());
    for (char c : cp437)
        if (c != '\0') kept += c;
    return cp437_to_utf8(trim_trailing_blanks(kept));
}

// Quotes a field only when it holds a comma, a quote or a line end, and doubles the quotes inside:
// 6" POT is written as "6"" POT".
std::string csv_field(std::string_view utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(utf8);
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string decimal_text(double value) {
    if (!std::isfinite(value)) return {};
    if (value == 0) return "0";  // also -0
    char text[400];
    // Without a precision, to_chars writes the fewest digits that read back as the same value.
    // Fixed notation keeps exponents out of the column, and the buffer has room for the more than
    // 300 digits this can take.
    auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    return std::string(text, end);
}

// Goes by how the description starts, with upper and lower case distinct. In the journal only
// brought_forward changes a posting; the other kinds are told apart just in the CSV kind column.
Kind kind_of(std::string_view record) {
    const std::string_view description = T::description_field.of(record);
    if (starts_with(description, "PAY")) return Kind::payment;
    if (starts_with(description, "CLEARED")) return Kind::cleared;
    if (starts_with(description, "Bal. Brougt. Fwd.")) return Kind::brought_forward;
    // A clear-all leaves a blank description and no amounts; an order typed
    // without a description always has a charge.
    if (description.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos &&
        text_to_number(T::charge_field.of(record)) == 0 &&
        text_to_number(T::payment_field.of(record)) == 0)
        return Kind::cleared;
    return Kind::order;
}

std::string_view kind_name(Kind kind) {
    switch (kind) {
        case Kind::order:
            return "order";
        case Kind::payment:
            return "payment";
        case Kind::brought_forward:
            return "brought forward";
        case Kind::cleared:
            return "cleared";
    }
    return "order";
}

// ---------------------------------------------------------------------------
// Journal

namespace {

constexpr std::size_t amount_column = 48;  // accounts padded so amounts line up

struct FieldNote {
    const char* name;
    Field field;
};

}  // namespace

void JournalWriter::header() {
    out_ +=
        "; The shop's charge accounts, exported by PETALYX from MASTER.DAT: one entry per\n"
        "; transaction record, its record number in parentheses. Amounts in dollars.\n\n";
}

// Builds each customer's account name once and looks it up afterwards. The key is the two stored
// fields joined at their full width, so the border between last and first name stays in the same
// place and two customers cannot share a key.
const std::string& JournalWriter::account_of(std::string_view last, std::string_view first) {
    key_.assign(last).append(first);
    auto found = accounts_.find(std::string_view(key_));
    if (found != accounts_.end()) return found->second;
    return accounts_.emplace(key_, receivable_account(last, first)).first->second;
}

void JournalWriter::posting(std::string_view account, std::int64_t cents) {
    out_ += "    ";
    out_ += account;
    // At least two blanks must part the account from its amount, or the amount would be read as
    // part of the name. A 20-character account uses 24 columns and gets 24 blanks; one of 43
    // characters uses 47 and gets two, which pushes its amount out of line.
    const std::size_t used = 4 + account.size();
    out_.append(used + 2 < amount_column ? amount_column - used : 2, ' ');
    out_ += money_text(cents);
    out_ += '\n';
}

// Reads the date and the four amounts before it writes anything, because the notes on unreadable
// fields stand between the entry's first line and its postings. The entry is written in any case;
// a note only adds a comment line and marks the record.
void JournalWriter::add(std::int64_t number, std::string_view record) {
    const std::string_view first = T::first_name_field.of(record);
    const std::string_view last = T::last_name_field.of(record);
    const Kind kind = kind_of(record);

    std::vector<std::string> notes;
    auto note_start = [&] {
        std::string note = "record ";
        append_number(note, number);
        note += ": ";
        return note;
    };

    const std::string_view stored_date = T::date_field.of(record);
    std::optional<std::string> date = journal_date(stored_date);
    if (date) {
        // Kept from one record to the next, so records must be added in file order. The 1900-01-01
        // fallback is not kept, so it does not pass for a good date later.
        last_good_date_ = date;
    } else {
        std::string note =
            note_start() + "date \"" + journal_text(stored_date) + "\" cannot be read; ";
        if (last_good_date_) {
            note += "dated as the record before it";
            date = last_good_date_;
        } else {
            note += "no good date before it, dated 1900-01-01";
            date = "1900-01-01";
        }
        notes.push_back(std::move(note));
    }

    static const FieldNote amount_fields[] = {{"charge", T::charge_field},
                                              {"tax", T::tax_field},
                                              {"delivery", T::delivery_field},
                                              {"payment", T::payment_field}};
    std::int64_t cents[4];
    for (int i = 0; i < 4; ++i) {
        const std::string_view stored = amount_fields[i].field.of(record);
        const Amount amount = read_amount(stored);
        // An out-of-range field posts zero, a malformed one whatever text_to_number made of it.
        // The note states the amount taken, so the reader can compare it with the stored text.
        cents[i] = cents_of(amount);
        if (amount.ok()) continue;
        notes.push_back(note_start() + amount_fields[i].name + " \"" + journal_text(stored) +
                        (amount.status == Amount::Status::not_a_number ? "\" is not a number"
                                                                       : "\" is out of range") +
                        "; taken as " + money_text(cents[i]));
    }
    const auto [charge, tax, delivery, payment] = cents;
    // The number is added once, however many notes the record has.
    if (!notes.empty()) marked_.push_back(number);

    out_ += *date;
    out_ += " (";
    append_number(out_, number);
    out_ += ')';
    const std::string description = journal_text(T::description_field.of(record));
    if (!description.empty()) {
        out_ += ' ';
        out_ += description;
    }
    out_ += '\n';
    for (const std::string& note : notes) {
        out_ += "    ; ";
        out_ += note;
        out_ += '\n';
    }

    const std::string& receivable = account_of(last, first);
    bool posted = false;
    // Leaves out zero amounts, so a plain payment gives two lines instead of six.
    auto post = [&](std::string_view account, std::int64_t amount) {
        if (amount == 0) return;
        posting(account, amount);
        posted = true;
    };
    // The charge holds the tax and the delivery; the rest is the sale (or,
    // brought forward, the opening balance), so the entry balances exactly.
    post(receivable, charge);
    // With a charge of 21.00, a tax of 1.00 and a delivery of 5.00, the receivable gets 21.00,
    // sales -15.00, tax -1.00 and delivery -5.00, which add up to zero. Whole cents leave no
    // rounding difference.
    post(kind == Kind::brought_forward ? "Equity:Opening Balances" : "Income:Sales",
         -(charge - tax - delivery));
    post("Liabilities:Sales Tax", -tax);
    post("Income:Delivery", -delivery);
    // The payment balances by itself: what cash gains, the receivable loses. A record with both a
    // charge and a payment therefore still adds up to zero.
    post("Assets:Cash", payment);
    post(receivable, -payment);
    if (!posted) posting(receivable, 0);  // a cleared record: an entry of nothing
    out_ += '\n';
}

// ---------------------------------------------------------------------------
// CSV

namespace {

void csv_row_end(std::string& out) {
    out += "\r\n";
}

void csv_add(std::string& out, std::string_view utf8, bool first = false) {
    if (!first) out += ',';
    out += csv_field(utf8);
}

// An amount column; its name joins `unreadable` when the field is not a
// number.
void csv_amount(std::string& out, std::string_view field, const char* name,
                std::string& unreadable) {
    // The value is written even when the field is marked, so the row keeps its columns. A value
    // that is not finite leaves the cell empty.
    const Amount amount = read_amount(field);
    csv_add(out, decimal_text(amount.value));
    if (!amount.ok()) {
        if (!unreadable.empty()) unreadable += ' ';
        unreadable += name;
    }
}

// Opens a row: it is the one column written without a comma in front, so it has to come first.
void csv_number_column(std::string& out, std::int64_t number) {
    std::string text;
    append_number(text, number);
    csv_add(out, text, true);
}

}  // namespace

void AccountsCsvWriter::header() {
    out_ +=
        "record,last_name,first_name,street,city_state,zip,phone,flag,balance,deleted,"
        "unreadable\r\n";
}

// The columns must stay in the order of header(). The unreadable column comes last, because its
// text is complete only after the amounts are written.
void AccountsCsvWriter::add(std::int64_t number, std::string_view record) {
    std::string unreadable;
    csv_number_column(out_, number);
    csv_add(out_, csv_text(A::last_name_field.of(record)));
    csv_add(out_, csv_text(A::first_name_field.of(record)));
    csv_add(out_, csv_text(A::street_field.of(record)));
    csv_add(out_, csv_text(A::city_state_field.of(record)));
    csv_add(out_, csv_text(A::zip_field.of(record)));
    csv_add(out_, csv_text(A::phone_field.of(record)));
    csv_add(out_, csv_text(A::flag_field.of(record)));
    csv_amount(out_, A::balance_field.of(record), "balance", unreadable);
    // A record whose street starts with DELETE counts as deleted; it is still exported, with yes
    // in this column.
    csv_add(out_, starts_with(A::street_field.of(record), "DELETE") ? "yes" : "no");
    csv_add(out_, unreadable);
    csv_row_end(out_);
    if (!unreadable.empty()) marked_.push_back(number);
}

void TransactionsCsvWriter::header() {
    out_ +=
        "record,first_name,last_name,charge,tax,delivery,payment,quantity,description,status,"
        "date,balance,kind,unreadable\r\n";
}

// The first name comes before the last name here, the other way round from the accounts CSV.
// Unreadable fields are listed by column name with blanks between, such as "tax date".
void TransactionsCsvWriter::add(std::int64_t number, std::string_view record) {
    std::string unreadable;
    csv_number_column(out_, number);
    csv_add(out_, csv_text(T::first_name_field.of(record)));
    csv_add(out_, csv_text(T::last_name_field.of(record)));
    csv_amount(out_, T::charge_field.of(record), "charge", unreadable);
    csv_amount(out_, T::tax_field.of(record), "tax", unreadable);
    csv_amount(out_, T::delivery_field.of(record), "delivery", unreadable);
    csv_amount(out_, T::payment_field.of(record), "payment", unreadable);
    csv_amount(out_, T::quantity_field.of(record), "quantity", unreadable);
    csv_add(out_, csv_text(T::description_field.of(record)));
    csv_add(out_, csv_text(T::status_field.of(record)));
    const std::string_view date = T::date_field.of(record);
    csv_add(out_, csv_text(date));
    // The cell above keeps the date as stored; this check only decides whether it is marked.
    if (!journal_date(date)) {
        if (!unreadable.empty()) unreadable += ' ';
        unreadable += "date";
    }
    csv_amount(out_, T::balance_field.of(record), "balance", unreadable);
    csv_add(out_, kind_name(kind_of(record)));
    csv_add(out_, unreadable);
    csv_row_end(out_);
    if (!unreadable.empty()) marked_.push_back(number);
}

// ---------------------------------------------------------------------------
// Arguments

std::string usage_text() {
    return "Usage: petalyx --export FORMAT [--data DIR] [--output FILE]\n"
           "\n"
           "Writes the shop's books and ends. NAMES.DAT and MASTER.DAT are only read.\n"
           "\n"
           "Formats:\n"
           "  ledger            a journal that ledger and hledger read: one entry per\n"
           "                    transaction of MASTER.DAT, receivables per customer\n"
           "  csv-accounts      NAMES.DAT as CSV, one row per account record\n"
           "  csv-transactions  MASTER.DAT as CSV, one row per transaction record\n"
           "\n"
           "Options:\n"
           "  --data DIR        the data folder (default: the current folder)\n"
           "  --output FILE     write FILE, replaced whole, instead of standard output\n"
           "  --help            show this help\n"
           "\n"
           "Example: petalyx --export ledger --output shop.journal\n"
           "         hledger -f shop.journal bal Assets:Receivable\n";
}

// Takes the arguments after --export, in any order, and stops at the first error. --help ends the
// reading at once, so mistakes behind it are not reported, while one in front of it is.
Command parse_arguments(const std::vector<std::string>& args) {
    Command command;
    auto fail = [&](std::string why) {
        command.kind = Command::Kind::usage_error;
        command.error = std::move(why);
        return command;
    };
    std::optional<Format> format;
    bool have_data = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            command.kind = Command::Kind::help;
            return command;
        }
        // Takes both --data DIR and --data=DIR. A longer word such as --database also passes this
        // test, but the character after the name is then not an equals sign, so it is refused as
        // unknown.
        if (starts_with(arg, "--data") || starts_with(arg, "--output")) {
            const bool data = starts_with(arg, "--data");
            const std::string_view name = data ? "--data" : "--output";
            std::string value;
            if (arg.size() == name.size()) {
                if (i + 1 >= args.size()) return fail(std::string(name) + " needs a value");
                // Steps over the value, so that the loop does not read it as a format. The next
                // argument is taken as it is, even if it starts with a dash.
                value = args[++i];
            } else if (arg[name.size()] == '=') {
                value = arg.substr(name.size() + 1);
            } else {
                return fail("unknown option " + arg);
            }
            // Catches --data= as well as an empty argument after the option.
            if (value.empty()) return fail(std::string(name) + " needs a value");
            if (data) {
                // A flag is needed because data_dir does not show whether it was set; output is an
                // optional and shows it itself.
                if (have_data) return fail("--data given twice");
                have_data = true;
                command.options.data_dir = value;
            } else {
                if (command.options.output) return fail("--output given twice");
                command.options.output = std::filesystem::path(value);
            }
            continue;
        }
        if (starts_with(arg, "-")) return fail("unknown option " + arg);
        if (format) return fail("more than one format: " + arg);
        if (arg == "ledger")
            format = Format::ledger;
        else if (arg == "csv-accounts")
            format = Format::csv_accounts;
        else if (arg == "csv-transactions")
            format = Format::csv_transactions;
        else
            return fail("unknown format " + arg);
    }
    if (!format) return fail("no format given");
    // Set only now, when a format is known and no argument was refused.
    command.kind = Command::Kind::run;
    command.options.format = *format;
    return command;
}

// ---------------------------------------------------------------------------
// Running the export

namespace {

// Where the export goes: standard output, or a file replaced whole. Until
// commit() nothing of the target changes; a failed export leaves no
// temporary file.
class ExportOutput {
public:
    explicit ExportOutput(const std::optional<std::filesystem::path>& file) {
        if (file) file_.emplace(*file);
    }

    void write(std::string_view bytes) {
        if (file_) return file_->write(bytes);
        // Standard output receives each piece at once, so an export that fails midway has already
        // sent its first part; only a file is held back until commit.
        if (int err = fileop::write_all(STDOUT_FILENO, bytes, "standard output"))
            throw Failure("Cannot write standard output: " + reason_of(err));
    }

    void commit() {
        if (file_) file_->commit();
    }

private:
    std::optional<FileReplacement> file_;
};

// The shop's own files, which an export must never write over.
bool names_a_shop_file(const std::filesystem::path& output, const std::filesystem::path& data_dir) {
    static const char* const names[] = {"NAMES.DAT",   "MASTER.DAT",  "CONFIG.DAT",  "INVDATE.DAT",
                                        "PRTNDX.DAT",  "NAMES2.DAT",  "CORRECT.DAT", "MASTER.OLD",
                                        "PETALYX.INI", "PETALYX.LCK", "PETALYX.LOG", "PRINTER.TXT"};
    // A bare file name has no parent path; the dot lets it be compared with the data folder.
    std::filesystem::path folder = output.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    // Compares the folders themselves and not their spelling, so a relative path or a linked
    // folder is recognised too. If either cannot be looked up, the answer is no.
    if (!std::filesystem::equivalent(folder, data_dir, ec)) return false;
    std::string name = output.filename().string();
    // Compared in capitals, so names.dat is refused like NAMES.DAT, also where the file system
    // tells the two apart.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* shop_name : names)
        if (name == shop_name) return true;
    return false;
}

// An output that is a link is replaced at the file it points to, so the
// link's target must not be a shop file either.
bool is_shop_file(const std::filesystem::path& output, const std::filesystem::path& data_dir) {
    if (names_a_shop_file(output, data_dir)) return true;
    std::error_code ec;
    if (!std::filesystem::is_symlink(output, ec)) return false;
    // The weak form also resolves a link whose target does not exist yet, so a link to a shop file
    // still to be created is caught.
    const auto target = std::filesystem::weakly_canonical(output, ec);
    return !ec && names_a_shop_file(target, data_dir);
}

// The scan shared by the three formats. A Writer is built on the buffer and offers header, add and
// marked; what names the unreadable fields in the warning.
template <class Writer>
void export_file(const Options& options, std::string_view data_file, std::size_t record_size,
                 const char* what) {
    // A missing data file is exported as an empty one and stays missing.
    const RecordFile input =
        RecordFile::open_existing(find_data_file(options.data_dir, data_file), record_size);
    const std::string name = input.path().filename().string();
    // Made after the data file is opened, so an exception from opening it comes before the output
    // is touched.
    ExportOutput output(options.output);
    std::string buffer;
    buffer.reserve(2 << 20);
    Writer writer(buffer);
    writer.header();
    std::size_t partial = 0;
    if (input.is_open()) {
        partial = input.trailing_bytes();
        input.scan([&](std::int64_t number, std::string_view record) {
            writer.add(number, record);
            // Written out at 1 MB with 2 MB reserved, so the buffer grows only if a single record
            // needs more than the other half. The writer appends to this same string, so it must
            // be cleared and not replaced.
            if (buffer.size() >= (1 << 20)) {
                output.write(buffer);
                buffer.clear();
            }
        });
    }
    // Writes what the last full piece left over; with a missing or empty data file that is the
    // header alone.
    output.write(buffer);
    output.commit();

    // Warnings come after the commit and go to standard error, so they do not mix with an export
    // on standard output. They do not change the exit status.
    const Marked& marked = writer.marked();
    if (!marked.empty()) {
        std::string list;
        // Lists at most 20 record numbers; with 21 or more the list ends in dots, while the count
        // in the message stays the full one.
        for (std::size_t i = 0; i < marked.size() && i < 20; ++i)
            list += (i ? ", " : "") + std::to_string(marked[i]);
        if (marked.size() > 20) list += ", ...";
        std::fprintf(stderr,
                     "petalyx --export: warning: %zu record%s of %s with %s that cannot be read, "
                     "exported and marked: %s\n",
                     marked.size(), marked.size() == 1 ? "" : "s", name.c_str(), what,
                     list.c_str());
    }
    if (partial > 0)
        std::fprintf(stderr,
                     "petalyx --export: warning: %s ends in %zu bytes that are not a whole "
                     "record; they are not exported\n",
                     name.c_str(), partial);
}

}  // namespace

}  // namespace px::exporting

namespace px {

int run_export_command(int argc, char** argv) {
    using namespace exporting;
    // Skips the program name and --export. With nothing after them the list is empty, and the
    // parser answers that no format was given.
    const std::vector<std::string> args(argv + (argc > 2 ? 2 : argc), argv + argc);
    const Command command = parse_arguments(args);
    if (command.kind == Command::Kind::help) {
        std::fputs(usage_text().c_str(), stdout);
        // The flush brings out a write error that buffering would hide until the program ends.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (command.kind == Command::Kind::usage_error) {
        std::fprintf(stderr, "petalyx --export: %s\n\n%s", command.error.c_str(),
                     usage_text().c_str());
        return 2;
    }
    const Options& options = command.options;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be looked up gives false here instead of
    // an exception outside the try block.
    if (!std::filesystem::is_directory(options.data_dir, ec)) {
        std::fprintf(stderr, "petalyx --export: no data folder %s\n",
                     options.data_dir.string().c_str());
        return 1;
    }
    // Checked before export_file creates its output. The status is 2, as for a usage error, while
    // a missing folder or a failed export gives 1.
    if (options.output && is_shop_file(*options.output, options.data_dir)) {
        std::fprintf(stderr, "petalyx --export: %s is one of the shop's files; choose another\n",
                     options.output->string().c_str());
        return 2;
    }
    // The folder lock (PETALYX.LCK) belongs here, before any data file is
    // read, so that no program of the shop writes while the export reads.
    try {
        switch (options.format) {
            case Format::ledger:
                export_file<JournalWriter>(options, "MASTER.DAT", TransactionRecord::size,
                                           "a date or an amount");
                break;
            case Format::csv_accounts:
                export_file<AccountsCsvWriter>(options, "NAMES.DAT", AccountRecord::size,
                                               "a balance");
                break;
            case Format::csv_transactions:
                export_file<TransactionsCsvWriter>(options, "MASTER.DAT", TransactionRecord::size,
                                                   "a number or a date");
                break;
        }
    } catch (const std::exception& e) {
        // Failures in reading and in writing both end here. By then the output object is gone, and
        // as commit was not reached, a target file keeps its former content.
        std::fprintf(stderr, "petalyx --export: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace px
