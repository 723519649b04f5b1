/*
 * Checks the fixed-width account and transaction records, the matching of names and the files that
 * hold the records, comparing results with exact bytes. Small helpers build blank-padded images
 * and files of numbered records, so a test can tell from the bytes which record it got. The layout
 * tests walk each record's table and hold the encoder, the decoder, the named fields and the
 * builder to it. The file tests work in temporary folders of their own, and several close the file
 * and then compare what is left on disk. The full-disk case runs its write in a child process,
 * because the size limit it sets must not reach the other tests.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "store/records.h"
#include "support/records_builder.h"
#include "support/temp_dir.h"
#include "text/failure.h"
#include "text/numbers.h"

namespace px {
namespace {

std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}

// The text must not be longer than the width: the subtraction is unsigned, so it would wrap to a
// huge count and the string constructor would throw. pad("JOHN", 18) adds 14 blanks.
std::string pad(std::string_view text, std::size_t width) {
    return std::string(text) + blanks(width - text.size());
}

// A transaction image whose every byte says which record it is.
std::string numbered_image(std::int64_t number) {
    // Record 1 is "REC1" and 128 blanks, so records 1 and 12 already differ at the fifth byte.
    return pad("REC" + std::to_string(number), TransactionRecord::size);
}

// Records are numbered from 1, as in the record files. The extra bytes stand for a torn last
// record and are '#', which occurs in no numbered image, so a tail taken for a record shows up at
// once.
std::string numbered_file(int records, std::size_t extra_bytes) {
    std::string bytes;
    for (int i = 1; i <= records; ++i) bytes += numbered_image(i);
    bytes += std::string(extra_bytes, '#');
    return bytes;
}

// ---------------------------------------------------------------------------
// Record images

TEST(RecordImage, TransactionEncodesEveryFieldAtItsOffset) {
    TransactionRecord t;
    t.first_name = "JOHN";
    t.last_name = "SMITH";
    // The value is the single-precision number nearest 22.05 written out as a double. Its text
    // starts with a blank where a minus sign would stand, and the ten places of the field keep "
    // 22.050000".
    t.charge = number_text(22.050000047683716);  // longer than the field: cut on the right
    t.tax = "      1.05";                        // a writer that right-justifies
    t.delivery = " 2";
    t.payment = "0";
    t.quantity = "2";
    t.description = "ROSES DOZEN RED";
    t.status = "X";
    t.date = "03-15-1994";
    t.balance = number_text(22.050000047683716);

    // The four amounts between the last name and the quantity are 10 wide, as are the date and the
    // balance: 18 + 18 + 40 + 5 + 30 + 1 + 10 + 10 = 132.
    const std::string expected = std::string("JOHN              ")   // first name, 18
                                 + "SMITH             "              // last name, 18
                                 + " 22.050000"                      // charge
                                 + "      1.05"                      // tax
                                 + " 2        "                      // delivery
                                 + "0         "                      // payment
                                 + "2    "                           // quantity, 5
                                 + "ROSES DOZEN RED               "  // description, 30
                                 + "X"                               // status
                                 + "03-15-1994"                      // date
                                 + " 22.050000";                     // balance
    // Checks the literal itself first, so a miscounted blank above stops the test here and does
    // not pass for an encoder error.
    ASSERT_EQ(expected.size(), 132u);
    EXPECT_EQ(t.encode(), expected);
    // Cutting the text must not cost the amount: what is left still reads back as the same
    // single-precision value, within the few units in the last place that EXPECT_FLOAT_EQ allows.
    EXPECT_FLOAT_EQ(static_cast<float>(text_to_number(TransactionRecord::decode(expected).charge)),
                    22.05f);
}

TEST(RecordImage, AccountEncodesEveryFieldAtItsOffset) {
    AccountRecord a;
    a.last_name = "SMITH";
    a.first_name = "JOHN";
    a.street = "1234 LONG MEADOW ROAD APT 5B NORTH";  // 34 characters, cut to 30
    a.city_state = "SPRINGFIELD IL";
    a.zip = "62704";
    a.phone = "217 555 0123";
    a.flag = "";  // an empty answer stores a blank
    a.balance = "-12.5";

    // An account puts the last name first, a transaction the first name. The widths add up to 18 +
    // 18 + 30 + 30 + 10 + 12 + 1 + 10 = 129.
    const std::string expected = std::string("SMITH             ")   // last name, 18
                                 + "JOHN              "              // first name, 18
                                 + "1234 LONG MEADOW ROAD APT 5B N"  // street, 30
                                 + "SPRINGFIELD IL                "  // city and state, 30
                                 + "62704     "                      // zip, 10
                                 + "217 555 0123"                    // phone, 12
                                 + " "                               // flag
                                 + "-12.5     ";                     // balance
    ASSERT_EQ(expected.size(), 129u);
    EXPECT_EQ(a.encode(), expected);
}

// Decoding trims nothing. The padding has to stay in the members because encoding the decoded
// record must give back the same bytes.
TEST(RecordImage, DecodeKeepsEveryFieldAtFullWidth) {
    const std::string image = account_record(
        {"SMITH", "JOHN", "12 ELM ST", "SALEM OR", "97301", "503 555 0199", "X", " 40.5"});
    ASSERT_EQ(image.size(), AccountRecord::size);
    AccountRecord a = AccountRecord::decode(image);
    EXPECT_EQ(a.last_name, "SMITH" + blanks(13));
    EXPECT_EQ(a.first_name, "JOHN" + blanks(14));
    EXPECT_EQ(a.street, pad("12 ELM ST", 30));
    EXPECT_EQ(a.city_state, pad("SALEM OR", 30));
    EXPECT_EQ(a.zip, pad("97301", 10));
    EXPECT_EQ(a.phone, "503 555 0199");
    EXPECT_EQ(a.flag, "X");
    EXPECT_EQ(a.balance, " 40.5     ");
    EXPECT_EQ(a.encode(), image);
}

TEST(RecordImage, BalanceForwardZeroBytesSurviveAndReadAsZero) {
    // Built from a count and a character, since a literal would end at its first zero byte.
    const std::string zeros(10, '\0');
    const std::string image =
        transaction_record({"MARY", "JONES", " 81.25", zeros, zeros, "0", "0", "Bal. Brougt. Fwd.",
                            std::string(1, '\0'), "12-31-1993", " 81.25"});
    ASSERT_EQ(image.size(), TransactionRecord::size);

    TransactionRecord t = TransactionRecord::decode(image);
    EXPECT_EQ(t.tax, zeros);
    EXPECT_EQ(t.delivery, zeros);
    EXPECT_EQ(t.status, std::string(1, '\0'));
    // Ten zero bytes hold no digits and must read as 0, not as a failure, while the decoded member
    // still holds the raw bytes for writing back.
    EXPECT_EQ(text_to_number(t.tax), 0.0);
    EXPECT_EQ(text_to_number(t.delivery), 0.0);
    EXPECT_EQ(text_to_number(t.charge), 81.25);
    // Zero bytes must not turn into blanks on the way through: a record that is read and rewritten
    // unchanged stays the same byte for byte.
    EXPECT_EQ(t.encode(), image);
}

// ---------------------------------------------------------------------------
// Layout tables: the encoder, the decoder, the named fields and the test
// record builder all take their widths from the one table of each record,
// so a field whose width changes there moves everywhere at once.

// Field i of a record built by the test builder from texts that are each
// longer than any field ("0AAAA...", "1BBBB...") and say which field they
// are: the builder, the encoder and the decoder put the same bytes at the
// table's offset, cut to the table's width.
template <class Record, std::size_t N, class Build>
void expect_fields_follow_the_table(const RecordLayout<Record, N>& layout, Build build) {
    // Each text has 41 characters, more than the widest field of 30. In a field one byte wide only
    // the digit survives, such as "6" for the account flag. Field 10 starts with '0' like field 0,
    // but its letter is K and not A.
    std::array<std::string, N> texts;
    for (std::size_t i = 0; i < N; ++i)
        texts[i] = std::to_string(i % 10) + std::string(40, static_cast<char>('A' + i));
    const std::string built = build(texts);
    ASSERT_EQ(built.size(), layout.size());

    Record from_texts;
    // The table holds pointers to members, so the same loop fills either record type without
    // naming its fields.
    for (std::size_t i = 0; i < N; ++i) from_texts.*layout.fields[i].member = texts[i];
    EXPECT_EQ(from_texts.encode(), built) << "the encoder and the builder differ";

    const Record decoded = Record::decode(built);
    // Summed here from the widths and not taken from the table's own lookup, so the two can be
    // compared below. For an account it runs 0, 18, 36, 66 and so on.
    std::size_t offset = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const auto& f = layout.fields[i];
        const std::string cut = texts[i].substr(0, f.width);
        EXPECT_EQ(built.substr(offset, f.width), cut) << f.name;
        EXPECT_EQ(decoded.*f.member, cut) << f.name;
        // Looking a field up by its member must give the position reached by adding the widths
        // before it, and cutting the raw image there must give the decoded text.
        const Field named = layout.field(f.member);
        EXPECT_EQ(named.offset, offset) << f.name;
        EXPECT_EQ(named.of(built), cut) << f.name;
        offset += f.width;
    }
    // The widths must fill the record exactly, leaving no bytes after the last field.
    EXPECT_EQ(offset, layout.size());
}

TEST(RecordLayout, EncoderDecoderAndBuilderTakeTheTablesWidths) {
    // The builder takes a braced list, so the array is spelled out element by element, in the
    // order of the table. A field added to the table needs another element here.
    expect_fields_follow_the_table(AccountRecord::layout, [](const auto& t) {
        return account_record({t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]});
    });
    expect_fields_follow_the_table(TransactionRecord::layout, [](const auto& t) {
        return transaction_record(
            {t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10]});
    });
}

// Every named field is the table's field of its own member.
TEST(RecordLayout, NamedFieldsAreTheirMembersFields) {
    using A = AccountRecord;
    using T = TransactionRecord;
    // Pairs each named constant with the table's answer for the member of the same name. A
    // constant tied to the wrong member shows as a different offset even where the widths agree,
    // as with the two 18-byte names.
    const std::pair<Field, Field> account_fields[] = {
        {A::last_name_field, A::layout.field(&A::last_name)},
        {A::first_name_field, A::layout.field(&A::first_name)},
        {A::street_field, A::layout.field(&A::street)},
        {A::city_state_field, A::layout.field(&A::city_state)},
        {A::zip_field, A::layout.field(&A::zip)},
        {A::phone_field, A::layout.field(&A::phone)},
        {A::flag_field, A::layout.field(&A::flag)},
        {A::balance_field, A::layout.field(&A::balance)},
    };
    const std::pair<Field, Field> transaction_fields[] = {
        {T::first_name_field, T::layout.field(&T::first_name)},
        {T::last_name_field, T::layout.field(&T::last_name)},
        {T::charge_field, T::layout.field(&T::charge)},
        {T::tax_field, T::layout.field(&T::tax)},
        {T::delivery_field, T::layout.field(&T::delivery)},
        {T::payment_field, T::layout.field(&T::payment)},
        {T::quantity_field, T::layout.field(&T::quantity)},
        {T::description_field, T::layout.field(&T::description)},
        {T::status_field, T::layout.field(&T::status)},
        {T::date_field, T::layout.field(&T::date)},
        {T::balance_field, T::layout.field(&T::balance)},
    };
    int i = 0;
    for (const auto& [named, table] : account_fields) {
        EXPECT_EQ(named.offset, table.offset) << "account field " << i;
        EXPECT_EQ(named.width, table.width) << "account field " << i++;
    }
    i = 0;
    for (const auto& [named, table] : transaction_fields) {
        EXPECT_EQ(named.offset, table.offset) << "transaction field " << i;
        EXPECT_EQ(named.width, table.width) << "transaction field " << i++;
    }
    // The size constants, which callers pass when they open record files, must equal the sum of
    // the table's widths.
    EXPECT_EQ(A::size, A::layout.size());
    EXPECT_EQ(T::size, T::layout.size());
}

TEST(RecordImage, DecodeOfWrongSizeIsFailure) {
    // An empty image and one a byte off on either side of 129: a decoder that took a short or long
    // image would shift fields or lose bytes.
    for (std::size_t size : {std::size_t{0}, std::size_t{128}, std::size_t{130}}) {
        EXPECT_THROW(AccountRecord::decode(std::string(size, ' ')), Failure) << size;
    }
    for (std::size_t size : {std::size_t{0}, std::size_t{131}, std::size_t{133}}) {
        EXPECT_THROW(TransactionRecord::decode(std::string(size, ' ')), Failure) << size;
    }
}

// ---------------------------------------------------------------------------
// Name matching

TEST(NamesMatch, PrefixRuleExactCaseNoTrimming) {
    struct Case {
        const char* stored_last;
        const char* stored_first;
        const char* typed_last;
        const char* typed_first;
        bool match;
    };
    // A typed name matches when it is a prefix of the stored field, blanks included. "SMITH " fits
    // SMITH because the sixth byte of the field is a blank, while " SMITH" differs at the first
    // byte. An empty name is a prefix of everything, and a name of 19 letters cannot be a prefix
    // of an 18-byte field.
    const Case cases[] = {
        {"SMITH", "JOHN", "SMI", "JO", true},
        {"SMITHERS", "JOAN", "SMI", "JO", true},
        {"SMITHSON", "JOHNNY", "SMITH", "JOHN", true},
        {"SMITH", "JOHN", "SMITHSON", "JOHNNY", false},
        {"SMITH", "JOHN", "SMITH", "JOHN", true},
        {"SMITH", "*JOHN", "SMITH", "JOHN", false},  // a deleted account
        {"SMITH", "*JOHN", "SMITH", "*JOHN", true},
        {"SMITH", "JOHN", "smith", "JOHN", false},
        {"SMITH", "JOHN", "SMITH ", "JOHN", true},  // the blank of the field matches
        {"SMITH", "JOHN", " SMITH", "JOHN", false},
        {"SMITH", "JOHN", "SMITH", "JOHN X", false},
        {"SMITH", "JOHN", "", "", true},
        {"SMITH", "JOHN", "", "JO", true},
        {"SMITH", "JOHN", "JONES", "", false},
        {"ABCDEFGHIJKLMNOPQR", "JOHN", "ABCDEFGHIJKLMNOPQR", "JOHN", true},
        {"ABCDEFGHIJKLMNOPQR", "JOHN", "ABCDEFGHIJKLMNOPQRS", "JOHN", false},
        {"SMITH", "ABCDEFGHIJKLMNOPQR", "SMITH", "ABCDEFGHIJKLMNOPQRS", false},
    };
    for (const Case& c : cases) {
        // Padded to 18 as the file stores them. Without the padding the row typed as "SMITH "
        // would have no blank to match.
        const std::string last = pad(c.stored_last, 18), first = pad(c.stored_first, 18);
        EXPECT_EQ(names_match(last, first, c.typed_last, c.typed_first), c.match)
            << c.stored_last << "/" << c.stored_first << " typed [" << c.typed_last << "]/["
            << c.typed_first << "]";
    }
}

// The one search of the screens that find an account by its names, over a
// NAMES.DAT sorted as a statement run leaves it (each longer name first):
// the whole names, or the accounts whose names begin with the typed ones.
TEST(AccountSearch, WholeNamesBeforeThoseThatBeginSo) {
    TempDir dir;
    // Record numbers are the positions in this list, counted from 1: LEE ANN is both 4 and 6, and
    // 5 is the deleted GREEN.
    dir.write("NAMES.DAT", record_file(std::vector<AccountFields>{{"SMITHSON", "JOHNNY"},
                                                                  {"SMITH", "JOHN"},
                                                                  {"LEE", "ANNA"},
                                                                  {"LEE", "ANN"},
                                                                  {"GREEN", "*PETE"},
                                                                  {"LEE", "ANN"},
                                                                  {"ABCDEFGHIJKLMNOPQR", "JO"}}));
    const RecordFile names(dir / "NAMES.DAT", AccountRecord::size);
    using Numbers = std::vector<std::int64_t>;
    struct Case {
        const char* last;
        const char* first;
        // The first list holds the accounts whose full names equal the typed ones, the second
        // those whose names begin with them, which takes in the first.
        Numbers whole, begun;
        // The record number when exactly one account has the whole names, otherwise 0, be it for
        // none or for several.
        std::int64_t exact;
        // What the user is offered: the whole matches if there are any, else the names that begin
        // so.
        Numbers choices;
    };
    // Typing SMITH also begins SMITHSON, so records 1 and 2 begin so but only 2 is whole. With a
    // trailing blank SMITHSON drops out, because its sixth letter is not a blank.
    const Case cases[] = {
        {"SMITH", "JOHN", {2}, {1, 2}, 2, {2}},
        {"SMITH ", "JOHN", {2}, {2}, 2, {2}},  // a blank of the field
        {"SMITHSON", "JOHNNY", {1}, {1}, 1, {1}},
        {"SMI", "JOH", {}, {1, 2}, 0, {1, 2}},
        {"SMITH", "J", {}, {1, 2}, 0, {1, 2}},
        {"smith", "john", {}, {}, 0, {}},  // exact case
        // Two accounts of one name (from before they were kept apart):
        // those two to choose from, not LEE ANNA.
        {"LEE", "ANN", {4, 6}, {3, 4, 6}, 0, {4, 6}},
        {"LEE", "ANNA", {3}, {3}, 3, {3}},
        {"GREEN", "PETE", {}, {}, 0, {}},  // deleted
        {"GREEN", "*PETE", {5}, {5}, 5, {5}},
        {"ABCDEFGHIJKLMNOPQRS", "JO", {}, {}, 0, {}},  // longer than the field
        {"", "", {}, {1, 2, 3, 4, 5, 6, 7}, 0, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.last + "]/[" + c.first + "]");
        const AccountSearch found = search_accounts(names, c.last, c.first);
        EXPECT_EQ(found.whole, c.whole);
        EXPECT_EQ(found.begun, c.begun);
        EXPECT_EQ(found.exact(), c.exact);
        EXPECT_EQ(found.choices(), c.choices);
    }
}

// One account per name: names are another account's when, cut to their
// fields as they would be stored, they equal its whole names.
TEST(AccountSearch, AnotherAccountWithTheseNames) {
    TempDir dir;
    dir.write("NAMES.DAT",
              record_file(std::vector<AccountFields>{
                  {"SMITHSON", "JOHNNY"}, {"SMITH", "JOHN"}, {"ABCDEFGHIJKLMNOPQR", "JO"}}));
    const RecordFile names(dir / "NAMES.DAT", AccountRecord::size);
    // The third member is a record number to leave out, with 0 leaving out none. The fourth is the
    // record found, or 0 when the names are free.
    struct Case {
        const char* last;
        const char* first;
        std::int64_t except;
        std::int64_t found;
    };
    // Leaving out record 2 lets an account keep its own names, while leaving out record 1 still
    // finds 2. The 19-letter name is cut to 18 and so equals record 3, although the search above
    // finds nothing for it, since there the typed text is not cut.
    const Case cases[] = {
        {"SMITH", "JOHN", 0, 2},
        {"SMITH", "JOHN", 2, 0},  // the account itself
        {"SMITH", "JOHN", 1, 2},
        {"SMITH", "JOHNN", 0, 0},
        {"SMITH", "JO", 0, 0},
        {"SMITH ", "JOHN  ", 0, 2},
        {"ABCDEFGHIJKLMNOPQRS", "JO", 0, 3},  // cut to the field
        {"smith", "john", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(account_with_names(names, c.last, c.first, c.except), c.found)
            << c.last << "/" << c.first << " except " << c.except;
}

// ---------------------------------------------------------------------------
// Record files

// An account's own transactions carry its whole names; the prefix rule of
// the searches does not reach them.
TEST(AccountNames, OwnTransactionsCarryTheWholeNamesExactCase) {
    // The account gives its last name first and the transactions their first name first, so the
    // comparison has to cross the two layouts. The row with SMITH as first name and JOHN as last
    // checks that.
    const AccountNames smith(account_record({"SMITH", "JOHN"}));
    struct Case {
        const char* first;
        const char* last;
        bool own;
    };
    const Case cases[] = {
        {"JOHN", "SMITH", true},    {"JOHNNY", "SMITHSON", false}, {"JOHN", "SMITHSON", false},
        {"JOHNNY", "SMITH", false}, {"john", "smith", false},      {"JOHN ", "SMITH", true},
        {" JOHN", "SMITH", false},  {"SMITH", "JOHN", false},      {"*JOHN", "SMITH", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(smith.owns(transaction_record({c.first, c.last})), c.own)
            << c.first << " " << c.last;
    // From the record image as from its bytes; a record too short for both
    // names belongs to no one.
    AccountRecord unpadded;
    // These members are shorter than their fields, unlike decoded ones. They must still equal the
    // padded names inside a transaction.
    unpadded.last_name = "SMITH";
    unpadded.first_name = "JOHN";
    const AccountNames image = AccountNames::of(unpadded);
    EXPECT_TRUE(image.owns(transaction_record({"JOHN", "SMITH"})));
    // Both names take 18 + 18 = 36 bytes, so 35 is the longest image that cannot hold them.
    EXPECT_FALSE(image.owns(transaction_record({"JOHN", "SMITH"}).substr(0, 35)));
}

TEST(RecordFile, MissingOrEmptyFileHasNoRecordsAndFirstAppendIsRecordOne) {
    for (bool exists : {false, true}) {
        TempDir dir;
        if (exists) dir.write("MASTER.DAT", "");
        RecordFile file(dir / "MASTER.DAT", TransactionRecord::size);
        // Opening for writing creates a file that was not there, so both rounds go on from an
        // empty file.
        ASSERT_TRUE(std::filesystem::exists(dir / "MASTER.DAT"));
        EXPECT_EQ(file.count(), 0.0);
        EXPECT_EQ(file.whole_count(), 0);
        int visits = 0;
        file.scan([&](std::int64_t, std::string_view) { ++visits; });
        EXPECT_EQ(visits, 0);
        EXPECT_THROW(file.read(1), Failure);

        // Appending means writing at the count plus one. With no records that is number 1, which
        // fails to read just above and exists from here on.
        file.write(file.count() + 1, numbered_image(1));
        EXPECT_EQ(file.count(), 1.0);
        file.write(file.count() + 1, numbered_image(2));
        EXPECT_EQ(file.whole_count(), 2);
        EXPECT_EQ(file.read(1), numbered_image(1));
        EXPECT_EQ(file.read(2), numbered_image(2));
        file.close();
        EXPECT_EQ(dir.read("MASTER.DAT"), numbered_image(1) + numbered_image(2));
    }
}

TEST(RecordFile, DamagedFileCountsAQuotientAndAppendsAtItsRoundedSuccessor) {
    struct Case {
        std::size_t extra;
        std::int64_t append_number;
    };
    // 3 + 50/132 = 3.38 -> 4;  3 + 100/132 = 3.76, + 1 rounds to 5.
    for (Case c : {Case{50, 4}, Case{100, 5}}) {
        TempDir dir;
        const std::string old = numbered_file(3, c.extra);
        dir.write("MASTER.DAT", old);
        RecordFile file(dir / "MASTER.DAT", TransactionRecord::size);
        // The count is the file's size divided by the record size and keeps its fraction. 396 + 50
        // bytes give 3.38, whereas the whole count stays at 3.
        EXPECT_DOUBLE_EQ(file.count(), (3 * 132.0 + static_cast<double>(c.extra)) / 132.0);
        EXPECT_EQ(file.whole_count(), 3);

        std::vector<std::int64_t> visited;
        file.scan([&](std::int64_t n, std::string_view bytes) {
            visited.push_back(n);
            EXPECT_EQ(bytes, numbered_image(n));
        });
        EXPECT_EQ(visited, (std::vector<std::int64_t>{1, 2, 3}));
        // Record 4 is there only in part, and a part is refused and not handed out padded.
        EXPECT_THROW(file.read(4), Failure);

        const std::string image = numbered_image(99);
        file.write(file.count() + 1, image);
        file.close();
        const std::string now = dir.read("MASTER.DAT");
        // Extra 50 appends record 4 at byte 396, over the partial record, and the file ends at
        // 528. Extra 100 appends record 5 at byte 528, past the old end at 496, and the file ends
        // at 660.
        const std::size_t offset = static_cast<std::size_t>(c.append_number - 1) * 132;
        ASSERT_EQ(now.size(), offset + 132) << "extra " << c.extra;
        // The three whole records, 396 bytes, must come through the append untouched. The bytes
        // between them and the new record are not compared.
        EXPECT_EQ(now.substr(0, 396), old.substr(0, 396));
        EXPECT_EQ(now.substr(offset), image);
    }
}

TEST(RecordFile, RecordNumbersRoundHalfToEven) {
    TempDir dir;
    dir.write("NAMES.DAT", "");
    RecordFile file(dir / "NAMES.DAT", 132);
    for (int i = 1; i <= 4; ++i) file.write(i, numbered_image(i));
    // Halves go to the even neighbour, so 2.5 means record 2 and 3.5 means record 4. Rounding
    // halves up would make the first of these record 3.
    EXPECT_EQ(file.read(1.4), numbered_image(1));
    EXPECT_EQ(file.read(2.5), numbered_image(2));
    EXPECT_EQ(file.read(3.5), numbered_image(4));
    file.write(2.5, numbered_image(7));  // rewrites record 2 in place
    EXPECT_EQ(file.read(2), numbered_image(7));
    EXPECT_EQ(file.whole_count(), 4);
    // 0.5 rounds to 0 and so fails like 0 itself, because records start at 1. NaN has no record
    // number at all and must be refused before it is turned into an integer.
    for (double bad : {0.0, 0.5, -1.0, std::nan("")}) {
        EXPECT_THROW(file.read(bad), Failure) << bad;
        EXPECT_THROW(file.write(bad, numbered_image(1)), Failure) << bad;
    }
    // None of the refused writes may have added a record.
    EXPECT_EQ(file.whole_count(), 4);
}

TEST(RecordFile, ScanCrossesBlockBoundariesInOrder) {
    // More records than one 1 MiB block holds, and a partial record at the end.
    TempDir dir;
    // 7943 records fit whole into 1 MiB with 100 bytes to spare, so this is 15891 records or
    // 2097612 bytes, just over 2 MiB. Since 132 does not divide the block size, a record lies
    // across each 1 MiB mark.
    const int records = 2 * ((1 << 20) / 132) + 5;
    dir.write("MASTER.DAT", numbered_file(records, 70));
    RecordFile file(dir / "MASTER.DAT", TransactionRecord::size);
    std::int64_t expected = 1;
    // One flag for the whole scan, so a single slip in the order does not report thousands of
    // failures.
    bool in_order = true;
    file.scan([&](std::int64_t n, std::string_view bytes) {
        if (n != expected || bytes != numbered_image(n)) in_order = false;
        ++expected;
    });
    EXPECT_TRUE(in_order);
    // The counter ends one past the last record visited, so this also fails if the scan stops
    // early or hands out the partial record.
    EXPECT_EQ(expected - 1, records);
}

TEST(RecordFile, WrongImageSizeIsRefusedAndLeavesFileAlone) {
    TempDir dir;
    dir.write("MASTER.DAT", numbered_file(1, 0));
    RecordFile file(dir / "MASTER.DAT", TransactionRecord::size);
    // One byte short and one byte long. Either would shift the records written after it.
    EXPECT_THROW(file.write(2, std::string(131, 'x')), Failure);
    EXPECT_THROW(file.write(2, std::string(133, 'x')), Failure);
    // The count is a quotient, so even one stray byte written before the refusal would make it
    // differ from 1.
    EXPECT_EQ(file.count(), 1.0);
}

TEST(RecordFile, UnopenableFileIsFailureNamingIt) {
    TempDir dir;
    // A directory under the right name is found by the open but cannot serve as a file, which
    // brings out the failure and its message.
    std::filesystem::create_directory(dir / "NAMES.DAT");
    AccountFile names;
    try {
        open_account_file(names, dir.path());
        FAIL() << "a directory opened as a record file";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("NAMES.DAT"), std::string::npos)
            << failure.what();
    }
    // After a failed open the slot must not look usable to its caller.
    EXPECT_FALSE(names.is_open());
    EXPECT_THROW(RecordFile(dir / "NO-SUCH-FOLDER" / "MASTER.DAT", 132), Failure);

    // A pipe has no size and no positions.
    ASSERT_EQ(::mkfifo((dir / "MASTER.DAT").c_str(), 0644), 0);
    EXPECT_THROW(RecordFile(dir / "MASTER.DAT", 132), Failure);
}

TEST(RecordFile, OpenedExistingIsReadOnlyAndNeverCreated) {
    TempDir dir;
    // The link points at a file that does not exist. An open that may create files would follow it
    // and make GONE.DAT, which is checked for below.
    std::filesystem::create_symlink(dir / "GONE.DAT", dir / "NAMES.DAT");
    for (const char* missing : {"MASTER.DAT", "NAMES.DAT"}) {
        // An absent file is no failure here: the result is simply not open, yet it keeps its path,
        // so a caller can still name the file.
        RecordFile file = RecordFile::open_existing(dir / missing, TransactionRecord::size);
        EXPECT_FALSE(file.is_open()) << missing;
        EXPECT_EQ(file.path(), dir / missing);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "MASTER.DAT"));
    EXPECT_FALSE(std::filesystem::exists(dir / "GONE.DAT"));

    const std::string damaged = numbered_file(3, 70);
    dir.write("MASTER.DAT", damaged);
    RecordFile file = RecordFile::open_existing(dir / "MASTER.DAT", TransactionRecord::size);
    ASSERT_TRUE(file.is_open());
    EXPECT_EQ(file.whole_count(), 3);
    // 466 bytes hold three records of 132, which leaves 70. The tail is reported on its own and
    // the scan passes over it.
    EXPECT_EQ(file.trailing_bytes(), 70u);
    std::vector<std::int64_t> visited;
    file.scan([&](std::int64_t n, std::string_view bytes) {
        visited.push_back(n);
        EXPECT_EQ(bytes, numbered_image(n));
    });
    EXPECT_EQ(visited, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_THROW(file.write(1, numbered_image(9)), Failure);
    file.close();
    // Reading, scanning and the refused write must leave a damaged file just as it was, torn tail
    // included.
    EXPECT_EQ(dir.read("MASTER.DAT"), damaged);

    // There but not a file of records: refused with its name, as an open for writing is.
    std::filesystem::create_directory(dir / "CONFIG.DAT");
    ASSERT_EQ(::mkfifo((dir / "PIPE.DAT").c_str(), 0644), 0);
    for (const char* name : {"CONFIG.DAT", "PIPE.DAT"}) {
        try {
            // The pipe has no writer, and an ordinary blocking open for reading would wait for
            // one. The call has to come back with a Failure instead of hanging.
            RecordFile::open_existing(dir / name, 132);
            ADD_FAILURE() << name << " opened as a record file";
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find(name), std::string::npos) << failure.what();
        }
    }
}

TEST(RecordFile, ClosedAndMovedFromFilesAreNotOpen) {
    TempDir dir;
    RecordFile file(dir / "MASTER.DAT", TransactionRecord::size);
    file.write(1, numbered_image(1));

    RecordFile moved(std::move(file));
    // Moving hands over the open file, so the source must report itself closed and only one object
    // is left to close it.
    EXPECT_FALSE(file.is_open());
    ASSERT_TRUE(moved.is_open());
    EXPECT_EQ(moved.read(1), numbered_image(1));

    RecordFile assigned;
    assigned = std::move(moved);
    EXPECT_FALSE(moved.is_open());
    EXPECT_EQ(assigned.count(), 1.0);

    assigned.close();
    assigned.close();  // closing a closed file does nothing
    EXPECT_FALSE(assigned.is_open());
    // A closed file refuses even to count. Answering 0 would pass for an empty file, and the next
    // append would go to record 1.
    EXPECT_THROW(assigned.count(), Failure);
    EXPECT_THROW(assigned.read(1), Failure);
    EXPECT_THROW(assigned.write(1, numbered_image(1)), Failure);
}

// The write runs in a child whose largest file size is `limit`, so the disk
// is "full" at exactly that byte. Exit 0: Failure thrown and the file is
// back at `expected_size`.
int write_past_size_limit(const std::filesystem::path& path, rlim_t limit,
                          std::size_t expected_size) {
    // A lowered hard limit cannot be raised again by an ordinary process and would hold for the
    // tests that follow, so it is set only in a child that ends right after.
    pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With the signal ignored, a write past the limit returns an error, where the default
        // action would kill the process. Both the soft and the hard limit are set to the same
        // byte.
        rlimit rl{limit, limit};
        // The child leaves through _exit, which skips the exit handlers and buffered output it
        // inherited from the test program. 10 means the limit could not be set, 11 that the write
        // claimed success, 12 that the file has another size afterwards, and 13 another exception,
        // including a failed open.
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(10);
        try {
            RecordFile file(path, TransactionRecord::size);
            try {
                file.write(file.count() + 1, numbered_image(4));
            } catch (const Failure&) {
                ::_exit(static_cast<std::size_t>(file.count() * 132 + 0.5) == expected_size ? 0
                                                                                            : 12);
            }
            ::_exit(11);  // reported as written
        } catch (...) {
            ::_exit(13);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal comes back as 100 plus the signal's number, which cannot be
    // mistaken for its own exit codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(RecordFile, FullDiskIsFailureAndLeavesNoHalfRecord) {
    struct Case {
        rlim_t limit;
        const char* what;
    };
    // At 396 the three old records fill the limit and not a byte more fits. At 456 the first 60
    // bytes of the new record can reach the disk and must be taken away again.
    for (Case c : {Case{396, "no room at all"}, Case{396 + 60, "room for part of a record"}}) {
        TempDir dir;
        const std::string old = numbered_file(3, 0);
        dir.write("MASTER.DAT", old);
        EXPECT_EQ(write_past_size_limit(dir / "MASTER.DAT", c.limit, old.size()), 0) << c.what;
        EXPECT_EQ(dir.read("MASTER.DAT"), old) << c.what;
    }
}

TEST(RecordSlots, OpenFindsTheFilesWhateverTheirCaseAndResetsTheImage) {
    TempDir dir;
    // 18 + 18 + 93 = 129 bytes, one whole account with blanks in everything after the names.
    const std::string account = pad("SMITH", 18) + pad("JOHN", 18) + blanks(93);
    dir.write("names.dat", account);

    AccountFile names;
    // Opening must clear what an earlier use left in the image, or it could be written into a
    // record of the new file.
    names.image.last_name = "LEFT OVER";
    open_account_file(names, dir.path());
    EXPECT_TRUE(names.image.last_name.empty());
    EXPECT_EQ(record_count(names), 1.0);
    read_record(names, 1);
    EXPECT_EQ(names.image.first_name, pad("JOHN", 18));
    // Writing stores the whole image, so the record is read first and one member changed. Without
    // the read, the other fields would be overwritten from an empty image.
    names.image.flag = "P";
    write_record(names, 1);
    close_file(names);
    close_file(names);
    EXPECT_FALSE(names.is_open());
    // The flag lies at 18 + 18 + 30 + 30 + 10 + 12 = 118, and that one byte is all that may
    // change.
    EXPECT_EQ(dir.read("names.dat"), account.substr(0, 118) + "P" + account.substr(119));
    EXPECT_FALSE(std::filesystem::exists(dir / "NAMES.DAT"));

    TransactionFile master;
    master.image.description = "LEFT OVER";
    open_transaction_file(master, dir.path());
    EXPECT_TRUE(master.image.description.empty());
    EXPECT_EQ(record_count(master), 0.0);
    master.image.first_name = "JOHN";
    write_record(master, record_count(master) + 1);
    close_file(master);
    // The members left empty are stored as blanks, and the first name leads the record, so the
    // whole file is JOHN padded to 132.
    EXPECT_EQ(dir.read("MASTER.DAT"), pad("JOHN", 132));
}

}  // namespace
}  // namespace px
