#!/usr/bin/env bash
# A trial of a shop's November, December and new year, worked as the clerks
# work them at two terminals (80x24 and 80x25) under a faked clock: a dozen
# customers (SMITH JOHN / SMITHSON JOHNNY, MüLLER HANS: the PC's ü, which
# arrives as typed while the 26 letters arrive in capitals),
# a credit made by a payment, an order paid over, a statement run, a rename
# of an account with history, a deletion with a balance removed by the next
# run, ZEROBAL, a VERIFAX repair of a torn MASTER.DAT, ANNUVO and the next
# month's orders. At each step every account's card, NAMES.DAT, statement,
# PDF statement, `--check`, aging line and hledger receivable are compared
# with a book kept here in cents, and a table is printed.
# Run as: bash test_trial_shop_year.sh BIN_DIR    (about half a minute)
# PX_TRIAL_KEEP=FOLDER keeps the printouts, reports and journals.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"
SHOP_A_TERMINAL="xterm-256color 24" SHOP_KEEP=${PX_TRIAL_KEEP:-}
source "$(dirname "$0")/shop_book.sh"

# ======== November: a dozen accounts, payments, a credit, an order paid over ========
utilities() { main_menu; send 7; wait_for "7  Verify Data Integrity"; send "$1"; }
b_begin() { b_start "$1"; b_wait_for "Not responsible for loss incurred by use of this program"; b_send Space; }
day1='2025-11-03 09:00:00'
start_a "$day1"
b_begin "$day1"
at a opened smith john "12 maple dr" 3 roses 15.00 2 0
at b opened smithson johnny "77 birch rd" 1 ferns 12.50 0 0
at a opened müller hans "5 linden st" 2 tulips 8.25 0 0
at b opened lee ann "6 elm st" 1 lilies 19.99 0 0
at a opened garcia maria "9 oak ave" 1 daisies 18.80 1.10 0
at b opened kowalski anna "15 mill st" 1 "spring basket" 76.55 4 0
at a opened nguyen linh "8 pine ct" 1 "peace lily" 42.11 2 0
# Received 100 with an order of 77.06: 22.94 on credit.
at b opened taylor james "21 ridge rd" 1 "wedding spray" 70.53 3 100
at a opened davis susan "5 brook ln" 1 corsage 9.50 0 0
at b opened brown david "30 hill st" 2 boutonnieres 6.75 0 0
at a opened wilson karen "2 lake dr" 1 "get well vase" 14.23 1 0
at b opened anderson paul "7 park pl" 1 poinsettia 21.49 0 10
at a paid smith john 20
# NGUYEN LINH owes 46.22 and pays 100.
at b paid nguyen linh 100
# An order paid over: 10.50 charged, 50 paid.
at a ordered davis susan 1 "rose bud" 10.00 50 0 n
at b ordered müller hans 1 wreath 30 0 2.50 n
month_end november.txt
check_statements november.txt
reconcile november november.txt "$day1"
quit_petalyx "November, first terminal"

