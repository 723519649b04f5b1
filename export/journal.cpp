// The journal: one balanced entry per transaction record of MASTER.DAT.
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "export/export.h"
#include "export/names_hash.h"
#include "export/pieces.h"
#include "store/data_names.h"
#include "store/files.h"
#include "store/kept_history.h"
#include "store/records.h"
#include "text/failure.h"

namespace px::exporting {

namespace {

using T = TransactionRecord;

constexpr std::size_t amount_column = 48;  // accounts padded so amounts line up

struct FieldNote {
    const char* name;
    Field field;
};

}  // namespace

namespace {
const ClearedRecords* kept_records = nullptr;

// The record as the journal writes it: as entered, before any clearing.
std::string_view as_entered(std::int64_t number, std::string_view record) {
    return kept_records ? kept_records->as_entered(number, record) : record;
}
}  // namespace

void use_cleared_records(const ClearedRecords* kept) {
    kept_records = kept;
}

ClearedRecords ClearedRecords::read(const std::filesystem::path& data_dir) {
    return read_file(find_data_file(data_dir, cleared_records_file));
}

ClearedRecords ClearedRecords::read_file(const std::filesystem::path& path) {
    using C = ClearedRecord;
    ClearedRecords kept;
    if (path.empty()) return kept;
    FileRead file = px::read_file(path);
    if (file.state == FileRead::State::unreadable)
        throw FileFailure("Cannot read", path.filename().string(), file.reason);
    std::vector<std::pair<std::int64_t, std::size_t>> found;  // number, at
    for (std::size_t at = 0; at + C::size <= file.bytes.size(); at += C::size) {
        const std::string_view r = std::string_view(file.bytes).substr(at, C::size);
        if (C::kind_field.of(r)[0] != C::transaction) continue;
        std::string_view digits = C::number_field.of(r);
        while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
        std::int64_t number = 0;
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (ec != std::errc() || end != digits.data() + digits.size() || number < 1) continue;
        found.emplace_back(number, at + C::record_field.offset);
    }
    for (std::size_t at = 0; at + C::size <= file.bytes.size(); at += C::size) {
        using A = AccountRecord;
        const std::string_view r = std::string_view(file.bytes).substr(at, C::size);
        if (C::kind_field.of(r)[0] != C::account) continue;
        const std::string_view account = C::record_field.of(r).substr(0, A::size);
        const std::optional<std::string> date = journal_date(C::cleared_on_field.of(r));
        const std::int64_t cents = cents_of_single(read_amount(A::balance_field.of(account)));
        if (!date || cents == 0) continue;
        kept.write_offs_.push_back(
            {*date,
             receivable_account(A::last_name_field.of(account), A::first_name_field.of(account)),
             cents});
    }
    std::stable_sort(kept.write_offs_.begin(), kept.write_offs_.end(),
                     [](const WriteOff& a, const WriteOff& b) { return a.date < b.date; });
    // The first kept of each number, as the file has them.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [number, at] : found) {
        if (!kept.numbers_.empty() && kept.numbers_.back() == number) continue;
        kept.numbers_.push_back(number);
        kept.records_.append(file.bytes, at, T::size);
    }
    return kept;
}

std::string_view ClearedRecords::as_entered(std::int64_t number, std::string_view stored) const {
    const auto at = std::lower_bound(numbers_.begin(), numbers_.end(), number);
    if (at == numbers_.end() || *at != number) return stored;
    const std::string_view kept = std::string_view(records_).substr(
        static_cast<std::size_t>(at - numbers_.begin()) * T::size, T::size);
    // The names are what a clearing leaves of a record.
    constexpr std::size_t names = T::charge_field.offset;
    if (stored.size() < T::size || stored.substr(0, names) != kept.substr(0, names)) return stored;
    return kept;
}

WriteOffMerge::WriteOffMerge(const std::vector<ClearedRecords::WriteOff>& write_offs,
                             std::string_view account, WriteText write, bool at_entry)
    : write_offs_(write_offs),
      account_(account),
      write_(std::move(write)),
      after_blank_line_(at_entry) {}

