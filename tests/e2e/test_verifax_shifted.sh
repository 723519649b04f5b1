#!/usr/bin/env bash
# VERIFAX started by hand on a MASTER.DAT whose third record was written a
# byte short, so every later record stands a byte off its place: it is
# refused with where it breaks, nothing is written, and PETALYX starts
# after a key.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

record() {
    transaction_record "$1" "$2" "     24.95" " 1.2" "      3.5" " 0" "    2" ROSES " " \
        03-01-1994 " 24.95"
}
{
    record JOHN SMITH
    record MARY ADAMS
    record NANCY CLARK | head -c 121
    printf '%-10s' " 24.95"
    record MARIA GARCIA
    record PAUL BAKER
    record RUTH HILL
    record GEORGE KING
    record LINDA SCOTT
} >"$E2E_DIR/MASTER.DAT"
cp "$E2E_DIR/MASTER.DAT" "$E2E_ROOT/before"
expect_eq "$(stat -c %s "$E2E_ROOT/before")" "1055" "fixture size"
printf 'an earlier copy' >"$E2E_DIR/MASTER.OLD"
write_config

start verifax
wait_for "PRESS ANY KEY TO CONTINUE ...."
send Enter
wait_for "MASTER.DAT IS NOT REPAIRED - ITS RECORDS ARE OUT OF PLACE"
expect_eq "$(text_at 12 14 52)" "FROM RECORD 3 (BYTE 264) ON, 1 BYTE OFF THEIR PLACES" "where it breaks"
expect_eq "$(text_at 13 15 50)" "MASTER.DAT WAS NOT CHANGED - NO RECORD WAS REMOVED" "state line"
wait_for "PRESS ANY KEY TO START PETALYX"
sleep 0.5
screen | grep -qF "Not responsible" && fail "PETALYX started before a key"
cmp -s "$E2E_DIR/MASTER.DAT" "$E2E_ROOT/before" || fail "MASTER.DAT changed"
expect_eq "$(cat "$E2E_DIR/MASTER.OLD")" "an earlier copy" "MASTER.OLD"
[ -e "$E2E_DIR/CORRECT.DAT" ] && fail "CORRECT.DAT was written"
grep -qF "VERIFAX MASTER.DAT not repaired: its records are out of place from record 3 (byte 264) on, 1 byte off their places" \
    "$E2E_DIR/PETALYX.LOG" || fail "the refusal is not in PETALYX.LOG: $(cat "$E2E_DIR/PETALYX.LOG")"
send Space
wait_for "Not responsible for loss incurred by use of this program" 15
send Space
main_menu
quit_petalyx "PETALYX's exit status"
echo "PASS: verifax refuses a shifted file"
