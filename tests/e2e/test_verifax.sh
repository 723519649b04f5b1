#!/usr/bin/env bash
# VERIFAX started by hand in a data folder: the notice in capitals, Enter,
# the repair of a damaged MASTER.DAT (10 whole records and a 66-byte
# fragment), the count until a key, and PETALYX starting afterwards.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

# record FIRST LAST: an order of two ROSES under these names.
record() {
    transaction_record "$1" "$2" "     24.95" " 1.2" "      3.5" " 0" "    2" ROSES " " \
        03-01-1994 " 24.95"
}
empty_slot() {
    head -c 132 /dev/zero
}

{
    record "JOHN" "SMITH"
    record "" "NOBODY"
    record "mary" "jones"
    record "*JOHN" "DELETED"
    record $'\x82MILE' $'DUPR\x90'
    record "7UP" "BOTTLER"
    record "ZOE" "PARK"
    printf '\0'
    record "ZED" "ZERO" | head -c 131
    record "CARL" "BROWN"
    record "DORA" "LEE"
    record "FRED" "HALF" | head -c 66
} >"$E2E_DIR/MASTER.DAT"
cp "$E2E_DIR/MASTER.DAT" "$E2E_ROOT/damaged"
{
    record "JOHN" "SMITH"
    empty_slot
    record "mary" "jones"
    empty_slot
    record $'\x82MILE' $'DUPR\x90'
    empty_slot
    record "ZOE" "PARK"
    empty_slot
    record "CARL" "BROWN"
    record "DORA" "LEE"
} >"$E2E_ROOT/repaired"
expect_eq "$(stat -c %s "$E2E_ROOT/damaged")" "1386" "damaged fixture size"
# An earlier run's CORRECT.DAT must not bring its records back.
{ for i in 1 2 3 4 5 6 7 8 9 10 11 12; do record "OLD$i" "EARLIER"; done; } >"$E2E_DIR/CORRECT.DAT"
write_config

start verifax
wait_for "PRESS ANY KEY TO CONTINUE ...."
expect_eq "$(row 2)" "THIS UTILITY WILL ATTEMPT TO CORRECT CORRUPTED DATA IN THE PROGRAM" "row 2"
expect_eq "$(row 3)" "PETALYX VER 1.0 (MASTERFILE ONLY). TO ATTEMPT TO CORRECT ANY OTHER DATA YOU MUST" "row 3 fills its row"
expect_eq "$(row 4)" "GET IN TOUCH WITH [DALVERON - 555 010 0147]." "row 4"
expect_eq "$(row 9)" "CORRUPTED DATA IS USUALLY A RESULT OF HARDWARE MALFUNCTIONS, IMPROPER DATA ENTRY" "row 9 fills its row"
expect_eq "$(row 10)" ",OR BOTH......" "row 10"
# Caps Lock is on: letters typed without Shift arrive in capitals; only Enter goes on.
send_text "go"
wait_for "PRESS ANY KEY TO CONTINUE .... GO"
sleep 0.3
expect_eq "$(row 2)" "THIS UTILITY WILL ATTEMPT TO CORRECT CORRUPTED DATA IN THE PROGRAM" "still the notice"
send Enter

# The count (the fragment is one) and the end stay until a key; the records
# dropped are in the log, the fragment too.
wait_for "Records corrected  5" 15
expect_eq "$(row 2)" "End of function" "row 2"
sleep 0.5
screen | grep -qF "Not responsible" && fail "PETALYX started before a key"
for logged in "MASTER.DAT record 2 fails the record test (first character code 32)" \
    "MASTER.DAT record 4 fails the record test (first character code 42)" \
    "MASTER.DAT record 6 fails the record test (first character code 55)" \
    "MASTER.DAT record 8 fails the record test (first character code 0)" \
    "MASTER.DAT ends in 66 bytes that are not a whole record (record 11)" \
    "MASTER.DAT repaired: Records corrected 5"; do
    grep -qF "VERIFAX $logged" "$E2E_DIR/PETALYX.LOG" ||
        fail "not in PETALYX.LOG: $logged ($(cat "$E2E_DIR/PETALYX.LOG"))"
done
send Space

wait_for "Not responsible for loss incurred by use of this program" 15
cmp -s "$E2E_DIR/MASTER.OLD" "$E2E_ROOT/damaged" || fail "MASTER.OLD is not the file as it was"
cmp -s "$E2E_DIR/MASTER.DAT" "$E2E_ROOT/repaired" ||
    fail "MASTER.DAT differs from the repaired records: $(cmp "$E2E_DIR/MASTER.DAT" "$E2E_ROOT/repaired" 2>&1)"
expect_eq "$(stat -c %s "$E2E_DIR/MASTER.DAT")" "1320" "repaired size"
cmp -s "$E2E_DIR/CORRECT.DAT" "$E2E_ROOT/repaired" || fail "CORRECT.DAT differs from the repaired records"
send Space
main_menu
quit_petalyx "PETALYX's exit status"

echo "PASS: verifax"