void WriteOffMerge::write_due(std::string_view before_date) {
    entries_.clear();
    auto posting = [&](std::string_view account, std::int64_t cents) {
        entries_ += "    ";
        entries_ += account;
        entries_.append(account.size() + 6 < amount_column ? amount_column - 4 - account.size() : 2,
                        ' ');
        append_money(entries_, cents);
        entries_ += '\n';
    };
    for (; next_ < write_offs_.size() &&
           (before_date.empty() || write_offs_[next_].date < before_date);
         ++next_) {
        const ClearedRecords::WriteOff& w = write_offs_[next_];
        entries_ += w.date;
        entries_ += " balance cleared\n";
        posting(account_, w.cents);
        posting(w.receivable, -w.cents);
        entries_ += '\n';
    }
    if (entries_.empty()) return;
    const std::string_view text = entries_;
    write_(std::span<const std::string_view>(&text, 1));
}

void WriteOffMerge::write(std::span<const std::string_view> text) {
    if (next_ == write_offs_.size()) {
        write_(text);
        return;
    }
    const auto is_date = [](std::string_view t) {
        return t.size() >= 10 && t[4] == '-' && t[7] == '-' && t[0] >= '0' && t[0] <= '9';
    };
    for (const std::string_view piece : text) {
        std::size_t from = 0;
        // Each entry starts after a blank line with its date.
        for (std::size_t at = 0; at < piece.size() && next_ < write_offs_.size();) {
            const bool starts = at == 0 ? after_blank_line_
                                        : at >= 2 && piece[at - 1] == '\n' && piece[at - 2] == '\n';
            if (starts && is_date(piece.substr(at)) &&
                piece.substr(at, 10) > std::string_view(write_offs_[next_].date)) {
                const std::string_view before = piece.substr(from, at - from);
                if (!before.empty()) write_(std::span<const std::string_view>(&before, 1));
                from = at;
                write_due(piece.substr(at, 10));
            }
            const std::size_t blank = piece.find("\n\n", at);
            if (blank == std::string_view::npos) break;
            at = blank + 2;
        }
        const std::string_view rest = piece.substr(from);
        if (!rest.empty()) write_(std::span<const std::string_view>(&rest, 1));
        after_blank_line_ =
            piece.size() >= 2 ? piece.ends_with("\n\n") : after_blank_line_ && piece == "\n";
    }
}

void WriteOffMerge::finish() {
    write_due({});
}

// The accounts of the shop's own, beside the customers'.
constexpr const char* shop_accounts[] = {"Assets:Cash", "Equity:Opening Balances",
                                         "Income:Delivery", "Income:Sales",
                                         "Liabilities:Sales Tax"};

void JournalWriter::header(const std::vector<std::string>& receivables) {
    header_of_accounts(std::vector<std::string_view>(receivables.begin(), receivables.end()));
}

void JournalWriter::header_of_accounts(const std::vector<std::string_view>& receivables) {
    *out_ += "; The shop's charge accounts, exported by PETALYX from ";
    *out_ += transactions_file;
    *out_ +=
        ": one entry per\n"
        "; transaction record in date order (the records of one date in file order),\n"
        "; its record number in parentheses. Amounts in dollars.\n\n"
        "commodity $\n\n";
    for (const char* account : shop_accounts) {
        *out_ += "account ";
        *out_ += account;
        *out_ += '\n';
    }
    for (const std::string_view account : receivables) {
        *out_ += "account ";
        *out_ += account;
        *out_ += '\n';
    }
    *out_ += '\n';
}

namespace {

std::size_t hash_of(const std::array<char, 36>& names) {
    return names_hash(names);
}

}  // namespace

JournalWriter::PostingHead::PostingHead(std::string_view account) {
    text = "    ";
    text += account;
    text.append(text.size() + 2 < amount_column ? amount_column - text.size() : 2, ' ');
    if (text.size() <= block.size()) std::copy(text.begin(), text.end(), block.begin());
}

namespace {
const AccountTable* shared_accounts = nullptr;
}  // namespace

void use_account_table(const AccountTable* table) {
    shared_accounts = table;
}

std::uint32_t AccountTable::find(const Names& names, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint32_t index = slots_[at];
        if (index == none || this->names(index) == names) return index;
    }
}

