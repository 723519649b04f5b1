#!/usr/bin/env bash
# ANNUVO started by hand in a data folder: a 9-character date is refused,
# the confirmation takes a plain "y" (Caps Lock is on), MASTER.DAT becomes one
# brought-forward record per account carrying what its transactions give,
# and PETALYX starts.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

# account LAST FIRST BALANCE: an account at the usual address.
account() {
    account_record "$1" "$2" "1 OAK ST" "SPRINGFIELD IL" "60000" "800 555 1234" " " "$3"
}
# brought_forward FIRST LAST BALANCE DATE: the record expected for an account.
brought_forward() {
    printf '%-18s%-18s%-10s' "$1" "$2" "$3"
    printf '\0%.0s' {1..20}
    printf '%-10s%-5s%-30s' "0" "0" "Bal. Brougt. Fwd."
    printf '\0'
    printf '%-10s%-10s' "$4" "$3"
}
# transaction FIRST LAST CHARGE PAYMENT DESCRIPTION DATE BALANCE
transaction() {
    transaction_record "$1" "$2" "$3" "0" "0" "$4" " 1" "$5" " " "$6" "$7"
}
# MARY ADAMS paid 53.22 on 46.22: her stored 0 lost the credit, which the
# rebuild carries all the same, as her transactions give it.
{
    account SMITH JOHN " 42.5"
    account ADAMS MARY "0"
} >"$E2E_DIR/NAMES.DAT"
{
    transaction JOHN SMITH " 42.5" "0" ROSES 11-02-1994 " 42.5"
    transaction MARY ADAMS " 46.22" "0" LILIES 11-03-1994 " 46.22"
    transaction MARY ADAMS "0" " 53.22" "PAY ON ACCT." 12-01-1994 "0"
} >"$E2E_DIR/MASTER.DAT"
cp "$E2E_DIR/MASTER.DAT" "$E2E_ROOT/year.before"
{
    brought_forward JOHN SMITH " 42.5" 01-05-1995
    brought_forward MARY ADAMS "-7" 01-05-1995
} >"$E2E_ROOT/expected.dat"
expect_eq "$(stat -c %s "$E2E_ROOT/expected.dat")" 264 "expected file size"
cp "$E2E_DIR/NAMES.DAT" "$E2E_ROOT/names.before"
write_config

start annuvo
wait_for "::::Enter date format EXACTLY as shown in the example below::::"
wait_for "Enter the date your last invoices were sent out (ex: MM-DD-YYYY)"
send_text "01-05-199"
send Enter
wait_gone "01-05-199"
send_text "01-05-1995"
send Enter
wait_for "you have entered 01-05-1995 is this correct Y/N"
send_text "y"

wait_for "Not responsible for loss incurred by use of this program"
cmp -s "$E2E_DIR/MASTER.DAT" "$E2E_ROOT/expected.dat" ||
    fail "MASTER.DAT is not the brought-forward file: $(od -c "$E2E_DIR/MASTER.DAT" | head -5)"
cmp -s "$E2E_DIR/NAMES.DAT" "$E2E_ROOT/names.before" || fail "NAMES.DAT changed"
# The old year kept whole, named for the year of its last record.
cmp -s "$E2E_DIR/MASTER.1994" "$E2E_ROOT/year.before" || fail "MASTER.1994 is not the old year"
expect_eq "$(ls "$E2E_DIR" | tr '\n' ' ')" "CONFIG.DAT MASTER.1994 MASTER.DAT NAMES.DAT PETALYX.LCK " \
    "files in the data folder"

send Space
main_menu
quit_petalyx "exit status of the chain"
echo "PASS: ANNUVO rebuilt MASTER.DAT and started PETALYX"
