#!/usr/bin/env bash
# The five programs handing over to each other on a real terminal, through
# the menus as the shop works them: TALLIX prints a month sheet, ZEROBAL
# clears one account, VERIFAX repairs a damaged MASTER.DAT behind its access
# code and ANNUVO brings the balances forward behind the new-year code; each
# starts PETALYX again, which shows its start-up notice. The files are
# checked byte for byte after every program, and PETALYX ends with status 0.
# Delivered settings throughout: no PETALYX.INI.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

today=$(date +%m-%d-%Y)

smith() { account_record SMITH JOHN "12 MAPLE DR" "SPRINGFIELD IL" 60003 "217 555 0103" P " 20"; }
adams() { account_record ADAMS MARY "9 ELM ST" "PEORIA IL" 61602 "309 555 4444" " " " 40"; }
jones() {  # flag balance
    account_record JONES ANN "4 OAK ST" "DECATUR IL" 62521 "217 555 9876" "$1" "$2"
}

# March 1994: two orders and a payment; the vase is April's.
roses=$(transaction_record JOHN SMITH "        26" "         1" "         5" "         0" "    2" \
    ROSES " " 03-01-1994 " 26")
lilies=$(transaction_record MARY ADAMS "        40" "         2" "         0" "         0" "    1" \
    LILIES " " 03-09-1994 " 40")
payment=$(transaction_record JOHN SMITH 0 0 0 " 6" 0 "PAY ON ACCT." P 03-12-1994 " 20")
vase=$(transaction_record ANN JONES " 15.5" " .5" "         0" " 0" " 1" VASE " " 04-02-1994 " 15.5")
cleared_vase=$(transaction_record ANN JONES 0 0 0 0 0 "CLEARED ACCOUNT BALANCE" " " "$today" 0)

write_config
cp "$E2E_DIR/CONFIG.DAT" "$E2E_ROOT/config.before"
{ smith; adams; jones " " " 15.5"; } >"$E2E_DIR/NAMES.DAT"
printf '%s' "$roses$lilies$payment$vase" >"$E2E_DIR/MASTER.DAT"
expect_eq "$(stat -c %s "$E2E_DIR/NAMES.DAT") $(stat -c %s "$E2E_DIR/MASTER.DAT")" "387 528" \
    "fixture sizes"

# The process the pane's shell started: every program of the chain runs in
# it, each replacing the one before.
chain_pid() {
    pgrep -P "$(pane_flag pane_pid)" | head -1
}

# running PROGRAM: PROGRAM is now the chain's process, and no program of the
# chain has ended yet.
running() {
    [ -s "$E2E_ROOT/status" ] && fail "a program ended with status $(cat "$E2E_ROOT/status")"
    expect_eq "$(chain_pid)" "$first_pid" "process of the chain"
    expect_eq "$(cat "/proc/$first_pid/comm" 2>&1)" "$1" "program of the chain"
}

# back_in_petalyx: the start-up notice of a fresh PETALYX, then the menu.
back_in_petalyx() {
    wait_for "Not responsible for loss incurred by use of this program" 15
    expect_eq "$(text_at 14 13 56)" "Not responsible for loss incurred by use of this program" \
        "notice on row 14"
    expect_eq "$(text_at 22 8 27)" "PRESS ANY KEY TO CONTINUE >" "notice prompt on row 22"
    expect_eq "$(text_at 8 7 1)$(text_at 15 74 1)" "╔╝" "notice box corners"
    running petalyx
    send Space
    main_menu
}

# utilities ITEM: main menu 7, then ITEM once the utilities are listed.
utilities() {
    main_menu
    send 7
    wait_for "7  Verify Data Integrity"
    expect_eq "$(text_at 2 33 14)" "Utilities Menu" "utilities heading"
    send "$1"
}

start petalyx
wait_for "PRESS ANY KEY TO CONTINUE >"
first_pid=$(chain_pid)
[ -n "$first_pid" ] || fail "no process runs PETALYX"
running petalyx
send Space

# 1. TALLIX (utilities 4): March to the delivered printer file.
utilities 4
wait_for "ENTER MONTH BY NUMBER (01-12) Jan - Dec ?"
running tallix
send_text "3"
send Enter
wait_for "IS YOUR PRINTER ON NOW [Y/N] or 'X' to quit"
send y
wait_for "PRESS ANY KEY TO CONTINUE >>"
# The sheet as the layout has it: an empty line, the heading block (lines
# 1-14), the totals at columns 15-22, 23-34, 35-48 and 49-65, a form feed.
indent=$(printf '%14s' "")
expect_file PRINTER.TXT < <(
    printf '\r\n\r\n\r\n\r\n\r\n'
    printf '%sBusiness by month of entry\r\n\r\n\r\n\r\n' "$indent"
    printf '%sPRINTING DATE IS %s\r\n\r\n' "$indent" "$today"
    printf '%sALL ACCT. ACTIVITY FOR MONTH #  3 \r\n\r\n' "$indent"
    printf '%sTOTAL SALES   TOTAL TAXES   TOTAL PAID IN   MO. BALANCE\r\n' "$indent"
    printf '%s%s\r\n' "$indent" "$(printf -- '-%.0s' {1..55})"
    printf '%s%8s%12s%14s%17s\r\n' "$indent" 66.00 3.00 6.00 60.00
    printf '\f\r\n'
)
send Space
back_in_petalyx
expect_file NAMES.DAT < <(smith; adams; jones " " " 15.5")
expect_file MASTER.DAT < <(printf '%s' "$roses$lilies$payment$vase")