# ======== December: a rename with history, a deletion, ZEROBAL ========
day2='2025-12-15 09:00:00'
start_a "$day2"
b_begin "$day2"
at b paid kowalski anna 20
at a paid müller hans 10
at b ordered kowalski anna 1 "table piece" 23.08 0 1 n
main_menu
send 6
answer "ENTER LASTNAME  :" kowalski
answer "FIRSTNAME       :" anna
answer "ENTER LETTER OF ITEM TO EDIT // (X) WHEN FINISHED :" a
answer "ENTER NEW LASTNAME" kowalska
answer "NOW FIRSTNAME" anna
answer "ENTER LETTER OF ITEM TO EDIT // (X) WHEN FINISHED :" x
wait_for "THIS JOB NEEDS THE SHOP TO ITSELF"
b_quit
wait_for "TRANSACTIONS MOVED TO THE NEW NAME"
send Space
main_menu
old=$(key_of kowalski anna)
new=$(key_of kowalska anna)
BOOK[$new]=${BOOK[$old]}
unset "BOOK[$old]"
for i in "${!ACCOUNTS[@]}"; do [ "${ACCOUNTS[$i]}" = "$old" ] && ACCOUNTS[$i]=$new; done
b_begin "$day2"
# WILSON KAREN leaves with 15.94 due.
utilities 2
answer "ENTER LASTNAME OF ACCOUNT TO DELETE >>" wilson
answer "ENTER FIRSTNAME OF ACCOUNT TO DELETE >" karen
wait_for "DELETE THEM (Y/N) ?"
send y
wait_for "DELETE IT WITH ITS BALANCE DUE 15.94 (Y/N) ?"
send y
wait_for "1 ACCOUNT DELETED"
send Enter
DELETED[$(key_of wilson karen)]=1
# SMITHSON JOHNNY pays 12.50 of 13.13; ZEROBAL clears the 0.63.
at b paid smithson johnny 12.50
utilities 5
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
b_begin "$day2"
at b ordered lee ann 1 "holiday centrepiece" 35 5 0 n
month_end december.txt
check_statements december.txt
reconcile december december.txt "$day2"
quit_petalyx "December, first terminal"

# ======== a torn MASTER.DAT: VERIFAX ========
day3='2025-12-30 09:00:00'
size=$(stat -c %s "$E2E_DIR/MASTER.DAT")
head -c 66 "$E2E_DIR/MASTER.DAT" >>"$E2E_DIR/MASTER.DAT"
start_a "$day3"
b_begin "$day3"
utilities 7
wait_for "Enter your assigned code now (OR 'X' TO EXIT)"
send_text "3816"
wait_for "EXIT) ****"
send Enter
# VERIFAX with the second terminal in: it waits for it to leave.
if [ "$(at a either "THIS JOB NEEDS THE SHOP TO ITSELF" "PRESS ANY KEY TO CONTINUE ....")" = 1 ]; then
    echo "VERIFAX waits for the second terminal"
else
    echo "VERIFAX started while the second terminal was in"
fi
b_quit
wait_for "PRESS ANY KEY TO CONTINUE ...."
send Enter
# The fragment is the one record corrected.
wait_for "End of function" 30
wait_for "Records corrected  1"
send Space
wait_for "Not responsible for loss incurred by use of this program" 15
send Space
main_menu
expect_eq "$(stat -c %s "$E2E_DIR/MASTER.DAT")" "$size" "MASTER.DAT after the repair"
b_begin "$day3"
reconcile verifax december.txt "$day3"

# ======== the new year: ANNUVO, then January ========
main_menu
send 5
wait_for "[ PRESS <RETURN> TO CONTINUE OR ENTER 'X' TO EXIT TO MENU"
send Enter
wait_for "<< ENTER NEW YEAR CODE NOW (YOU WILL NOT SEE IT) >>"
send_text "close ledger"
wait_for "ARE YOU SURE YOU WANT TO PROCEED ?"
send y
# The new year waits for the second terminal to leave.
wait_for "THIS JOB NEEDS THE SHOP TO ITSELF"
b_quit
answer "(ex: MM-DD-YYYY)" "12-31-2025"
wait_for "you have entered 12-31-2025 is this correct Y/N"
send y
wait_for "Not responsible for loss incurred by use of this program" 30
send Space
main_menu
quit_petalyx "the year's end"

day4='2026-01-20 09:00:00'
start_a "$day4"
b_begin "$day4"
at a ordered smith john 1 "new year bouquet" 24 0 3 n
at b paid taylor james 0.06
at a ordered taylor james 1 "table roses" 30 0 0 n
at b ordered müller hans 2 "white lilies" 11.11 5 0 n
at a paid garcia maria 20.84
at b ordered nguyen linh 1 orchid 40 0 0 n
month_end january.txt
check_statements january.txt
reconcile january january.txt "$day4"
quit_petalyx "January, first terminal"
echo "PASS: the trial's sums all agree with the book"
