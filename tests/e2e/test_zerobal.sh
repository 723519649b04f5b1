#!/usr/bin/env bash
# The balance clearing on a real terminal, started by hand in a data folder:
# SMI / J shows the two accounts it matches, "y" clears them in both files
# and says how many, then PETALYX starts; a second
# run clears every account with the keyword of PETALYX.INI, which never
# stays on the screen. The files are checked byte for byte after each run.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

today=$(date +%m-%d-%Y)

smith() { account_record SMITH JOHN "12 MAPLE DR" "SPRINGFIELD IL" 60003 "217 555 0103" "$1" "$2"; }
smithers() { account_record SMITHERS JOAN "77 RIVER RD" "DOVER DE" 19901 "302 555 0142" "$1" "$2"; }
adams() { account_record ADAMS JANE "4 PINE RD" "DECATUR IL" 62521 "217 555 9876" "$1" "$2"; }

roses=$(transaction_record JOHN SMITH "        26" "         1" "         5" "         0" 2 ROSES " " 03-01-1994 " 26")
spray=$(transaction_record JANE ADAMS "        42" "         2" "         0" "         0" 1 "FUNERAL SPRAY" " " 03-02-1994 " 42")
payment=$(transaction_record JOHN SMITH 0 0 0 " 6" 0 "PAY ON ACCT." P 03-05-1994 " 20")
wreath=$(transaction_record JOAN SMITHERS " 31" " 2" "         0" " 34" " 1" WREATH X 03-06-1994 "-3")
cleared_john=$(transaction_record JOHN SMITH 0 0 0 0 0 "CLEARED ACCOUNT BALANCE" " " "$today" 0)
cleared_joan=$(transaction_record JOAN SMITHERS 0 0 0 0 0 "CLEARED ACCOUNT BALANCE" " " "$today" 0)

write_config
{ smith " " " 20"; adams " " " 42"; smithers X "-3"; } >"$E2E_DIR/NAMES.DAT"
printf '%s' "$roses$spray$payment$wreath" >"$E2E_DIR/MASTER.DAT"

# 1. One account by the start of its names; Caps Lock makes "smi" SMI.
start zerobal
wait_for "CLEAR AN ACCOUNT BALANCE:"
expect_eq "$(text_at 6 2 25)" "TO EXIT....ENTER 'X' NOW " "exit line"
expect_eq "$(text_on_background 47 | head -1)" "8: ENTER LASTNAME OF ACCOUNT TO CLEAR    : " \
    "last-name question in black on grey"
answer "ENTER LASTNAME OF ACCOUNT TO CLEAR    :" "smi"
answer "NOW ENTER FIRSTNAME OF ACCOUNT TO CLEAR :" "j"
# Both accounts are shown with their stored balances before anything goes.
wait_for "CLEAR THEM (Y/N) ?"
expect_eq "$(row 5)" " SMITH               JOHN                    20.00" "first match"
expect_eq "$(row 6)" " SMITHERS            JOAN                    -3.00" "second match"
expect_eq "$(row 21)" " 2 ACCOUNTS AND 3 TRANSACTION RECORDS WILL BE CLEARED" "what goes"
expect_file NAMES.DAT < <(smith " " " 20"; adams " " " 42"; smithers X "-3")
send_text "y"
wait_for "END OF DATABASE....PRESS ANY KEY NOW >"
expect_eq "$(text_at 8 20 20)" "CLEARED MASTER ACCT." "master pass"
expect_eq "$(text_at 12 20 41)" "ACCOUNT FILE SAVED AND BALANCE IS CLEARED" "account pass"
expect_eq "$(text_at 16 20 44)" "2 ACCOUNTS AND 3 TRANSACTION RECORDS CLEARED" "what went"
expect_file NAMES.DAT < <(smith P 0; adams " " " 42"; smithers P 0)
expect_file MASTER.DAT < <(printf '%s' "$cleared_john$spray$cleared_john$cleared_joan")
expect_eq "$(stat -c %s "$E2E_DIR/MASTER.DAT")" "528" "MASTER.DAT length"

# Any key starts PETALYX, which runs its start-up.
send Space
wait_for "Not responsible for loss incurred by use of this program"
wait_for "PRESS ANY KEY TO CONTINUE >"
send Space
main_menu
quit_petalyx "exit status of PETALYX after the clearing"

# 2. Every account, with the keyword of the installation settings.
printf 'clear_all_keyword = TABULA RASA\n' >"$E2E_DIR/PETALYX.INI"
start zerobal
answer "ENTER LASTNAME OF ACCOUNT TO CLEAR    :" "tabula rasa"
answer "NOW ENTER FIRSTNAME OF ACCOUNT TO CLEAR :" ""
wait_for "SURE ?? YOU WANT TO CLEAR ALL YOUR ACCOUNT BALANCES (Y/N)"
screen | grep -qF "TABULA" && fail "the keyword is on the screen"
send Enter  # an empty answer goes on
wait_for "END OF DATABASE....PRESS ANY KEY NOW >"
expect_eq "$(row 1)" "I AM GOING TO  CLEAR ALL BALANCES NOW" "clear-all notice"
expect_eq "$(text_at 16 20 44)" "3 ACCOUNTS AND 4 TRANSACTION RECORDS CLEARED" "what went"
screen | grep -qF "TABULA" && fail "the keyword is on the screen"
expect_file NAMES.DAT < <(smith P 0; adams P 0; smithers P 0)
wiped() { transaction_record "$1" "$2" 0 0 0 0 0 "" " " "$today" 0; }
expect_file MASTER.DAT < <(wiped JOHN SMITH; wiped JANE ADAMS; wiped JOHN SMITH; wiped JOAN SMITHERS)
send Space
wait_for "Not responsible for loss incurred by use of this program"
echo "PASS: zerobal"
