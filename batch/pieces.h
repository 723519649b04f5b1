// The export's formatting spread over worker threads, in pieces of
// consecutive records, while every file operation stays on the calling
// thread in the order one pass makes them: it reads a piece, hands it out,
// and writes the pieces' text in file order, a megabyte or more at a time.
//
// Each worker keeps one writer for all its pieces (and so its own table of
// accounts). What a record carries to the records after it (the journal's
// last readable date) is worked out by the calling thread from the pieces
// before, so a piece's text is the text one writer going through the whole
// file writes there. A Writer has, besides header() and add():
//   Writer::Carry                   what goes on from record to record
//   Writer::carry_after(records, record_size, before)   what records leave
//   writer.begin_piece(out, carry)  goes on, into `out`, after what another
//                                   writer wrote before
//   writer.take_marked()            the numbers marked since the last take
//
//   const Marked marked = format_in_pieces<JournalWriter>(
//       master, header, [&](std::span<const std::string_view> text) { out.write(text); });
//
// A writer whose records go in another order than the file's (the journal,
// in date order) is given the few records out of their place as Moves: each
// is taken out where it stands and written before another record, read
// again on its own; the rest keep their order, so nothing but the moved
// records is held apart from the pieces. Such a writer also has
//   writer.carry()                  what it carries on at this record
//
// A worker's failure (memory) is thrown here when its piece's turn comes; a
// failure of `write` stops the workers before it leaves.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "batch/export.h"
#include "store/records.h"

namespace px::exporting {

// The workers a file is formatted on: none (this thread formats it) on a
// machine of one processor; at most 4, past which writing is the limit.
unsigned export_workers();

// How a file is cut up: the workers, the input of a piece, and the least
// the output is written in (the last write excepted).
struct PieceSizes {
    unsigned workers = export_workers();
    std::size_t input_bytes = 256 << 10;
    std::size_t least_write = 1 << 20;
};
// The most pieces that wait to be written together.
constexpr std::size_t most_gathered_pieces = 8;

template <class Writer>
class PieceWorkers {
public:
    struct Piece {
        std::string records;     // whole records, in order
        std::int64_t first = 0;  // the number of the first
        typename Writer::Carry carry{};
        // Records of this piece written elsewhere, and records written here
        // before one of this piece's (or, `before` 0, after its last), each
        // of `moved_records` in the order of `put_in`.
        std::vector<std::int64_t> taken_out;
        std::vector<Moved<typename Writer::Carry>> put_in;
        std::string moved_records;
        std::string text;
        Marked marked;
        std::exception_ptr error;
        bool done = false;
    };

    // A machine that will not start as many threads formats on those it
    // started, or on this one.
    PieceWorkers(unsigned workers, std::size_t record_size) : record_size_(record_size) {
        try {
            for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
        }
    }
    ~PieceWorkers() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        to_do_changed_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    PieceWorkers(const PieceWorkers&) = delete;
    PieceWorkers& operator=(const PieceWorkers&) = delete;

    // Without workers the piece is formatted at once.
    void start(Piece& piece) {
        if (threads_.empty()) return format(own_, piece);
        {
            std::lock_guard lock(mutex_);
            piece.done = false;
            to_do_.push_back(&piece);
        }
        to_do_changed_.notify_one();
    }
    void wait(Piece& piece) {
        if (threads_.empty()) return;
        std::unique_lock lock(mutex_);
        piece_done_.wait(lock, [&] { return piece.done; });
    }

private:
    void format(Writer& writer, Piece& piece) const {
        try {
            piece.text.clear();
            writer.begin_piece(piece.text, piece.carry);
            const std::string_view records = piece.records;
            std::int64_t number = piece.first;
            if (piece.taken_out.empty() && piece.put_in.empty()) {
                for (std::size_t at = 0; at + record_size_ <= records.size(); at += record_size_)
                    writer.add(number++, records.substr(at, record_size_));
            } else {
                format_with_moves(writer, piece);
            }
            piece.marked = writer.take_marked();
            piece.error = nullptr;
        } catch (...) {
            piece.error = std::current_exception();
        }
    }

    // Each moved record is written with what the file carries on to it;
    // the records after it go on from their own records before them, a
    // record taken out among them.
    void format_with_moves(Writer& writer, Piece& piece) const {
        if constexpr (requires(const Writer& w) { w.carry(); }) {
            const std::string_view records = piece.records;
            const std::string_view moved = piece.moved_records;
            std::size_t put = 0, taken = 0;
            auto put_before = [&](std::int64_t number) {
                for (; put < piece.put_in.size() && piece.put_in[put].before == number; ++put) {
                    const typename Writer::Carry own = writer.carry();
                    writer.begin_piece(piece.text, piece.put_in[put].carry);
                    writer.add(piece.put_in[put].number,
                               moved.substr(put * record_size_, record_size_));
                    writer.begin_piece(piece.text, own);
                }
            };
            std::int64_t number = piece.first;
            for (std::size_t at = 0; at + record_size_ <= records.size();
                 at += record_size_, ++number) {
                put_before(number);
                const std::string_view record = records.substr(at, record_size_);
                if (taken < piece.taken_out.size() && piece.taken_out[taken] == number) {
                    ++taken;
                    writer.begin_piece(piece.text,
                                       Writer::carry_after(record, record_size_, writer.carry()));
                } else {
                    writer.add(number, record);
                }
            }
            put_before(0);
        }
    }

