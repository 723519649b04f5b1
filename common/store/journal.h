// Transactions that write more than one record (a new account, a payment,
// an order: a MASTER.DAT record and a NAMES.DAT record) happen as one. A
// small journal beside the data files, PETALYX.JNL, first holds the record
// images, where they go and what was there before, with a check value; it
// is flushed before the records are written and removed once they are
// flushed. The next start of any program completes a whole journal and
// drops a torn one, so after a kill at any point either every record of the
// transaction is written or none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_names.h"
#include "store/records.h"
#include "text/failure.h"

namespace px {

// One record of a transaction: the image written as record `number` of an
// open record file (count + 1 appends).
struct RecordChange {
    RecordFile* file;
    double number;
    std::string image;
};

// Writes the records as one and flushes them, under the folder's write
// lock (store/folder_lock.h): when it returns they are on disk. A
// FileFailure (naming the file and the reason) leaves none of them written,
// or is a TransactionPending. A file replaced or removed since it was
// opened is refused before anything is written.
void write_records_together(const std::filesystem::path& data_dir,
                            const std::vector<RecordChange>& changes);

// A write that failed part-way and could not be taken back either (every
// file call failing from some point on): its journal stays, and the next
// start of a program completes it. The screen must say so, or a clerk
// enters the transaction again and has it twice.
struct TransactionPending : FileFailure {
    explicit TransactionPending(const FileFailure& failed) : FileFailure(failed) {}
};

// Whole files replaced as one (the clearing of both data files). Each new
// file is first written whole beside its target (a FileReplacement); then
// the journal names the new files and is flushed; then each is renamed
// over its target, and the journal goes. The next start renames what a
// whole journal names and is still there, and drops a torn journal (its
// new files are then stale temporaries and go too), so after a kill at any
// point every file is new or none is. Memory stays small whatever the size
// of the files: only their names go into the journal.
//
//   FileReplacement master(dir / "MASTER.DAT"), names(dir / "NAMES.DAT");
//   master.write(...);  // as the pass goes
//   names.write(...);
//   Together reached = Together::none;
//   replace_files_together(dir, {&master, &names}, reached);
//
// How far it got, also when it failed (a FileFailure): nothing changed, the
// journal whole so that the next start of any program completes it, or
// every file replaced.
enum class Together { none, at_next_start, done };
void replace_files_together(const std::filesystem::path& data_dir,
                            const std::vector<FileReplacement*>& files, Together& reached);

// What the start of a program found.
enum class Replay {
    none,       // no journal: the last transaction ended
    completed,  // a whole journal: its records are written now
    torn,       // cut off before it was whole: nothing of it was written
    stale,      // the data files no longer fit it (written or replaced since)
    in_place,   // its records were all written already (the journal alone was left)
};
// Completes or drops the journal of a transaction that was cut off (of
// records or of whole files), under
// the folder's write lock (a transaction under way at another terminal
// ends first). A journal that cannot be completed (a data file that cannot
// be written) is a FileFailure and stays for the next try. `completed`, when
// given, is set to what was completed, in the shop's words ("PAY ON ACCT.
// 40 FOR JOHN SMITH OF 03-15-1994").
Replay replay_journal(const std::filesystem::path& data_dir, std::string* completed = nullptr);

}  // namespace px
