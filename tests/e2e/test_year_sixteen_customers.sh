#!/usr/bin/env bash
# A shop's year lived as its clerks live it, at two terminals (two tmux
# servers on one data folder), on four days under a faked clock: sixteen
# customers, names that begin alike (SMITH JOHN / SMITHSON JOHNNY, LEE ANN /
# LEE ANNA, GARCIA MARIA / GARCIA MARIAX), a rename refused and then made, a
# payment above the balance, a new account paid above its order, an order
# paid over, amounts typed past the cent, a balance changed at the other
# counter, ZEROBAL, two deletions with a balance (one removed by a run, one
# still marked at the new year), four statement runs, TALLIX, ANNUVO and a
# statement run from the carried balances. The script keeps its own book of
# what was typed, in cents. At every month end each account's card,
# NAMES.DAT, printed statement, PDF statement, aging line and hledger
# receivable must equal the book, every statement and the run totals must
# add up, and `--check` must pass. PX_YEAR_TABLE=FILE writes the last table;
# PX_YEAR_KEEP=FOLDER keeps the printouts, reports and files.
# Run as: bash test_year_sixteen_customers.sh BIN_DIR
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"
SHOP_KEEP=${PX_YEAR_KEEP:-}
source "$(dirname "$0")/shop_book.sh"

# ======== January: sixteen accounts opened ========
day1='2025-01-27 09:00:00'
start_a "$day1"
b_start "$day1"
b_wait_for "Not responsible for loss incurred by use of this program"
b_send Space
# Each terminal opens eight, in turns.
at a opened smithson johnny "77 birch rd" 1 ferns 12.50 0 0
at b opened smith john "12 maple dr" 3 roses 15.00 2 0
at a opened lee anna "4 elm st" 2 tulips 8.25 0 0
at b opened lee ann "6 elm st" 1 lilies 19.99 0 0
at a opened garcia maria "9 oak ave" 1 daisies 18.80 1.10 0
at b opened garcia mariax "11 oak ave" 2 orchids 17.00 1 0
at a opened o\'neil patrick "3 harbor rd" 1 carnations 27.37 0 0
at b opened kowalski anna "15 mill st" 1 "spring basket" 76.55 4 0
at a opened wilson karen "2 lake dr" 1 "get well vase" 14.23 1 0
at b opened nguyen linh "8 pine ct" 1 "peace lily" 42.11 2 0
# Received 100 with an order of 77.06: 22.94 on credit.
at a opened taylor james "21 ridge rd" 1 "wedding spray" 70.53 3 100
at b opened davis susan "5 brook ln" 1 corsage 9.50 0 0
at a opened brown david "30 hill st" 2 boutonnieres 6.75 0 0
at b opened johnson mary "44 main st" 1 "funeral wreath" 95.00 5 0
at a opened miller robert "18 cedar dr" 1 "fruit basket" 33.33 0 0
at b opened anderson paul "7 park pl" 1 poinsettia 21.49 0 10
# The whole names open their own card in a file where SMITHSON stands first.
at a open_card smith john
expect_eq "$(text_at 3 5 58)" "NAME --------------   SMITH             JOHN              " "SMITH JOHN's card"
send Enter
# LEE / ANN is LEE ANN's own card, not LEE ANNA's.
at a open_card lee ann
expect_eq "$(text_at 3 5 58)" "NAME --------------   LEE               ANN               " "LEE ANN's card"
send Enter
at a ordered smith john 2 "mixed bouquet" 22.80 0 0 n
month_end january.txt
check_statements january.txt
reconcile january january.txt "$day1"
quit_petalyx "January, first terminal"

# ======== February: payments, a credit made by a payment, an order paid over ========
day2='2025-02-26 09:00:00'
start_a "$day2"
b_start "$day2"
b_wait_for "Not responsible for loss incurred by use of this program"
b_send Space
# After the run NAMES.DAT is sorted: SMITH JOHN is typed whole again.
at a paid smith john 20
at b paid smithson johnny 12.50
# NGUYEN LINH owes 46.22 and pays 100: 53.78 on credit.
at a paid nguyen linh 100
at b paid kowalski anna 20
# An order paid over: 10.50 charged, 50 paid.
at a ordered davis susan 1 "rose bud" 10.00 50 0 n
# GARCIA MARIAX's 48.50 order.
at b ordered garcia mariax 1 "anniversary roses" 46.19 0 0 n
at a paid lee anna 5
at b ordered o\'neil patrick 1 "sympathy plant" 26.86 0 1.25 n
at a ordered kowalski anna 1 "table piece" 23.08 0 1 n
at b ordered brown david 1 "vase arrangement" 10 0 0 y
month_end february.txt
check_statements february.txt
reconcile february february.txt "$day2"
quit_petalyx "February, first terminal"

