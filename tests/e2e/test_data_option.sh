#!/usr/bin/env bash
# Where the shop lives: every program takes --data DIR, started from any
# folder; PETALYX started so chains to TALLIX on the same shop, and nothing
# is made in the folder it was started from. Run as: bash test_data_option.sh BIN_DIR
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"
write_config
elsewhere="$E2E_ROOT/elsewhere"
mkdir "$elsewhere"

# Every program answers a folder that is not there with status 1 and why.
for program in petalyx tallix annuvo verifax zerobal; do
    out=$("$E2E_BIN/$program" --data "$E2E_ROOT/missing" 2>&1 </dev/null)
    status=$?
    expect_eq "$status" 1 "$program --data of a missing folder: status"
    grep -q "cannot work in the data folder" <<<"$out" || fail "$program said [$out]"
done

# PETALYX on the shop, started elsewhere, then TALLIX from its utilities.
E2E_CWD="$elsewhere" E2E_ARGS="--data=$E2E_DIR" start petalyx
wait_for "PRESS ANY KEY TO CONTINUE >"
send Space
main_menu
expect_eq "$(text_at 2 35 10)" "PETAL SHOP" "the shop of --data"
send 7
wait_for "7  Verify Data Integrity"
send 4
wait_for "ENTER MONTH BY NUMBER (01-12) Jan - Dec ?"
send_text "3"
send Enter
wait_for "IS YOUR PRINTER ON NOW [Y/N] or 'X' to quit"
send y
wait_for "PRESS ANY KEY TO CONTINUE >>"
[ -s "$E2E_DIR/PRINTER.TXT" ] || fail "TALLIX did not print into the shop's folder"
send Space
wait_for "Not responsible for loss incurred by use of this program" 15
send C-c
wait_exit
[ -z "$(ls -A "$elsewhere")" ] || fail "files made where PETALYX was started: $(ls -A "$elsewhere")"

# A satellite started by hand with --data works on that shop too.
E2E_CWD="$elsewhere" E2E_ARGS="--data $E2E_DIR" start tallix
wait_for "ENTER MONTH BY NUMBER (01-12) Jan - Dec ?"
send C-c
wait_exit
[ -z "$(ls -A "$elsewhere")" ] || fail "files made where TALLIX was started: $(ls -A "$elsewhere")"
echo "PASS"
