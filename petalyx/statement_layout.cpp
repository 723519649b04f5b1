/*
 * Lays out customer statements and the run's totals on a PrinterOut, and finds which transactions
 * belong to each billed account. gather_statements picks the accounts with a balance, gives each
 * distinct name pair a list, and scans the transactions twice: once to count, once to mark each
 * record with its group. each_own then hands out an account's records in file order, from a group
 * held in memory or read on the spot. With several readers the next group loads while the current
 * one prints, so accounts must be asked for in billed order to gain from it. The print functions
 * take entries and sums already worked out and write head, lines, foot and summary.
 */
#include "petalyx/statement_layout.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <system_error>
#include <thread>

#include "text/failure.h"
#include "text/masks.h"
#include "text/numbers.h"

namespace px {

namespace {

template <std::size_t N>
std::string_view text_of(const std::array<char, N>& a) {
    return {a.data(), a.size()};
}

template <std::size_t N>
std::array<char, N> copy_field(std::string_view text) {
    // The field comes out exactly N wide: shorter text is padded with blanks on the right and
    // longer text is cut, so the printed columns after it stay in place.
    std::array<char, N> out;
    out.fill(' ');
    // A field a short record lacks is empty and may have no bytes at all.
    if (!text.empty()) std::memcpy(out.data(), text.data(), std::min(N, text.size()));
    return out;
}

// A line of items. Items that fit one line from its start together are
// placed as one text (the line-fit rule moves none of them), so they go to
// the printer in one write; any others one by one.
void print_items(PrinterOut& out, std::initializer_list<std::string_view> items) {
    char line[80];
    std::size_t size = 0;
    // Text already on the line would shift the items, so joining them is tried only from column 1.
    bool fits = out.column() == 1;
    for (std::string_view item : items) {
        // Items totalling exactly 80 characters still fit. Nothing has been printed when the loop
        // gives up, so the loop further down can start again from the first item.
        if (!fits || size + item.size() > sizeof line) {
            fits = false;
            break;
        }
        std::copy(item.begin(), item.end(), line + size);
        size += item.size();
    }
    if (fits) {
        out.line({line, size});
        return;
    }
    for (std::string_view item : items) out.text(item);
    out.end_line();
}

constexpr std::string_view equals_line(
    "================================================================================");
constexpr std::string_view blanks(
    "                                                                                ");

void print_centred_line(PrinterOut& out, std::string_view text) {
    // The column counts from 1 and the indent is the blanks before it: a 21-character name centres
    // at column 29 and gets 28 blanks.
    const auto indent = static_cast<std::size_t>(centring_column(text.size()) - 1);
    if (indent <= blanks.size()) return print_items(out, {blanks.substr(0, indent), text});
    out.text(std::string(indent, ' ')).text(text).end_line();
}

void empty_lines(PrinterOut& out, int count) {
    for (int i = 0; i < count; ++i) out.end_line();
}

// The summary lines: an empty first item, the label in the next zone and
// the amount in the zone after it (column 43).
void summary_line(PrinterOut& out, std::string_view label, Money amount) {
    out.text("").zone().text(label).zone().masked("######.##", amount).end_line();
}

}  // namespace

// Lengths are centred over 79 columns. Text of 21 characters gives (79 - 21) / 2 = 29; an even
// length ends in .5 and leaves the choice of column to the rounding. Text wider than the line
// would give zero or less, so it starts at column 1.
int centring_column(std::size_t length) {
    int column = round_half_even((79.0 - static_cast<double>(length)) / 2.0);
    return std::max(column, 1);
}

// Turns one raw transaction record into the values a statement line needs. The description alone
// decides the kind: a record starting with neither word keeps the kind a new StatementEntry has.
StatementEntry read_statement_entry(std::string_view record) {
    using T = TransactionRecord;
    StatementEntry entry;
    std::string_view description = T::description_field.within(record);
    if (description.starts_with("PAY"))
        entry.kind = StatementEntry::Kind::payment;
    else if (description.starts_with("CLEARED"))
        entry.kind = StatementEntry::Kind::cleared;
    // The charge is read in double precision and the other amounts in single; changing either
    // could change the cents taken from the stored text.
    entry.charge = read_money(T::charge_field.within(record), Precision::double_);
    entry.tax = read_money(T::tax_field.within(record), Precision::single);
    entry.delivery = read_money(T::delivery_field.within(record), Precision::single);
    entry.payment = read_money(T::payment_field.within(record), Precision::single);
    entry.quantity = static_cast<float>(text_to_number(T::quantity_field.within(record)));
    entry.description = copy_field<T::description_field.width>(description);
    entry.date = copy_field<T::date_field.width>(T::date_field.within(record));
    return entry;
}

// Adds one account's finished sums to the run. The balance is computed from the sums at this
// moment, so call it once per account, after its last transaction is counted.
void RunTotals::add(const StatementSums& sums) {
    taxes_collected += sums.taxes;
    service_charges += sums.deliveries;
    paid_in += sums.payments;
    balances_due += sums.balance();
}

namespace {

// The last name then the first name; blanks for a record too short to hold
// both.
NamePair name_pair(std::string_view last, std::string_view first) {
    // The pair is the key that ties transactions to accounts, compared byte for byte with its
    // padding. Both fields are copied without a length check, so their widths together must not
    // exceed NamePair.
    NamePair names;
    names.fill(' ');
    if (last.empty() || first.empty()) return names;
    std::memcpy(names.data(), last.data(), last.size());
    std::memcpy(names.data() + last.size(), first.data(), first.size());
    return names;
}

}  // namespace

NamePair account_names(std::string_view record) {
    using A = AccountRecord;
    return name_pair(A::last_name_field.within(record), A::first_name_field.within(record));
}

namespace {
// Takes blanks off both ends and keeps those inside. The result is a view into the caller's text,
// and text of blanks alone gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
}  // namespace

namespace {
// "_140509" for "14:05:09"; nothing without a time.
std::string time_part(std::string_view time) {
    std::string part;
    for (char c : time)
        if (c >= '0' && c <= '9') part += c;
    return part.empty() ? part : "_" + part;
}
}  // namespace

// Joins last name, first name, day and time with underscores, the padding of the name fields
// removed. With a time of 14:05:09 the name ends in "_140509"; with no digits in the time it ends
// at the day.
std::string statement_document_name(std::string_view account_record, std::string_view today,
                                    std::string_view time) {
    std::string name(trimmed(AccountRecord::last_name_field.within(account_record)));
    name += '_';
    name += trimmed(AccountRecord::first_name_field.within(account_record));
    name += '_';
    name += today;
    return name + time_part(time);
}

std::string run_totals_document_name(std::string_view today, std::string_view time) {
    return "RUN_TOTALS_" + std::string(today) + time_part(time);
}

NamePair transaction_names(std::string_view record) {
    using T = TransactionRecord;
    return name_pair(T::last_name_field.within(record), T::first_name_field.within(record));
}

namespace {

// Records closer than this are read in one piece with those between.
constexpr std::int64_t gap_read_through = 8;

// Records closer than this are read in one piece with those between in a
// group read ahead: a read of one record from the page cache costs about
// what a copy of so many does.
constexpr std::int64_t gap_read_through_group = 16;

// The groups one byte a record can name (0 names none).
constexpr std::size_t most_groups = 255;

}  // namespace

// The list of each name pair of the billed accounts, in an open-addressed
// table kept under half full.
class StatementNames {
public:
    // Marks an empty slot and is also the answer for a name pair that is not in the table, so find
    // can return a slot's content as it is.
    static constexpr std::uint32_t none = 0xFFFFFFFF;
    // Gives the pair's list number, making one if the pair is new. Numbers run from 0 in order of
    // first appearance, and a pair added again gets its old number, so accounts with equal names
    // share a list.
    std::uint32_t add(const NamePair& names) {
        // Growing comes before the search, because slot_of needs at least one empty slot to stop
        // at. With 1024 slots, 512 pairs fit; the next call sees 513 * 2 = 1026 and doubles the
        // table.
        if ((names_.size() + 1) * 2 > slots_.size()) grow();
        const std::size_t at = slot_of(names);
        if (slots_[at] == none) {
            slots_[at] = static_cast<std::uint32_t>(names_.size());
            names_.push_back(names);
        }
        return slots_[at];
    }
    // The check for an empty table matters: slot_of would otherwise build its mask from a size of
    // 0 and read outside the vector.
    std::uint32_t find(const NamePair& names) const {
        return slots_.empty() ? none : slots_[slot_of(names)];
    }
    std::size_t size() const { return names_.size(); }

private:
    // Mixes the names eight bytes at a time, then any bytes left over one by one. The value
    // depends on the machine's byte order, which is harmless while it is used only for this table
    // in memory.
    static std::size_t hash_of(const NamePair& names) {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        std::size_t at = 0;
        for (; at + 8 <= names.size(); at += 8) {
            std::uint64_t word;
            std::memcpy(&word, names.data() + at, sizeof word);
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        for (; at < names.size(); ++at)
            h = (h ^ static_cast<unsigned char>(names[at])) * 0x100000001B3ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
    // Returns the slot holding the pair, or the empty slot where it would go. The mask replaces a
    // division and works only because the size is a power of two, 1024 doubled as needed; the
    // search wraps round at the end.
    std::size_t slot_of(const NamePair& names) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash_of(names) & mask;; at = (at + 1) & mask)
            if (slots_[at] == none || names_[slots_[at]] == names) return at;
    }
    // Rebuilds the slots from names_, so list numbers already given out stay valid. The pairs are
    // all different, so looking for an empty slot is enough and no names are compared.
    void grow() {
        slots_.assign(std::max<std::size_t>(1024, slots_.size() * 2), none);
        const std::size_t mask = slots_.size() - 1;
        for (std::uint32_t list = 0; list < names_.size(); ++list) {
            std::size_t at = hash_of(names_[list]) & mask;
            while (slots_[at] != none) at = (at + 1) & mask;
            slots_[at] = list;
        }
    }
    std::vector<std::uint32_t> slots_;
    // The position of a pair here is its list number, the same index that StatementRecords uses
    // for lists_.
    std::vector<NamePair> names_;
};

// The record count is taken once here, and everything later stops at it. A single read is held
// between 16 records and 1 MiB, and a group gets half the memory because two groups can be held at
// once. The processor count may be reported as 0, which the clamp turns into one reader.
StatementRecords::StatementRecords(const RecordFile& transactions, std::size_t waiting_memory)
    : transactions_(&transactions),
      last_record_(transactions.whole_count()),
      read_bytes_(std::min<std::size_t>(
          1 << 20, std::max<std::size_t>(16 * TransactionRecord::size, waiting_memory))),
      group_memory_(waiting_memory / 2),
      readers_(last_record_ >= statement_threaded_from
                   ? std::clamp(std::thread::hardware_concurrency(), 1u, 4u)
                   : 1u) {}

// Returns a view into a block of account records kept between calls. A number outside the block
// loads a new block starting at that number, which suits rising account numbers and makes earlier
// views invalid.
std::string_view StatementRecords::account_record(const Billed& account) {
    const std::size_t size = AccountRecord::size;
    const std::int64_t held = static_cast<std::int64_t>(account_block_.size() / size);
    if (account.number < account_block_first_ || account.number >= account_block_first_ + held) {
        // The run holds the shop alone: the file is as it was gathered.
        constexpr std::int64_t per_read = 512;
        // Reads to the end of the file but at most 512 records: with 1000 accounts, number 900
        // loads 101. The lower limit of 1 sends a number past the end to the read, where it fails
        // as too short.
        const std::int64_t count =
            std::clamp<std::int64_t>(accounts_->whole_count() - account.number + 1, 1, per_read);
        account_block_.resize(static_cast<std::size_t>(count) * size);
        const std::size_t got =
            accounts_->read_into((account.number - 1) * static_cast<std::int64_t>(size),
                                 account_block_.data(), account_block_.size());
        // Clearing the block before throwing leaves it holding no records, so a later call reads
        // again instead of returning unfilled bytes.
        if (got < size) {
            account_block_.clear();
            throw FileFailure("Cannot read", accounts_->path().filename().string(), EIO);
        }
        // A read that ended early still serves the whole records it got; a partial one at the end
        // is dropped.
        account_block_.resize(got / size * size);
        account_block_first_ = account.number;
    }
    return std::string_view(account_block_)
        .substr(static_cast<std::size_t>(account.number - account_block_first_) * size, size);
}

// Divides the billed accounts, in printing order, into groups whose records fit in group_bytes.
// With room for 10 records, lists of 4, 5 and 3 give a first group with lists at 0 and 4, and a
// second with the third list at 0. False means there are too many groups for a one-byte mark.
bool StatementRecords::plan_groups(std::size_t group_bytes) {
    const std::size_t size = TransactionRecord::size;
    plans_.clear();
    // gather_statements may call this several times with larger sizes, so every list has to lose
    // its group from the attempt before.
    for (List& list : lists_) list.group = no_group;
    Plan open;
    bool any = false;  // lists in the open group
    auto close = [&](std::size_t end) {
        open.end = end;
        plans_.push_back(open);
        open = Plan{};
        open.from = end;
        any = false;
    };
    for (std::size_t b = 0; b < billed.size(); ++b) {
        List& list = lists_[billed[b].list];
        // The second account of a name pair prints its records on the spot.
        if (list.group != no_group) continue;
        const std::size_t bytes = static_cast<std::size_t>(list.count) * size;
        // A list too big for any group gets one to itself, marked alone. It is never loaded whole;
        // its records are read as they are printed.
        if (bytes > group_bytes) {
            // Accounts already passed must be closed off first, even when they only repeat earlier
            // names, so that the ranges of the plans follow each other without a gap.
            if (any || b > open.from) close(b);
            list.group = static_cast<std::uint32_t>(plans_.size());
            open.alone = true;
            open.records = list.count;
            close(b + 1);
            continue;
        }
        if (any && static_cast<std::size_t>(open.records) * size + bytes > group_bytes) close(b);
        list.group = static_cast<std::uint32_t>(plans_.size());
        // The list's first place in the group's order table; its records take the count places
        // from here on.
        list.at = static_cast<std::uint32_t>(open.records);
        open.records += list.count;
        any = true;
    }
    if (open.from < billed.size()) close(billed.size());
    return plans_.size() <= most_groups;
}

// Collects the record numbers of one plan, rising, by searching the marks for its byte. A mark at
// offset 41 is record 42.
void StatementRecords::numbers_of(std::size_t plan, std::vector<std::int64_t>& numbers) const {
    numbers.clear();
    const Plan& p = plans_[plan];
    // A plan without records has no first number, and the marks are not even made when no billed
    // account owns a transaction.
    if (p.records == 0) return;
    // The mark is the plan's index plus one, since 0 stands for a record of no group: plan 0 is
    // marked 1 and plan 254 is marked 255.
    const auto mark = static_cast<unsigned char>(plan + 1);
    const unsigned char* base = record_groups_.data();
    const unsigned char* at = base + (p.first - 1);
    const unsigned char* end = base + p.last;
    while (at < end) {
        const void* found = std::memchr(at, mark, static_cast<std::size_t>(end - at));
        if (!found) break;
        at = static_cast<const unsigned char*>(found);
        numbers.push_back(at - base + 1);
        ++at;
    }
}

void StatementRecords::prepare_group(Group& group, std::size_t plan) {
    const std::size_t records = static_cast<std::size_t>(plans_[plan].records);
    const std::size_t bytes = records * TransactionRecord::size;
    group.plan = plan;
    // Room for exactly this group: growing the old room would hold both.
    if (bytes > group.bytes.capacity()) {
        // Assigning an empty string lets the old room go before the new is reserved, which keeps
        // the peak to one group's size.
        group.bytes = std::string();
        group.bytes.reserve(bytes);
    }
    group.bytes.resize(bytes);
    group.numbers.reserve(records);
    group.order.resize(records);
    // These buffers are made once and shared by both groups. That works because one group loads at
    // a time: each_own waits for the current load before starting the next. They are separate from
    // buffer_, which the printing thread may use meanwhile.
    if (readers_ > 1 && piece_buffers_.empty())
        piece_buffers_.assign(readers_, std::string(piece_read_bytes, '\0'));
}

// Loads a group in three steps: find its record numbers, read them in file order with up to
// readers_ threads, then sort them into lists through the order table. The records themselves stay
// in file order in group.bytes.
void StatementRecords::read_group(Group& group) {
    const std::size_t size = TransactionRecord::size;
    // The room was made on the printing thread: a reading thread allocates
    // nothing of its own.
    std::vector<std::int64_t>& numbers = group.numbers;
    numbers_of(group.plan, numbers);
    const std::string file = transactions_->path().filename().string();
    // The records [begin, end) read in file order, nearby ones in one read.
    auto read_places = [&](std::size_t begin, std::size_t end, std::string& buffer) {
        // How many records one read may span, including unwanted ones in the gaps, so that a read
        // always fits the buffer.
        const std::int64_t per_read = static_cast<std::int64_t>(buffer.size() / size);
        for (std::size_t p = begin; p < end;) {
            const std::int64_t first = numbers[p];
            std::size_t q = p + 1;
            while (q < end && numbers[q] - numbers[q - 1] <= gap_read_through_group &&
                   numbers[q] - first < per_read)
                ++q;
            const std::int64_t last = numbers[q - 1];
            const std::size_t span = static_cast<std::size_t>(last - first + 1) * size;
            // Records side by side go straight to their place.
            char* into = group.bytes.data() + p * size;
            // Records 10, 11 and 12 span 3 and number 3, so they are read straight into the group.
            // Records 10, 12 and 13 span 4 but number 3, so they go through the buffer and the
            // unwanted one is left out.
            const bool through = last - first + 1 != static_cast<std::int64_t>(q - p);
            if (through) into = buffer.data();
            if (transactions_->read_into((first - 1) * static_cast<std::int64_t>(size), into,
                                         span) < span)
                throw FileFailure("Cannot read", file, EIO);
            if (through)
                for (; p < q; ++p)
                    std::memcpy(group.bytes.data() + p * size,
                                buffer.data() + static_cast<std::size_t>(numbers[p] - first) * size,
                                size);
            p = q;
        }
    };
    // Cut into a piece for each reader, at a gap too wide to read through.
    std::vector<std::size_t> cuts{0};
    for (unsigned r = 1; r < readers_; ++r) {
        // The cuts start at even shares, 250, 500 and 750 for 1000 records and four readers, and
        // move forward to a wide gap. If there is none, the cut reaches the end and the later
        // pieces are empty.
        std::size_t cut = std::max(cuts.back(), numbers.size() * r / readers_);
        while (cut > cuts.back() && cut < numbers.size() &&
               numbers[cut] - numbers[cut - 1] <= gap_read_through_group)
            ++cut;
        cuts.push_back(cut);
    }
    cuts.push_back(numbers.size());
    // Each piece writes only its own entry, so no lock is needed. The exception is kept here
    // because one leaving a thread's function would end the program.
    std::vector<std::exception_ptr> failures(cuts.size() - 1);
    std::vector<std::thread> threads;
    auto run = [&](std::size_t piece) {
        try {
            read_places(cuts[piece], cuts[piece + 1],
                        readers_ > 1 ? piece_buffers_[piece] : buffer_);
        } catch (...) {
            failures[piece] = std::current_exception();
        }
    };
    std::vector<std::size_t> here{0};  // the pieces read on this thread
    for (std::size_t piece = 1; piece + 1 < cuts.size(); ++piece) {
        if (cuts[piece + 1] == cuts[piece]) continue;
        try {
            threads.emplace_back(run, piece);
        } catch (const std::system_error&) {
            // The piece is not lost when the system refuses a thread; it is read on this thread
            // after piece 0.
            here.push_back(piece);  // no thread to be had: read here
        }
    }
    // run lets no exception out, so the joins below are always reached. Destroying a thread that
    // is not joined would end the program.
    for (const std::size_t piece : here) run(piece);
    for (std::thread& t : threads) t.join();
    // Reported only after every thread has stopped writing to the group. When several pieces fail,
    // the one earliest in the file is thrown.
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    // Each record to its list, by the names it holds, in file order within it.
    const int slot = static_cast<int>(group.plan % 2);
    for (std::size_t b = plans_[group.plan].from; b < plans_[group.plan].end; ++b)
        lists_[billed[b].list].filled[slot] = 0;
    for (std::size_t r = 0; r < numbers.size(); ++r) {
        const std::string_view record = std::string_view(group.bytes).substr(r * size, size);
        // These records were marked because their names were found in the table, so the search
        // succeeds again as long as the file is as it was gathered.
        const std::uint32_t l = names_->find(transaction_names(record));
        List& list = lists_[l];
        // The order table holds positions within group.bytes. For a list starting at 4, its first
        // record's position goes to entry 4 and its second to entry 5.
        group.order[list.at + list.filled[slot]++] = static_cast<std::uint32_t>(r);
    }
}

// Must come before the group's contents are used or replaced. It passes on an exception from the
// load, and since get leaves the future invalid, waiting again does nothing.
void StatementRecords::wait_for(Group& group) {
    if (group.loading.valid()) group.loading.get();
}

// Begins loading a plan into one of two groups, even plans in the first and odd in the second, so
// the plan being printed and the one after it never share room.
void StatementRecords::start_group(std::size_t plan) {
    Group& group = groups_[plan % 2];
    wait_for(group);
    // The group counts as holding nothing until it is prepared. For a list that is alone it stays
    // so, which is how each_own knows to read that list on the spot.
    group.plan = static_cast<std::size_t>(-1);
    if (plans_[plan].alone) return;
    prepare_group(group, plan);
    if (buffer_.size() < read_bytes_) buffer_.resize(read_bytes_);
    // The task uses this object and the group by reference, so the object must not be moved or
    // destroyed while a load is running. With one reader the group is loaded here before
    // returning.
    if (readers_ > 1)
        group.loading = std::async(std::launch::async, [this, &group] { read_group(group); });
    else
        read_group(group);
}

// Calls visit for each record of the list in file order. Use the record only within the call,
// since its bytes lie in a buffer that is filled again. A list that is not the next billed one is
// still served, but by reading on the spot.
void StatementRecords::each_own(
    std::uint32_t list_index,
    const std::function<void(std::string_view record, bool last_of_file)>& visit) {
    const List& list = lists_[list_index];
    const std::size_t size = TransactionRecord::size;
    if (next_billed_ < billed.size() && billed[next_billed_].list == list_index) {
        const std::size_t b = next_billed_++;
        if (b == 0 || b >= plans_[plan_].end) {
            // One step is enough, because every plan covers at least one billed account and the
            // plans follow each other in billed order.
            if (b != 0) ++plan_;
            // This group: read ahead already, or read now; and the one
            // after it read while this one prints.
            if (b == 0 || readers_ == 1) start_group(plan_);
            wait_for(groups_[plan_ % 2]);
            // Starts the next load only after the current one is finished, which keeps the shared
            // piece buffers to one load at a time.
            if (readers_ > 1 && plan_ + 1 < plans_.size()) start_group(plan_ + 1);
        }
        const Group& group = groups_[plan_ % 2];
        // Fails for a list too big to load, and for an account whose names already belonged to an
        // earlier group that may since have been replaced. Both are read on the spot.
        if (list.group == plan_ && group.plan == plan_) {
            // The file's last record is the last of the list that owns it.
            const bool owns_last = list.last_number == last_record_;
            for (std::int64_t n = 0; n < list.count; ++n)
                visit(std::string_view(group.bytes)
                          .substr(static_cast<std::size_t>(
                                      group.order[list.at + static_cast<std::size_t>(n)]) *
                                      size,
                                  size),
                      owns_last && n + 1 == list.count);
            return;
        }
    }
    read_on_the_spot(list_index, visit);
}

void StatementRecords::read_on_the_spot(
    std::uint32_t list_index,
    const std::function<void(std::string_view record, bool last_of_file)>& visit) {
    const List& list = lists_[list_index];
    // Without records there is nothing to visit, and without a group plans_ has no entry to look
    // up.
    if (list.count == 0 || list.group == no_group) return;
    const std::size_t size = TransactionRecord::size;
    // Record by record, one read over those close after each other; of the
    // group's records, those of its names.
    const std::int64_t per_read = static_cast<std::int64_t>(read_bytes_ / size);
    if (buffer_.size() < read_bytes_) buffer_.resize(read_bytes_);
    const std::string file = transactions_->path().filename().string();
    std::vector<std::int64_t> numbers;
    auto read_out = [&] {
        if (numbers.empty()) return;
        const std::int64_t first = numbers.front();
        const std::size_t bytes = static_cast<std::size_t>(numbers.back() - first + 1) * size;
        if (transactions_->read_into((first - 1) * static_cast<std::int64_t>(size), buffer_.data(),
                                     bytes) < bytes)
            throw FileFailure("Cannot read", file, EIO);
        for (const std::int64_t n : numbers) {
            const std::string_view record =
                std::string_view(buffer_).substr(static_cast<std::size_t>(n - first) * size, size);
            // The marks name a group, not a list, so records of other names in the same group are
            // skipped here. A list that is alone owns all its group's marks and needs no look-up.
            if (plans_[list.group].alone || names_->find(transaction_names(record)) == list_index)
                visit(record, n == last_record_);
        }
        numbers.clear();
    };
    std::vector<std::int64_t> all;
    numbers_of(list.group, all);
    for (const std::int64_t number : all) {
        // Record 108 still joins a read ending at 100, and 109 starts a new one. The second test
        // keeps the span from first to last within the buffer.
        if (!numbers.empty() &&
            (number - numbers.back() > gap_read_through || number - numbers.front() >= per_read))
            read_out();
        numbers.push_back(number);
    }
    // The last batch has no later record to trigger its read.
    read_out();
}

// Finds the billed accounts and sorts out which transactions are theirs. check, when given, sees
// each owned record once, during the first scan. The result keeps pointers to both files, so they
// must outlive it.
StatementRecords gather_statements(
    const RecordFile& accounts, const RecordFile& transactions,
    const std::function<void(std::int64_t number, std::string_view record)>& check,
    std::size_t waiting_memory) {
    auto names = std::make_shared<StatementNames>();
    std::vector<StatementRecords::Billed> billed;
    accounts.scan([&](std::int64_t number, std::string_view record) {
        if (!has_statement_balance(record)) return;
        billed.push_back({number, names->add(account_names(record))});
    });
    StatementRecords records(transactions, waiting_memory);
    records.accounts_ = &accounts;
    records.billed = std::move(billed);
    records.lists_.resize(names->size());
    records.names_ = names;
    const std::int64_t last = records.last_record_;
    if (records.billed.empty() || last <= 0) return records;
    // First each name pair's count.
    std::int64_t owned = 0;
    transactions.scan(
        [&](std::int64_t number, std::string_view record) {
            const std::uint32_t list = names->find(transaction_names(record));
            if (list == StatementNames::none) return;
            if (check) check(number, record);
            StatementRecords::List& l = records.lists_[list];
            // The scan goes up through the file, so the number left in last_number at the end is
            // the list's highest, which each_own compares with the file's last record.
            ++l.count;
            l.last_number = number;
            ++owned;
        },
        1, last);
    // Groups of the memory; larger ones when a byte cannot name so many.
    std::size_t group_bytes = records.group_memory_;
    // Adds a quarter each time, or 16 records where that is more, so even a size of 0 grows.
    // Fewer, larger groups result until 255 are enough, at the cost of more memory than was
    // allowed.
    while (!records.plan_groups(group_bytes))
        group_bytes =
            std::max(group_bytes + group_bytes / 4, group_bytes + 16 * TransactionRecord::size);
    if (owned == 0) return records;
    // Then each record's group.
    records.record_groups_.assign(static_cast<std::size_t>(last), 0);
    transactions.scan(
        [&](std::int64_t number, std::string_view record) {
            const std::uint32_t list = names->find(transaction_names(record));
            if (list == StatementNames::none) return;
            const std::uint32_t group = records.lists_[list].group;
            records.record_groups_[static_cast<std::size_t>(number - 1)] =
                static_cast<std::uint8_t>(group + 1);
            StatementRecords::Plan& plan = records.plans_[group];
            // The first and last numbers limit the search in numbers_of to the part of the file
            // where the group has records.
            if (plan.first == 0) plan.first = number;
            plan.last = number;
        },
        1, last);
    return records;
}

void print_statement_head(PrinterOut& out, const StatementHead& head, std::string_view today,
                          std::string_view account) {
    using A = AccountRecord;
    const std::string_view indent = blanks.substr(0, 7);
    print_centred_line(out, head.business_name);
    print_centred_line(out, head.business_street);
    print_centred_line(out, head.business_city_state_zip);
    print_centred_line(out, head.business_phone);
    empty_lines(out, 5);
    // The empty item takes up a zone of its own, which pushes the title one zone further right;
    // without it the title would follow the date directly in the next zone.
    out.text("Today is ")
        .text(today)
        .zone()
        .text("")
        .zone()
        .text("       *** STATEMENT OF ACCOUNT ***")
        .end_line();
    out.end_line();
    print_items(out, {indent, "STATEMENT OF:"});
    out.end_line();
    print_items(out,
                {indent, A::first_name_field.within(account), A::last_name_field.within(account)});
    print_items(out, {indent, A::street_field.within(account)});
    print_items(out, {indent, A::city_state_field.within(account), A::zip_field.within(account)});
    empty_lines(out, 4);
    out.line(equals_line);
}

// Prints one transaction and returns whether a line was used, so the caller can keep count. A
// cleared entry prints nothing and returns false.
bool print_statement_line(PrinterOut& out, const StatementEntry& entry) {
    switch (entry.kind) {
        case StatementEntry::Kind::order: {
            // The quantity's item is its number text and one blank.
            ShortText quantity = number_chars(entry.quantity);
            quantity.bytes[quantity.size++] = ' ';
            print_items(out, {"QTY ", quantity.view(), "  DESC = ", text_of(entry.description),
                              " AMOUNT  ", money_mask(5, entry.charge.dollars(), false).view(),
                              "      ", text_of(entry.date)});
            return true;
        }
        case StatementEntry::Kind::payment:
            print_items(out, {"PMT     ", " DESC = ", text_of(entry.description), " PAYMNT  ",
                              money_mask(5, entry.payment.dollars(), true).view(), "      ",
                              text_of(entry.date)});
            return true;
        case StatementEntry::Kind::cleared:
            return false;
    }
    return false;
}

namespace {

// "1234.56", "-0.05": cents as a statement shows them.
std::string cents_shown(std::int64_t cents) {
    // The sign is printed apart from the digits because division would lose it: -5 cents has 0
    // whole dollars, and comes out as "-0.05".
    const std::int64_t whole = cents < 0 ? -cents : cents;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "",
                  static_cast<long long>(whole / 100), static_cast<long long>(whole % 100));
    return text;
}

std::string right_in(std::string_view text, std::size_t width) {
    // An amount too wide for its column is kept whole and pushes the rest of the line right; no
    // digit is dropped.
    if (text.size() >= width) return std::string(text);
    return std::string(width - text.size(), ' ') + std::string(text);
}

void print_reminder(PrinterOut& out, const StatementReminder& reminder) {
    // The label and four columns make 22 + 4 * 14 = 78 characters, so the headings and amounts
    // line up and fit an 80-column line.
    constexpr std::size_t label_width = 22, column_width = 14;
    out.end_line();
    if (reminder.aging) {
        std::string heading = "AGE OF BALANCE DUE";
        heading.resize(label_width, ' ');
        std::string amounts(label_width, ' ');
        const char* ages[4] = {"CURRENT", "31-60 DAYS", "61-90 DAYS", "OVER 90 DAYS"};
        for (std::size_t b = 0; b < 4; ++b) {
            heading += right_in(ages[b], column_width);
            amounts += right_in(cents_shown((*reminder.aging)[b]), column_width);
        }
        out.line(heading);
        out.line(amounts);
    }
    if (!reminder.pay_by.empty()) out.line("PLEASE PAY BY " + reminder.pay_by);
}

}  // namespace

