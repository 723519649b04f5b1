// The accounts that typed names match, shown before a job changes them
// (the balance clearing, the deletion): last and first name and the stored
// balance, a page at a time, so that the user sees every account that goes
// before answering the one question.
//
//   show_matched_accounts(io, "ACCOUNTS WHOSE NAMES BEGIN WITH  SMI / J", 2,
//                         [&](std::size_t i) { return listed[i]; });
//   // SMITH              JOHN                   26.00
//   // SMITHERS           JOAN                   -3.00
//   // the last page stands; rows 21 to 25 are the caller's question
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "screen/screen_io.h"

namespace px {

// One account as the list shows it: the names and the stored balance
// field, as they are in the record, and what the job asks about it (a
// balance due), shown after the balance as a warning.
struct ListedAccount {
    std::string last_name, first_name, balance;
    std::string note = {};
};

inline constexpr int listed_first_row = 5;
inline constexpr std::size_t listed_per_page = 15;
// The row under the last page, free for the caller (21).
inline constexpr int listed_free_row = listed_first_row + static_cast<int>(listed_per_page) + 1;

// Shows `count` accounts (account(i) for i from 0) under `heading`, cleared
// screen, the heading on row 1, a column head on rows 3 and 4, the accounts
// from row 5. Between pages "PAGE n OF m .... PRESS ANY KEY FOR MORE >" and
// a key. Returns with the last page standing. Every account is fetched when
// its page is drawn, so a long list costs no memory.
void show_matched_accounts(ScreenIo& io, std::string_view heading, std::size_t count,
                           const std::function<ListedAccount(std::size_t)>& account);

// The accounts that typed names could stand for, for the clerk to pick one
// by its line (the lookup, the editor): numbered lines with the names, the
// street and the stored balance, a page at a time, and under them one
// question. Enter alone shows the next page; a line number on any page
// picks that account; "N" opens a new account under the typed names where
// that is offered; "X" (or Esc) goes back.
//
//   const Pick pick = pick_matched_account(io, "ACCOUNTS WHOSE NAMES BEGIN WITH  SMI / JOH",
//                                          2, line_of, PickOffer::line_new_or_back);
//   //  1) SMITHSON   JOHNNY   77 BIRCH RD   12.50
//   //  2) SMITH      JOHN     12 MAIN ST    30.00
//   // WHICH LINE? (N = NEW ACCOUNT  X = BACK) >
struct PickedLine {
    std::string last_name, first_name, street, balance;
};
enum class PickOffer { line_or_back, line_new_or_back };
struct Pick {
    enum class Kind { line, new_account, back, next_page, again } kind = Kind::again;
    std::size_t line = 0;  // from 1, for Kind::line
    bool operator==(const Pick&) const = default;
};
// What an answer to the question means, among `count` lines: blanks around
// it do not count, letters either case; anything else is asked again.
Pick read_pick(std::string_view answer, std::size_t count, PickOffer offer);
// Asks until the answer is a line, a new account (when offered) or back.
Pick pick_matched_account(ScreenIo& io, std::string_view heading, std::size_t count,
                          const std::function<PickedLine(std::size_t)>& line, PickOffer offer);

// A stored balance as the lists show it: "######.##", or the stored text
// itself when it is too large for a single-precision number.
std::string listed_balance(std::string_view field);

}  // namespace px
