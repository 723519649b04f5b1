#!/usr/bin/env bash
# Month end on a real terminal: two customers entered through the menus,
# then the statement run prints one statement for each and the page of run
# totals to PRINTER.TXT, and stores the date of the completed printing.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

today=$(date +%m-%d-%Y)

write_config
start petalyx xterm-256color
wait_for "PRESS ANY KEY TO CONTINUE >"
send Space

new_account smith john "12 maple dr" "springfield il" 60003 "217 555 0103" 2 roses 10 5
new_account adams mary "4 pine rd" "decatur il" 62521 "217 555 9876" 1 "funeral spray" 40 0

# The first run of the month: no INVDATE.DAT yet, so it is made with today's
# date and the run asks whether to go on.
main_menu
send 2
wait_for "Last invoices were printed on $today"
wait_for "<<< CONTINUE Y/N >>>"
send y
wait_for "DO YOU WANT TO PRINT INVOICES NOW ???? Y/N"
send y
main_menu

printed=$(tr -d '\r' <"$E2E_DIR/PRINTER.TXT")
statements=$(grep -c '\*\*\* STATEMENT OF ACCOUNT \*\*\*' <<<"$printed")
expect_eq "$statements" 2 "statements printed"
# Print order: ADAMS before SMITH.
order=$(grep -E '^       (MARY|JOHN) ' <<<"$printed" | awk '{print $2}' | tr '\n' ' ')
expect_eq "$order" "ADAMS SMITH " "print order"
grep -qx 'QTY  2   DESC = ROSES                          AMOUNT     26.00      '"$today" <<<"$printed" ||
    fail "the order line of SMITH is not in PRINTER.TXT"
grep -qx 'BALANCE \*\* DUE \*\* TO DATE IS    \*\*\* \$   42.00 \*\*\*' <<<"$printed" ||
    fail "the balance line of ADAMS is not in PRINTER.TXT"
grep -qx "          TOTAL INVOICE INFORMATION PRINTED $today" <<<"$printed" ||
    fail "no run summary in PRINTER.TXT"
grep -qx '              TOTAL BALANCES DUE              68.00' <<<"$printed" ||
    fail "wrong total of balances due"
expect_eq "$(printf '\f')" "$(tail -c 3 "$E2E_DIR/PRINTER.TXT" | head -c 1)" "last page ended by a form feed"

# NAMES.DAT is in print order now, and the completed printing is recorded.
expect_eq "$(head -c 5 "$E2E_DIR/NAMES.DAT")" "ADAMS" "first account after the run"
expect_eq "$(cat "$E2E_DIR/INVDATE.DAT")" "$today"$'\r' "INVDATE.DAT"

quit_petalyx
echo "PASS: month-end statements printed through the menus"