// Adds days to a date written MM-DD-YYYY; 30 days after January 31 in a common year is March 2.
// Text in another form, or a day that does not exist such as February 30, gives an empty string.
std::string date_after(std::string_view date, int days) {
    using namespace std::chrono;
    auto digits = [&](std::size_t at, std::size_t width) -> int {
        int v = 0;
        for (std::size_t i = at; i < at + width; ++i) {
            if (i >= date.size() || date[i] < '0' || date[i] > '9') return -1;
            v = v * 10 + (date[i] - '0');
        }
        return v;
    };
    // The length is checked first, so looking at positions 2 and 5 stays inside the text.
    if (date.size() != 10 || date[2] != '-' || date[5] != '-') return {};
    const int m = digits(0, 2), d = digits(3, 2), y = digits(6, 4);
    if (m < 0 || d < 0 || y < 0) return {};
    const year_month_day day{year{y}, month{static_cast<unsigned>(m)},
                             std::chrono::day{static_cast<unsigned>(d)}};
    if (!day.ok()) return {};
    // The sum is made on a plain count of days and turned back into a date, which carries over
    // month ends, leap days and years.
    const year_month_day later{sys_days{day} + std::chrono::days{days}};
    char text[16];
    std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(later.month()),
                  static_cast<unsigned>(later.day()), static_cast<int>(later.year()));
    return text;
}