    void work() {
        std::string unused;
        Writer writer(unused);
        for (;;) {
            Piece* piece = nullptr;
            {
                std::unique_lock lock(mutex_);
                to_do_changed_.wait(lock, [&] { return stopping_ || !to_do_.empty(); });
                if (stopping_) return;
                piece = to_do_.front();
                to_do_.pop_front();
            }
            format(writer, *piece);
            {
                std::lock_guard lock(mutex_);
                piece->done = true;
            }
            piece_done_.notify_all();
        }
    }

    const std::size_t record_size_;
    std::string unused_;
    Writer own_{unused_};
    std::mutex mutex_;
    std::condition_variable to_do_changed_, piece_done_;
    std::deque<Piece*> to_do_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Writes `lead`, then the text of every whole record of `input`, through
// write(std::span<const std::string_view>): in file order, from this
// thread, in writes of sizes.least_write or more (or of as many pieces as
// wait to be written at most), the last one always
// (empty when nothing is left). Returns the numbers marked, in file order.
// A file that shrinks while it is read ends where it ends.
//
// With `moves`, the records they take out are written in their new places
// instead; the numbers marked are then in file order still.
template <class Writer, class Write>
Marked format_in_pieces(const RecordFile& input, std::string_view lead, Write&& write,
                        const PieceSizes& sizes = {},
                        const Moves<typename Writer::Carry>& moves = {}) {
    using Pieces = PieceWorkers<Writer>;
    using Piece = typename Pieces::Piece;
    const std::size_t size = input.record_size();
    const std::int64_t total = input.whole_count();
    const std::size_t per_piece = std::max<std::size_t>(1, sizes.input_bytes / size);
    // Pieces waiting to be written, and enough on their way that the
    // workers are not idle while this thread writes; their buffers go
    // round, so memory stays flat.
    std::vector<Piece> ring(sizes.workers + 2 + most_gathered_pieces);
    Pieces pieces(sizes.workers, size);  // after the ring: stopped before it goes

    Marked marked;
    std::vector<std::string_view> gathered{lead};
    std::size_t gathered_bytes = lead.size();
    typename Writer::Carry carry{};
    std::int64_t next = 1;
    std::size_t started = 0, finished = 0, written = 0;  // counts of pieces
    std::size_t taken = 0, put = 0;                      // of the moves handed out
    bool moves_left = !moves.empty();
    auto more_to_read = [&] { return next <= total || moves_left; };
    // The moves that fall in the records from `first` to `last`; all that
    // are left when these are the last.
    auto hand_out_moves = [&](Piece& piece, std::int64_t first, std::int64_t last) {
        piece.taken_out.clear();
        piece.put_in.clear();
        piece.moved_records.clear();
        if (!moves_left) return;
        const bool at_end = next > total;
        for (; taken < moves.taken_out.size() && moves.taken_out[taken] <= last; ++taken)
            piece.taken_out.push_back(moves.taken_out[taken]);
        for (; put < moves.put_in.size(); ++put) {
            const Moved<typename Writer::Carry>& m = moves.put_in[put];
            if (!at_end && (m.before == 0 || m.before > last)) break;
            piece.put_in.push_back(m);
            if (m.before < first || m.before > last) piece.put_in.back().before = 0;
            const std::size_t at = piece.moved_records.size();
            piece.moved_records.resize(at + size);
            if (input.read_into((m.number - 1) * static_cast<std::int64_t>(size),
                                piece.moved_records.data() + at, size) != size) {
                piece.put_in.pop_back();  // the file shrank under us
                piece.moved_records.resize(at);
            }
        }
        moves_left = !at_end;
    };
    auto start_one = [&] {
        Piece& piece = ring[started % ring.size()];
        const auto want = static_cast<std::size_t>(
            std::clamp<std::int64_t>(total - next + 1, 0, static_cast<std::int64_t>(per_piece)));
        piece.records.resize(want * size);
        const std::size_t got = want == 0
                                    ? 0
                                    : input.read_into((next - 1) * static_cast<std::int64_t>(size),
                                                      piece.records.data(), piece.records.size()) /
                                          size;
        if (got == 0) next = total + 1;  // the end, or the file shrank under us
        piece.records.resize(got * size);
        piece.first = next;
        piece.carry = carry;
        carry = Writer::carry_after(piece.records, size, carry);
        next += static_cast<std::int64_t>(got);
        hand_out_moves(piece, piece.first, piece.first + static_cast<std::int64_t>(got) - 1);
        if (got == 0 && piece.put_in.empty()) return;
        pieces.start(piece);
        ++started;
    };
    auto write_gathered = [&] {
        write(std::span<const std::string_view>(gathered));
        gathered.clear();
        gathered_bytes = 0;
        written = finished;
    };
    for (;;) {
        while (started - written < ring.size() && more_to_read()) start_one();
        if (finished == started) break;
        Piece& piece = ring[finished % ring.size()];
        pieces.wait(piece);
        if (piece.error) std::rethrow_exception(piece.error);
        ++finished;
        marked.append(piece.marked);
        gathered.push_back(piece.text);
        gathered_bytes += piece.text.size();
        if (gathered_bytes >= sizes.least_write || finished - written >= most_gathered_pieces)
            write_gathered();
    }
    write_gathered();
    return marked;
}

}  // namespace px::exporting
