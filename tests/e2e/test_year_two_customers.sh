#!/usr/bin/env bash
# A shop's month with two customers whose names share a start, SMITH JOHN and
# SMITHSON JOHNNY, worked as a clerk would: each opened with an order, a
# payment on SMITH JOHN, the statements printed. The card, the statements,
# the data check and the books read by hledger agree to the cent for each.
# Run as: bash test_year_two_customers.sh BIN_DIR
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"
command -v hledger >/dev/null || fail "hledger is not installed"

write_config
start petalyx
wait_for "PRESS ANY KEY TO CONTINUE >"
send Space

# 2 roses at 10 with 5 delivery: 26.00; a vase at 50: 52.50 (tax .05).
new_account smith john "12 maple dr" "springfield il" 60003 "217 555 0103" 2 roses 10 5
new_account smithson johnny "9 elm st" "springfield il" 60003 "217 555 0199" 1 vase 50 0

# The card of SMITH JOHN sums his own transactions only: 26.00, not 78.50.
main_menu
send 1
answer "ENTER (ENTIRE) LASTNAME NOW - " "smith"
answer "NOW FIRST NAME  ------------- " "john"
wait_for "T = TRANSACTION"
expect_eq "$(text_at 22 35 40)" "TO DATE BALANCE OF ACCT. --   \$    26.00" "SMITH JOHN's card"
send t
wait_for "ENTER -- PAYMENT=(P) / ORDER=(O)"
send p
answer "ENTER PAYMENT AMT \$" "6"
wait_for "New Balance =    20.00"

# The month end.
main_menu
send 2
wait_for "<<< CONTINUE Y/N >>>"
send y
wait_for "DO YOU WANT TO PRINT INVOICES NOW ???? Y/N"
send y
main_menu
quit_petalyx

printed=$(tr -d '\r' <"$E2E_DIR/PRINTER.TXT")
balances=$(grep -E 'BALANCE \*\* DUE \*\* TO DATE IS' <<<"$printed" | grep -oE '[0-9]+\.[0-9]{2}' | tr '\n' ' ')
# Print order: SMITH before SMITHSON.
expect_eq "$balances" "20.00 52.50 " "the statements' balances"

# The data check finds the folder clean.
check=$("$E2E_BIN/petalyx" --check --data "$E2E_DIR" 2>&1)
expect_eq "$?" 0 "petalyx --check: status ($check)"

# The books: each customer's receivable as on the statements.
"$E2E_BIN/petalyx" --export ledger --data "$E2E_DIR" --output "$E2E_ROOT/books.journal" ||
    fail "the export failed"
receivables=$(hledger -f "$E2E_ROOT/books.journal" balance --flat --no-total 'Assets:Receivable')
grep -qE '^ *\$20\.00 +Assets:Receivable:SMITH[: ]JOHN$' <<<"$receivables" ||
    fail "SMITH JOHN's receivable in the books: [$receivables]"
grep -qE '^ *\$52\.50 +Assets:Receivable:SMITHSON[: ]JOHNNY$' <<<"$receivables" ||
    fail "SMITHSON JOHNNY's receivable in the books: [$receivables]"
echo "PASS"