# ======== March: the rename, the deletion ========
day3='2025-03-27 09:00:00'
start_a "$day3"
b_start "$day3"
b_wait_for "Not responsible for loss incurred by use of this program"
b_send Space
at b paid kowalski anna 20
at a paid o\'neil patrick 10
# The editor refuses GARCIA MARIA's names for GARCIA MARIAX, then takes
# GARCIA MARIE; the name change waits for the second terminal to leave.
main_menu
send 6
answer "ENTER LASTNAME  :" garcia
answer "FIRSTNAME       :" mariax
answer "ENTER LETTER OF ITEM TO EDIT // (X) WHEN FINISHED :" a
answer "ENTER NEW LASTNAME" garcia
answer "NOW FIRSTNAME" maria
wait_for "AN ACCOUNT OF THIS NAME EXISTS: ADD AN INITIAL"
answer "ENTER NEW LASTNAME" garcia
answer "NOW FIRSTNAME" marie
answer "ENTER LETTER OF ITEM TO EDIT // (X) WHEN FINISHED :" x
wait_for "THIS JOB NEEDS THE SHOP TO ITSELF"
b_quit
wait_for "2 TRANSACTIONS MOVED TO THE NEW NAME"
send Space
main_menu
old=$(key_of garcia mariax)
new=$(key_of garcia marie)
BOOK[$new]=${BOOK[$old]}
unset "BOOK[$old]"
for i in "${!ACCOUNTS[@]}"; do [ "${ACCOUNTS[$i]}" = "$old" ] && ACCOUNTS[$i]=$new; done
b_start "$day3"
b_wait_for "Not responsible for loss incurred by use of this program"
b_send Space
# GARCIA / MARI lists both, each with its street and balance; X goes back.
b_wait_for "Use <ARROWS> to select <ENTER> to Choose"
b_send 1
b_answer "ENTER (ENTIRE) LASTNAME NOW - " garcia
b_answer "NOW FIRST NAME  ------------- " mari
b_wait_for "WHICH LINE? (N = NEW ACCOUNT  X = BACK) >"
b_screen | grep -qE "^   [12]\) GARCIA +MARIE +11 OAK AVE +$(shown "${BOOK[$new]}")\$" ||
    fail "GARCIA MARIE is not in the list"
b_screen | grep -qE "^   [12]\) GARCIA +MARIA +9 OAK AVE +$(shown "${BOOK[$(key_of garcia maria)]}")\$" ||
    fail "GARCIA MARIA is not in the list"
b_send x Enter
# WILSON KAREN leaves with 15.94 due: asked again, naming the amount.
main_menu
send 7
wait_for "7  Verify Data Integrity"
send 2
answer "ENTER LASTNAME OF ACCOUNT TO DELETE >>" wilson
answer "ENTER FIRSTNAME OF ACCOUNT TO DELETE >" karen
wait_for "DELETE THEM (Y/N) ?"
screen | grep -qF "BALANCE DUE 15.94" || fail "the deletion list does not name the balance"
send y
wait_for "DELETE IT WITH ITS BALANCE DUE 15.94 (Y/N) ?"
send y
wait_for "1 ACCOUNT DELETED"
send Enter
DELETED[$(key_of wilson karen)]=1
at b ordered miller robert 3 "daffodils" 4.25 0 0 n
at a ordered taylor james 1 "thank you card" 2.10 0 0 n
month_end march.txt
check_statements march.txt
reconcile march march.txt "$day3"
quit_petalyx "March, first terminal"