void AccountTable::put(std::uint32_t index, std::size_t hash) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at] != none) at = (at + 1) & mask;
    slots_[at] = index;
}

std::uint32_t AccountTable::add(const Names& names, std::size_t hash) {
    if (const std::uint32_t found = find(names, hash); found != none) return found;
    const auto index = static_cast<std::uint32_t>(size_);
    if (size_ % per_block == 0) names_.push_back(std::make_unique<Names[]>(per_block));
    names_[size_ / per_block][size_ % per_block] = names;
    ++size_;
    if (size_ * 2 > slots_.size()) {
        slots_.assign(slots_.size() * 2, none);
        for (std::uint32_t i = 0; i < size_; ++i) put(i, names_hash(this->names(i)));
    } else {
        put(index, hash);
    }
    return index;
}

void AccountTable::name_accounts() {
    heads_.clear();
    head_at_.assign(1, 0);
    head_at_.reserve(size_ + 1);
    account_size_.clear();
    account_size_.reserve(size_);
    // The room of every head first: a string grown head by head doubles.
    std::size_t room = 0;
    for (std::uint32_t i = 0; i < size_; ++i) {
        const Names& names = this->names(i);
        room += JournalWriter::PostingHead(
                    receivable_account({names.data(), 18}, {names.data() + 18, 18}))
                    .text.size();
    }
    heads_.reserve(room);
    for (std::uint32_t i = 0; i < size_; ++i) {
        const Names& names = this->names(i);
        const JournalWriter::PostingHead head(
            receivable_account({names.data(), 18}, {names.data() + 18, 18}));
        heads_ += head.text;
        head_at_.push_back(static_cast<std::uint32_t>(heads_.size()));
        account_size_.push_back(static_cast<std::uint16_t>(
            std::min<std::size_t>(head.text.find_last_not_of(' ') - 3, 0xffff)));
    }
}