std::string statement_customer(std::string_view account_record) {
    std::string name(trimmed(AccountRecord::first_name_field.within(account_record)));
    const std::string_view last = trimmed(AccountRecord::last_name_field.within(account_record));
    // The blank goes in only between two names, so an account with just one of them has no stray
    // space.
    if (!name.empty() && !last.empty()) name += ' ';
    name += last;
    return name;
}

// Prints the totals, the balance and, when reminder is not null, the aging and pay-by lines. The
// sums must already hold all the account's transactions.
void print_statement_foot(PrinterOut& out, const StatementSums& sums,
                          const StatementReminder* reminder) {
    auto amount = [](Money v) { return money_mask(5, v.dollars(), false); };
    out.end_line();
    print_items(out, {"TOTAL PURCHASES         = $", amount(sums.purchases()).view()});
    print_items(out, {"TOTAL TAXES             = $", amount(sums.taxes).view()});
    print_items(out, {"TOTAL DELIVERY CHARGES  = $", amount(sums.deliveries).view()});
    print_items(out, {"TOTAL PAYMENTS ON ACCT  = $", amount(sums.payments).view()});
    out.end_line();
    out.line(equals_line);
    empty_lines(out, 2);
    print_items(out,
                {"BALANCE ** DUE ** TO DATE IS    *** $", amount(sums.balance()).view(), " ***"});
    // The label above is 37 characters, so the amount starts in column 38 and this rule in column
    // 39.
    print_items(out, {blanks.substr(0, 38), "======="});
    if (reminder) print_reminder(out, *reminder);
    // Ends the page after any reminder, so the reminder stays on its own statement and the next
    // one starts on a new sheet.
    out.form_feed();
}

// Prints the totals page of the whole run. It belongs after the last statement, once
// RunTotals::add has taken in every account, and ends with a form feed of its own.
void print_run_summary(PrinterOut& out, const RunTotals& totals, std::string_view today) {
    empty_lines(out, 4);
    out.text("          TOTAL INVOICE INFORMATION PRINTED ").text(today).end_line();
    out.text(std::string(78, '=')).end_line();
    out.end_line();
    summary_line(out, "TOTAL BALANCES DUE ", totals.balances_due);
    out.end_line();
    summary_line(out, "TOTAL PAID IN ", totals.paid_in);
    summary_line(out, "TOTAL TAXES COLLECTED ", totals.taxes_collected);
    summary_line(out, "TOTAL SERVICE CHARGES ", totals.service_charges);
    out.form_feed();
}

}  // namespace px