# 2. ZEROBAL (utilities 5): JONES ANN cleared in both files, typed as the
#    shop types it (Caps Lock is on).
utilities 5
answer "ENTER LASTNAME OF ACCOUNT TO CLEAR    :" "jones"
running zerobal
answer "NOW ENTER FIRSTNAME OF ACCOUNT TO CLEAR :" "ann"
wait_for "CLEAR THEM (Y/N) ?"
send_text "y"
wait_for "END OF DATABASE....PRESS ANY KEY NOW >"
expect_eq "$(text_at 8 20 20)" "CLEARED MASTER ACCT." "master pass"
expect_eq "$(text_at 12 20 41)" "ACCOUNT FILE SAVED AND BALANCE IS CLEARED" "account pass"
send Space
back_in_petalyx
expect_file NAMES.DAT < <(smith; adams; jones P 0)
expect_file MASTER.DAT < <(printf '%s' "$roses$lilies$payment$cleared_vase")

# 3. VERIFAX (utilities 7) behind the delivered access code. Planted first,
#    while PETALYX waits in its menu: a record whose first name was lost and
#    a 66-byte fragment of another.
cp "$E2E_DIR/MASTER.DAT" "$E2E_ROOT/master.sound"
{
    cat "$E2E_ROOT/master.sound"
    transaction_record "" SMITH " 12" 0 0 0 1 FERN " " 03-20-1994 " 32"
    transaction_record MARY ADAMS " 8" 0 0 0 1 BOW " " 03-21-1994 " 48" | head -c 66
} >"$E2E_ROOT/master.damaged"
cp "$E2E_ROOT/master.damaged" "$E2E_DIR/MASTER.DAT"
expect_eq "$(stat -c %s "$E2E_DIR/MASTER.DAT")" 726 "damaged MASTER.DAT size"
utilities 7
wait_for "Enter your assigned code now (OR 'X' TO EXIT)"
send_text "3816"
wait_for "EXIT) ****"
send Enter
wait_for "PRESS ANY KEY TO CONTINUE ...."
running verifax
expect_eq "$(row 2)" "THIS UTILITY WILL ATTEMPT TO CORRECT CORRUPTED DATA IN THE PROGRAM" "repair notice"
send Enter
# The record and the fragment: two.
wait_for "Records corrected  2"
expect_eq "$(row 2)" "End of function" "the count stays until a key"
send Space
back_in_petalyx
expect_file MASTER.OLD <"$E2E_ROOT/master.damaged"
expect_file MASTER.DAT <"$E2E_ROOT/master.sound"
expect_file CORRECT.DAT <"$E2E_ROOT/master.sound"
expect_file NAMES.DAT < <(smith; adams; jones P 0)

# 4. ANNUVO (main menu 5) behind the delivered new-year code: one
#    brought-forward record per account, carrying NAMES.DAT's balance text.
#    VERIFAX switched the keyboard locks off; the code typed in lower case
#    passes only if PETALYX has Caps Lock on again.
brought_forward() {  # first last balance
    printf '%-18s%-18s%-10s' "$1" "$2" "$3"
    head -c 20 /dev/zero
    printf '%-10s%-5s%-30s' 0 0 "Bal. Brougt. Fwd."
    head -c 1 /dev/zero
    printf '%-10s%-10s' 01-05-1995 "$3"
}
main_menu
send 5
wait_for "[ PRESS <RETURN> TO CONTINUE OR ENTER 'X' TO EXIT TO MENU"
send Enter
wait_for "<< ENTER NEW YEAR CODE NOW (YOU WILL NOT SEE IT) >>"
send_text "close ledger"
wait_for "ARE YOU SURE YOU WANT TO PROCEED ?"
screen | grep -qiF "close ledger" && fail "the new-year code is on the screen"
send y
wait_for "Enter the date your last invoices were sent out (ex: MM-DD-YYYY)"
running annuvo
answer "(ex: MM-DD-YYYY)" "01-05-1995"
wait_for "you have entered 01-05-1995 is this correct Y/N"
send y
back_in_petalyx
expect_file MASTER.DAT < <(
    brought_forward JOHN SMITH " 20"
    brought_forward MARY ADAMS " 40"
    brought_forward ANN JONES 0
)
expect_file NAMES.DAT < <(smith; adams; jones P 0)
# No chaining fell back into the configuration dialogue. The log holds
# VERIFAX's account of the record it dropped.
expect_file CONFIG.DAT <"$E2E_ROOT/config.before"
# The old year is kept, named for the day of the clearing, its last record;
# the clearing's history (a transaction and an account) goes with it.
year=$(date +%Y)
expect_eq "$(stat -c %s "$E2E_DIR/CLEARED.$year" "$E2E_DIR/CLEARED.DAT" | tr '\n' ' ')" "306 0 " \
    "sizes of the year's clearings and of CLEARED.DAT"
expect_eq "$(cd "$E2E_DIR" && ls | tr '\n' ' ')" \
    "CLEARED.$year CLEARED.DAT CONFIG.DAT CORRECT.DAT MASTER.$year MASTER.DAT MASTER.OLD NAMES.DAT PETALYX.LCK PETALYX.LOG PRINTER.TXT " \
    "files in the data folder"

# 5. Quitting the last PETALYX of the chain.
main_menu
send 8
wait_for "Do you want to Quit? (Y/N)"
send y
wait_exit
expect_eq "$E2E_STATUS" 0 "exit status at the end of the chain"
echo "PASS: chaining through TALLIX, ZEROBAL, VERIFAX and ANNUVO"
