#!/usr/bin/env bash
# TALLIX started by hand in a data folder: the month question refuses 13,
# "n" at the printer question still prints, the sheet goes to PRINTER.TXT,
# and a key afterwards starts PETALYX.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

today=$(date +%m-%d-%Y)

# transaction FIRST LAST CHARGE TAX PAYMENT DESCRIPTION DATE: one of a kind.
transaction() {
    transaction_record "$1" "$2" "$3" "$4" "0" "$5" " 1" "$6" " " "$7" "0"
}
{
    transaction JOHN SMITH " 26" " 1" "0" ROSES 03-01-1994
    transaction MARY ADAMS " 42" " 2" " 10" LILIES 03-09-1995
    transaction JOHN SMITH "0" "0" " 6" "PAY ON ACCT." 03-12-1994
    transaction MARY ADAMS " 99" " 4" "0" WREATH 04-02-1994
} >"$E2E_DIR/MASTER.DAT"
expect_eq "$(stat -c %s "$E2E_DIR/MASTER.DAT")" 528 "MASTER.DAT fixture size"
write_config
cp "$E2E_DIR/MASTER.DAT" "$E2E_ROOT/master.before"

start tallix
wait_for "THIS WILL PRINT A ITEM SHEET FOR MONTH SELECTED"
wait_for "ENTER MONTH BY NUMBER (01-12) Jan - Dec ?"
send_text "13"
send Enter
wait_gone "THIS WILL PRINT A ITEM SHEET"
expect_eq "$(text_at 4 2 42)" "ENTER MONTH BY NUMBER (01-12) Jan - Dec ? " "month asked again"
send_text "3"
send Enter
wait_for "IS YOUR PRINTER ON NOW [Y/N] or 'X' to quit"
send n
wait_for "PRESS ANY KEY TO CONTINUE >>"
expect_eq "$(text_at 3 2 27)" "Working...................." "working notice"
send Space

# PETALYX in its place, from its start-up notice.
wait_for "Not responsible for loss incurred by use of this program"

printed=$(tr -d '\r' <"$E2E_DIR/PRINTER.TXT")
grep -qx "              PRINTING DATE IS $today" <<<"$printed" || fail "no printing date line"
grep -qx "              ALL ACCT. ACTIVITY FOR MONTH #  3 " <<<"$printed" || fail "no month line"
grep -qx "                 68.00        3.00         16.00            52.00" <<<"$printed" ||
    fail "wrong totals line: $(grep -E '^ +[0-9]' <<<"$printed")"
expect_eq "$(head -c 2 "$E2E_DIR/PRINTER.TXT" | od -An -tx1 | tr -d ' ')" "0d0a" "first line empty"
expect_eq "$(tail -c 3 "$E2E_DIR/PRINTER.TXT" | od -An -tx1 | tr -d ' ')" "0c0d0a" "ends with a form feed"
cmp -s "$E2E_DIR/MASTER.DAT" "$E2E_ROOT/master.before" || fail "MASTER.DAT changed"

send Space
main_menu
quit_petalyx "exit status of the chain"
echo "PASS: TALLIX printed the month sheet and started PETALYX"
