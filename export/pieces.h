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

#include "export/export.h"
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
            for (std::size_t at = 0; at + record_size_ <= records.size(); at += record_size_)
                writer.add(number++, records.substr(at, record_size_));
            piece.marked = writer.take_marked();
            piece.error = nullptr;
        } catch (...) {
            piece.error = std::current_exception();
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
template <class Writer, class Write>
Marked format_in_pieces(const RecordFile& input, std::string_view lead, Write&& write,
                        const PieceSizes& sizes = {}) {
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
    auto more_to_read = [&] { return next <= total; };
    auto start_one = [&] {
        Piece& piece = ring[started % ring.size()];
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(per_piece, total - next + 1));
        piece.records.resize(want * size);
        const std::size_t got = input.read_into((next - 1) * static_cast<std::int64_t>(size),
                                                piece.records.data(), piece.records.size()) /
                                size;
        if (got == 0) {
            next = total + 1;  // the file shrank under us
            return;
        }
        piece.records.resize(got * size);
        piece.first = next;
        piece.carry = carry;
        carry = Writer::carry_after(piece.records, size, carry);
        next += static_cast<std::int64_t>(got);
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