# ======== April: the month, TALLIX, ANNUVO ========
day4='2025-04-28 09:00:00'
start_a "$day4"
b_start "$day4"
b_wait_for "Not responsible for loss incurred by use of this program"
b_send Space
at a paid garcia maria 10
at b paid garcia marie 20
at a ordered lee ann 1 "easter lily" 16.40 5 0 n
at b paid johnson mary 100.75
# Amounts typed past the cent are made to the cent: 2.005 paid is 2.01; 3 at
# 3.335 is 10.01 of goods, 1.005 delivery 1.01, 0.125 paid 0.13.
at a paid lee anna 2.005
at b ordered brown david 3 "sub cent" 3.335 0.125 1.005 n
# A wedding: over a thousand dollars on one order.
at b ordered miller robert 2 "wedding arch" 612.34 0 15 n
at a ordered anderson paul 1 "spring tulips" 12 0 3 n
# SMITH JOHN at both counters: the second takes an order up to its question,
# the first takes a payment meanwhile; the second is shown the balance as it
# now stands, once, before anything of its order is stored.
b_wait_for "Use <ARROWS> to select <ENTER> to Choose"
b_send 1
b_answer "ENTER (ENTIRE) LASTNAME NOW - " smith
b_answer "NOW FIRST NAME  ------------- " john
b_wait_for "T = TRANSACTION"
b_send t
b_wait_for "ENTER -- PAYMENT=(P) / ORDER=(O)"
b_send o
b_answer "ENTER QUANTITY OF ORDER" 1
b_answer "ENTER DESCRIPTION OF PURCHASE" "get well bouquet"
b_answer "DOES THE FTD DISCOUNT APPLY HERE" n
b_answer "ENTER COST (EACH)" 5
b_answer "ENTER AMOUNT PAID" 0
b_answer "ENTER DELIVERY CHARGE" 0
b_wait_for "IS THIS CORRECT (Y/N ?)"
at a paid smith john 10
b_send y
key=$(key_of smith john)
BOOK[$key]=$((BOOK[$key] + 525))
month_sums 525 25 0
b_wait_for "BALANCE CHANGED AT ANOTHER TERMINAL: NOW $(printf '%8s' "$(shown $((BOOK[$key] - 525)))")  AFTER THIS $(printf '%8s' "$(shown "${BOOK[$key]}")")"
b_send y
b_wait_for "DO YOU WANT TO ENTER ANOTHER Y/N"
b_send n
b_wait_for "Use <ARROWS> to select <ENTER> to Choose"
# NGUYEN LINH's credit pays part of an order.
at a ordered nguyen linh 1 "credit used" 20 0 0 n
# ZEROBAL clears SMITHSON JOHNNY's 0.63 in both files, once the second
# terminal has left.
main_menu
send 7
wait_for "7  Verify Data Integrity"
send 5
wait_for "THIS JOB NEEDS THE SHOP TO ITSELF"
b_quit
answer "ENTER LASTNAME OF ACCOUNT TO CLEAR    :" smithson
answer "NOW ENTER FIRSTNAME OF ACCOUNT TO CLEAR :" johnny
wait_for "CLEAR THEM (Y/N) ?"
send_text "y"
wait_for "END OF DATABASE....PRESS ANY KEY NOW >"
send Space
wait_for "Not responsible for loss incurred by use of this program"
send Space
main_menu
BOOK[$(key_of smithson johnny)]=0
b_start "$day4"
b_wait_for "Not responsible for loss incurred by use of this program"
b_send Space
month_end april.txt
check_statements april.txt
reconcile april april.txt "$day4"
# JOHNSON MARY leaves after the run with 4.00 due, so ANNUVO brings a
# marked account forward and the run after it removes it.
main_menu
send 7
wait_for "7  Verify Data Integrity"
send 2
answer "ENTER LASTNAME OF ACCOUNT TO DELETE >>" johnson
answer "ENTER FIRSTNAME OF ACCOUNT TO DELETE >" mary
wait_for "DELETE THEM (Y/N) ?"
send y
wait_for "DELETE IT WITH ITS BALANCE DUE $(shown "${BOOK[$(key_of johnson mary)]}") (Y/N) ?"
send y
wait_for "1 ACCOUNT DELETED"
send Enter
DELETED[$(key_of johnson mary)]=1
# TALLIX: April's sheet.
main_menu
send 7
wait_for "7  Verify Data Integrity"
send 4
answer "ENTER MONTH BY NUMBER (01-12) Jan - Dec ?" 4
wait_for "IS YOUR PRINTER ON NOW [Y/N] or 'X' to quit"
send y
wait_for "PRESS ANY KEY TO CONTINUE >>"
send Space
wait_for "Not responsible for loss incurred by use of this program"
send Space
mv "$E2E_DIR/PRINTER.TXT" "$E2E_ROOT/tallix.txt"
grep -qx "$(printf '%14s%8s%12s%14s%17s' "" "$(shown $MONTH_SALES)" "$(shown $MONTH_TAXES)" \
    "$(shown $MONTH_PAID)" "$(shown $((MONTH_SALES - MONTH_PAID)))")" < <(tr -d '\r' <"$E2E_ROOT/tallix.txt") ||
    fail "TALLIX's April totals are not the book's $MONTH_SALES $MONTH_TAXES $MONTH_PAID: $(tr -d '\r' <"$E2E_ROOT/tallix.txt" | grep -E '^ +-?[0-9]')"
# ANNUVO: the balances brought forward.
main_menu
send 5
wait_for "[ PRESS <RETURN> TO CONTINUE OR ENTER 'X' TO EXIT TO MENU"
send Enter
wait_for "<< ENTER NEW YEAR CODE NOW (YOU WILL NOT SEE IT) >>"
send_text "close ledger"
wait_for "ARE YOU SURE YOU WANT TO PROCEED ?"
send y
answer "(ex: MM-DD-YYYY)" "04-28-2025"
wait_for "you have entered 04-28-2025 is this correct Y/N"
send y
wait_for "Not responsible for loss incurred by use of this program"
send Space
main_menu
# The statements once more, from the carried balances.
b_start "$day4"
b_wait_for "Not responsible for loss incurred by use of this program"
b_send Space
month_end carried.txt
check_statements carried.txt

reconcile year-end carried.txt "$day4"
quit_petalyx "the year's end"
[ -z "${PX_YEAR_TABLE:-}" ] || echo "$TABLE" >"$PX_YEAR_TABLE"
echo "PASS: a year of sixteen customers, every source agreeing with the book"