std::vector<std::string_view> AccountTable::sorted_accounts() const {
    std::vector<std::string_view> sorted;
    sorted.reserve(size());
    for (std::uint32_t i = 0; i < size(); ++i) sorted.push_back(account(i));
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

std::vector<std::string> JournalWriter::Plan::receivables() const {
    const std::vector<std::string_view> sorted = accounts->sorted_accounts();
    return {sorted.begin(), sorted.end()};
}

std::string_view JournalWriter::account_of(std::string_view last, std::string_view first) {
    Names names;
    std::memcpy(names.data(), last.data(), 18);
    std::memcpy(names.data() + 18, first.data(), 18);
    const std::size_t hash = hash_of(names);
    if (shared_accounts) {
        if (const std::uint32_t index = shared_accounts->find(names, hash);
            index != AccountTable::none)
            return shared_accounts->head(index);
    }
    Recent& recent = recent_[hash % recent_.size()];
    if (!recent.made || recent.names != names) {
        recent.names = names;
        recent.made = true;
        // As PostingHead, in the room of the one made here before.
        recent.head.assign("    ");
        append_receivable_account(recent.head, last, first);
        recent.head.append(
            recent.head.size() + 2 < amount_column ? amount_column - recent.head.size() : 2, ' ');
    }
    return recent.head;
}

namespace {

// The stored names of a record (last then first) as they key the accounts.
JournalWriter::Names names_of(std::string_view record) {
    JournalWriter::Names names;
    std::memcpy(names.data(), T::last_name_field.of(record).data(), 18);
    std::memcpy(names.data() + 18, T::first_name_field.of(record).data(), 18);
    return names;
}

// A date as a number that sorts as the date: YYYYMMDD.
std::uint32_t date_key(const char* iso) {
    std::uint32_t key = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        key = key * 10 + static_cast<std::uint32_t>(iso[i] - '0');
    return key;
}

// A stored date's digits MM-DD-YYYY (or MM/DD/YYYY) as YYYYMMDD, without
// asking whether it is a calendar date: 0 when it is not of that form. A
// calendar date's key is its date_key.
std::uint32_t date_digits_key(std::string_view stored) {
    if (stored.size() < 10 || (stored[2] != '-' && stored[2] != '/') ||
        (stored[5] != '-' && stored[5] != '/'))
        return 0;
    std::uint32_t key = 0;
    for (int i : {6, 7, 8, 9, 0, 1, 3, 4}) {
        const unsigned digit = static_cast<unsigned char>(stored[i]) - '0';
        if (digit > 9) return 0;
        key = key * 10 + digit;
    }
    return key;
}

// How far ahead a record's date is compared, to tell a record dated later
// than the records after it (moved) from the first of a new date (kept).
constexpr std::size_t look_ahead = 64;

}  // namespace

namespace {

// The dates and names of a piece of MASTER.DAT, read on a worker for the
// plan: for each record its date key, as its entry is dated (bit 31 set
// when no date before it can be read, so it is dated 1900-01-01; bit 30 set
// when the names follow, which this worker sees first), 4 bytes, then
// those names, 36 bytes.
class PlanReader {
public:
    static constexpr std::uint32_t no_date_before = 1u << 31, names_follow = 1u << 30,
                                   undated = 1u << 29;  // its own date cannot be read
    using Carry = JournalWriter::Carry;
    explicit PlanReader(std::string& out) : out_(&out) {}
    static Carry carry_after(std::string_view records, std::size_t record_size, Carry before) {
        return JournalWriter::carry_after(records, record_size, before);
    }
    void begin_piece(std::string& out, const Carry& carry) {
        out_ = &out;
        carry_ = carry;
    }
    void add(std::int64_t number, std::string_view record) {
        record = as_entered(number, record);
        char iso[10];
        std::uint32_t key = 0;
        const std::string_view date = T::date_field.of(record);
        if (put_journal_date(date, iso)) {
            std::copy(date.begin(), date.end(), carry_.date.begin());
            carry_.has = true;
            key = date_key(iso);
        } else if (carry_.has) {
            put_journal_date({carry_.date.data(), carry_.date.size()}, iso);
            key = date_key(iso) | undated;
        } else {
            key = 19000101 | no_date_before | undated;
        }
        // Names this worker sent in an earlier piece are in the table by
        // the time this piece is read there (in file order).
        const JournalWriter::Names names = names_of(record);
        const std::size_t hash = hash_of(names);
        Recent& recent = recent_[hash % recent_.size()];
        const bool follow = !recent.seen || recent.names != names;
        if (follow) {
            key |= names_follow;
            recent = {names, true};
        }
        char bytes[4 + 8 + 36];
        std::memcpy(bytes, &key, 4);
        const std::uint64_t hash64 = hash;
        std::memcpy(bytes + 4, &hash64, 8);
        std::memcpy(bytes + 12, names.data(), 36);
        out_->append(bytes, follow ? sizeof bytes : 4);
    }
    Marked take_marked() { return {}; }

private:
    std::string* out_;
    Carry carry_;
    // The names sent last, by their hash: a few thousand, so that a shop's
    // regular customers are sent once, in a table of a fixed size.
    struct Recent {
        JournalWriter::Names names{};
        bool seen = false;
    };
    std::vector<Recent> recent_ = std::vector<Recent>(1024);
};

// The carry a moved record is written with, from its key: its date is
// the one its entry is dated with, so as stored it writes the same.
JournalWriter::Carry carry_of_key(std::uint32_t key, bool no_date_before) {
    JournalWriter::Carry carry;
    if (no_date_before) return carry;
    // MM-DD-YYYY from YYYYMMDD.
    static constexpr int from[] = {4, 5, -1, 6, 7, -1, 0, 1, 2, 3};
    char digits[8];
    for (int i = 7; i >= 0; --i, key /= 10) digits[i] = static_cast<char>('0' + key % 10);
    for (int i = 0; i < 10; ++i) carry.date[i] = from[i] < 0 ? '-' : digits[from[i]];
    carry.has = true;
    return carry;
}

}  // namespace

JournalWriter::Plan JournalWriter::plan(const RecordFile& master, const JournalPlanSizes& sizes) {
    Plan plan;
    if (!master.is_open()) return plan;
    // Each record's date key; a record is decided when the records it is
    // compared with ahead are read (or the file ends).
    struct Pending {
        std::uint32_t key = 0;
        bool no_date_before = false;
    };
    std::vector<Pending> window(look_ahead + 1);
    std::deque<std::int64_t> lowest;  // numbers in the window, ascending keys: the least first
    auto key_of = [&](std::int64_t n) -> std::uint32_t {
        return window[static_cast<std::size_t>(n) % window.size()].key;
    };

    // The records kept in place, whose dates never go down: the first of
    // each date, to find where an earlier record goes in among them.
    std::vector<std::pair<std::uint32_t, std::int64_t>> first_of_date;
    std::uint32_t kept_key = 0;
    // Moved records that go before a kept record not read yet: the least
    // date, then the lowest number, on top.
    using Waiting = std::pair<std::uint32_t, std::int64_t>;
    std::priority_queue<Waiting, std::vector<Waiting>, std::greater<>> waiting;
    std::vector<Moved<Carry>> moved;  // in file order
    std::int64_t last_read = 0;

    auto decide = [&](std::int64_t n) {
        while (!lowest.empty() && lowest.front() <= n) lowest.pop_front();
        const Pending& p = window[static_cast<std::size_t>(n) % window.size()];
        // Later than most of the records ahead (a record cleared in place
        // among them, or the last of a day before earlier days go on): a
        // record earlier than one ahead, but not than most, is kept, and
        // the few earlier ones moved.
        bool later_than_next = false;
        if (!lowest.empty() && p.key > key_of(lowest.front()) && p.key >= kept_key) {
            std::int64_t earlier = 0;
            for (std::int64_t ahead = n + 1; ahead <= last_read; ++ahead)
                earlier += key_of(ahead) < p.key;
            later_than_next = 2 * earlier > std::max<std::int64_t>(last_read - n, 2);
        }
        if (!later_than_next && p.key >= kept_key) {
            kept_key = p.key;
            if (first_of_date.empty() || first_of_date.back().first < p.key)
                first_of_date.emplace_back(p.key, n);
            for (; !waiting.empty() && waiting.top().first <= p.key; waiting.pop())
                moved[static_cast<std::size_t>(waiting.top().second)].before = n;
            return;
        }
        const auto after = std::upper_bound(
            first_of_date.begin(), first_of_date.end(), p.key,
            [](std::uint32_t key, const auto& first) { return key < first.first; });
        if (plan.by_dates) return;
        moved.push_back({n, after == first_of_date.end() ? 0 : after->second, p.key,
                         carry_of_key(p.key, p.no_date_before)});
        if (after == first_of_date.end())
            waiting.emplace(p.key, static_cast<std::int64_t>(moved.size() - 1));
        if (moved.size() > sizes.most_moved) {  // too many to hold: by dates
            plan.by_dates = true;
            moved = {};
            waiting = {};
        }
    };
    // Each date's records, looked up once for a run of one date.
    std::map<std::uint32_t, Plan::DateRecords> dates;
    Plan::DateRecords* date_at = nullptr;
    auto count_date = [&](std::int64_t n, std::uint32_t key) {
        if (!date_at || date_at->key != key) {
            date_at = &dates[key];
            if (date_at->count == 0) *date_at = {key, 0, n, n};
        }
        ++date_at->count;
        date_at->last = n;
    };
    auto read = [&](std::uint32_t key) {
        const std::int64_t n = ++last_read;
        Pending& p = window[static_cast<std::size_t>(n) % window.size()];
        p.no_date_before = (key & PlanReader::no_date_before) != 0;
        p.key =
            key & ~(PlanReader::no_date_before | PlanReader::names_follow | PlanReader::undated);
        count_date(n, p.key);
        if (key & PlanReader::undated)
            plan.undated.emplace_back(n,
                                      p.key | (p.no_date_before ? PlanReader::no_date_before : 0));
        while (!lowest.empty() && key_of(lowest.back()) >= p.key) lowest.pop_back();
        lowest.push_back(n);
        if (n > static_cast<std::int64_t>(look_ahead))
            decide(n - static_cast<std::int64_t>(look_ahead));
    };

    // The dates and names are read on the workers; the records are decided
    // here, in file order.
    format_in_pieces<PlanReader>(
        master, "",
        [&](std::span<const std::string_view> pieces) {
            for (const std::string_view piece : pieces) {
                for (std::size_t at = 0; at + 4 <= piece.size();) {
                    std::uint32_t key;
                    std::memcpy(&key, piece.data() + at, 4);
                    at += 4;
                    if (key & PlanReader::names_follow) {
                        std::uint64_t hash;
                        std::memcpy(&hash, piece.data() + at, 8);
                        Names first_seen;
                        std::memcpy(first_seen.data(), piece.data() + at + 8, 36);
                        plan.accounts->add(first_seen, static_cast<std::size_t>(hash));
                        at += 8 + 36;
                    }
                    read(key);
                }
            }
        },
        PieceSizes{.input_bytes = sizes.piece_bytes});
    for (std::int64_t n =
             std::max<std::int64_t>(1, last_read - static_cast<std::int64_t>(look_ahead) + 1);
         n <= last_read; ++n)
        decide(n);

    plan.accounts->name_accounts();
    if (plan.by_dates) {
        for (const auto& [key, records] : dates) plan.dates.push_back(records);
        return plan;
    }
    plan.undated = {};
    plan.moves.taken_out.reserve(moved.size());
    for (const Moved<Carry>& m : moved) plan.moves.taken_out.push_back(m.number);
    std::stable_sort(moved.begin(), moved.end(), [](const Moved<Carry>& a, const Moved<Carry>& b) {
        const auto place = [](const Moved<Carry>& m) {
            return m.before == 0 ? std::numeric_limits<std::int64_t>::max() : m.before;
        };
        return std::pair(place(a), a.order) < std::pair(place(b), b.order);
    });
    plan.moves.put_in = std::move(moved);
    return plan;
}

Marked JournalWriter::write_by_dates(const RecordFile& master, const Plan& plan,
                                     std::string_view lead, const WriteText& write,
                                     std::size_t group_bytes, std::size_t piece_bytes) {
    using Workers = PieceWorkers<JournalWriter>;
    using Piece = Workers::Piece;
    const unsigned threads = export_workers();
    std::vector<Piece> ring(threads + 2);
    Workers workers(threads, T::size);  // after the ring: stopped before it goes
    const std::size_t per_piece = std::max<std::size_t>(1, piece_bytes / T::size);
    Marked marked;
    write(std::span<const std::string_view>(&lead, 1));

    // A group's records, each at its place by date then number: room for
    // the largest group taken once (grown group by group, a string doubles).
    std::string records;
    std::vector<std::int64_t> numbers;
    std::vector<std::uint32_t> keys;
    {
        std::int64_t largest = 0;
        for (std::size_t from = 0; from < plan.dates.size();) {
            std::int64_t count = 0;
            std::size_t to = from;
            do {
                count += plan.dates[to].count;
                ++to;
            } while (to < plan.dates.size() &&
                     static_cast<std::size_t>(count + plan.dates[to].count) * T::size <=
                         group_bytes);
            largest = std::max(largest, count);
            from = to;
        }
        records.reserve(static_cast<std::size_t>(largest) * T::size);
        numbers.reserve(static_cast<std::size_t>(largest));
        keys.reserve(static_cast<std::size_t>(largest));
    }
    for (std::size_t from = 0; from < plan.dates.size();) {
        std::size_t to = from;
        std::int64_t count = 0, first = plan.dates[from].first, last = plan.dates[from].last;
        std::vector<std::int64_t> next_place, place_end;
        do {
            next_place.push_back(count);
            count += plan.dates[to].count;
            place_end.push_back(count);
            first = std::min(first, plan.dates[to].first);
            last = std::max(last, plan.dates[to].last);
            ++to;
        } while (to < plan.dates.size() &&
                 static_cast<std::size_t>(count + plan.dates[to].count) * T::size <= group_bytes);
        // Every place gathered is written whole; one left empty has no number.
        records.resize(static_cast<std::size_t>(count) * T::size);
        numbers.assign(static_cast<std::size_t>(count), 0);
        keys.assign(static_cast<std::size_t>(count), 0);
        const auto group_begin = plan.dates.begin() + static_cast<std::ptrdiff_t>(from);
        const auto group_end = plan.dates.begin() + static_cast<std::ptrdiff_t>(to);
        char iso[10];
        master.scan(
            [&](std::int64_t n, std::string_view record) {
                record = as_entered(n, record);
                // Most records read are of other groups: told by the digits
                // alone when no record's own date is unreadable.
                if (plan.undated.empty()) {
                    const std::uint32_t digits = date_digits_key(T::date_field.of(record));
                    if (digits != 0 && (digits < group_begin->key || digits > (group_end - 1)->key))
                        return;
                }
                std::uint32_t key = 0;
                if (put_journal_date(T::date_field.of(record), iso)) {
                    key = date_key(iso);
                } else {
                    const auto undated = std::lower_bound(plan.undated.begin(), plan.undated.end(),
                                                          std::pair(n, std::uint32_t{0}));
                    if (undated == plan.undated.end() || undated->first != n) return;
                    key = undated->second;
                }
                const std::uint32_t date = key & ~PlanReader::no_date_before;
                if (date < group_begin->key || date > (group_end - 1)->key) return;
                const auto at = std::lower_bound(
                    group_begin, group_end, date,
                    [](const Plan::DateRecords& d, std::uint32_t k) { return d.key < k; });
                if (at == group_end || at->key != date) return;
                const auto date_index = static_cast<std::size_t>(at - group_begin);
                if (next_place[date_index] == place_end[date_index]) return;  // not counted
                const auto place = static_cast<std::size_t>(next_place[date_index]++);
                std::memcpy(records.data() + place * T::size, record.data(), T::size);
                numbers[place] = n;
                keys[place] = key;
            },
            first, last);

        // The group in pieces, each record written with the date it carries.
        const auto pieces = (numbers.size() + per_piece - 1) / per_piece;
        std::size_t started = 0, finished = 0;
        auto start_one = [&] {
            Piece& piece = ring[started % ring.size()];
            const std::size_t begin = started * per_piece;
            const std::size_t end = std::min(begin + per_piece, numbers.size());
            piece.records.clear();
            piece.first = 0;
            piece.carry = {};
            piece.taken_out.clear();
            piece.put_in.clear();
            piece.moved_records.clear();
            piece.moved_records.reserve(per_piece * T::size);  // once: appends would double it
            piece.put_in.reserve(per_piece);
            for (std::size_t i = begin; i < end; ++i) {
                if (numbers[i] == 0) continue;  // counted, but gone since
                piece.moved_records.append(records, i * T::size, T::size);
                const bool none_before = (keys[i] & PlanReader::no_date_before) != 0;
                const std::uint32_t date = keys[i] & ~PlanReader::no_date_before;
                piece.put_in.push_back({numbers[i], 0, date, carry_of_key(date, none_before)});
            }
            workers.start(piece);
            ++started;
        };
        while (finished < pieces) {
            while (started < pieces && started - finished < ring.size()) start_one();
            Piece& piece = ring[finished % ring.size()];
            workers.wait(piece);
            if (piece.error) std::rethrow_exception(piece.error);
            ++finished;
            marked.append(piece.marked);
            const std::string_view text = piece.text;
            write(std::span<const std::string_view>(&text, 1));
        }
        from = to;
    }
    return marked;
}

JournalWriter::Carry JournalWriter::carry_after(std::string_view records, std::size_t record_size,
                                                Carry before) {
    char iso[10];
    for (std::size_t end = records.size() / record_size * record_size; end > 0;
         end -= record_size) {
        const std::string_view date = T::date_field.of(records.substr(end - record_size));
        if (!put_journal_date(date, iso)) continue;
        Carry after;
        std::copy(date.begin(), date.end(), after.date.begin());
        after.has = true;
        return after;
    }
    return before;
}

namespace {

char* put(char* p, std::string_view text) {
    return std::copy(text.begin(), text.end(), p);
}

// One posting line: its start, the amount.
char* put_posting(char* p, std::string_view head, std::int64_t cents) {
    std::memcpy(p, head.data(), head.size());
    p = put_money(p + head.size(), cents);
    *p++ = '\n';
    return p;
}

// The most an entry's lines take besides its notes: the date line with a
// description of 3-byte glyphs, and six postings to the longest account.
constexpr std::size_t entry_room =
    64 + 3 * T::description_field.width +
    6 * (amount_column + 3 * (T::last_name_field.width + T::first_name_field.width) + 64);

}  // namespace

void JournalWriter::add(std::int64_t number, std::string_view record) {
    record = as_entered(number, record);
    const std::string_view first = T::first_name_field.of(record);
    const std::string_view last = T::last_name_field.of(record);
    const Kind kind = kind_of(record);

    // The notes of a record that has to be marked; nearly every record has none.
    notes_.clear();
    auto note_start = [&] {
        notes_ += "    ; record ";
        append_number(notes_, number);
        notes_ += ": ";
    };

    // The date goes straight to the entry; the last good one is kept as
    // stored and written again for a record whose own date cannot be read.
    char entry[entry_room];
    const std::string_view stored_date = T::date_field.of(record);
    if (put_journal_date(stored_date, entry)) {
        std::memcpy(last_good_date_.date.data(), stored_date.data(), last_good_date_.date.size());
        last_good_date_.has = true;
    } else {
        note_start();
        notes_ += "date \"";
        append_journal_text(notes_, stored_date);
        notes_ += "\" cannot be read; ";
        if (last_good_date_.has) {
            notes_ += "dated as the record before it";
            put_journal_date({last_good_date_.date.data(), last_good_date_.date.size()}, entry);
        } else {
            notes_ += "no good date before it, dated 1900-01-01";
            std::memcpy(entry, "1900-01-01", 10);
        }
        notes_ += '\n';
    }

    static const FieldNote amount_fields[] = {{"charge", T::charge_field},
                                              {"tax", T::tax_field},
                                              {"delivery", T::delivery_field},
                                              {"payment", T::payment_field}};
    // Each amount to the cent as the statement prints it: the charge is
    // held in double, tax, delivery and payment in single (a payment of
    // 38.245 prints 38.24).
    std::int64_t cents[4];
    for (int i = 0; i < 4; ++i) {
        const std::string_view stored = amount_fields[i].field.of(record);
        const Amount amount = read_amount(stored);
        cents[i] = i == 0 ? cents_of(amount) : cents_of_single(amount);
        if (amount.ok()) continue;
        note_start();
        notes_ += amount_fields[i].name;
        notes_ += " \"";
        append_journal_text(notes_, stored);
        notes_ += amount.status == Amount::Status::not_a_number ? "\" is not a number"
                                                                : "\" is out of range";
        notes_ += "; taken as ";
        append_money(notes_, cents[i]);
        notes_ += '\n';
    }
    const auto [charge, tax, delivery, payment] = cents;
    if (!notes_.empty()) marked_.push_back(number);

    char* p = entry + 10;
    p = put(p, " (");
    p = put_number(p, number);
    *p++ = ')';
    char* const before_description = p;
    *p++ = ' ';
    p = put_journal_text(p, T::description_field.of(record));
    if (p == before_description + 1) p = before_description;  // no description: no blank
    *p++ = '\n';
    if (!notes_.empty()) {
        out_->append(entry, p);
        *out_ += notes_;
        p = entry;
    }
    char* const postings = p;

    static const PostingHead opening_head("Equity:Opening Balances"), sales_head("Income:Sales"),
        sales_tax_head("Liabilities:Sales Tax"), delivery_head("Income:Delivery"),
        cash_head("Assets:Cash");
    static const std::string_view opening = opening_head.text, sales = sales_head.text,
                                  sales_tax = sales_tax_head.text,
                                  delivery_income = delivery_head.text, cash = cash_head.text;
    const std::string_view receivable = account_of(last, first);
    auto post = [&](std::string_view account, std::int64_t amount) {
        if (amount != 0) p = put_posting(p, account, amount);
    };
    // The charge holds the tax and the delivery; the rest is the sale (or,
    // brought forward, the opening balance), so the entry balances exactly.
    post(receivable, charge);
    post(kind == Kind::brought_forward ? opening : sales, -(charge - tax - delivery));
    post(sales_tax, -tax);
    post(delivery_income, -delivery);
    post(cash, payment);
    post(receivable, -payment);
    // A cleared record: an entry of nothing.
    if (p == postings) p = put_posting(p, receivable, 0);
    *p++ = '\n';
    out_->append(entry, p);
}

}  // namespace px::exporting
