#!/usr/bin/env bash
# VERIFAX started by hand where it cannot keep MASTER.OLD: nothing is
# repaired, the reason stands on the screen until a key, then PETALYX starts.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

# Two 132-byte records, the second failing the test (a blank first name).
{ transaction_record JOHN SMITH " 10"; transaction_record "" NOBODY " 10"; } >"$E2E_DIR/MASTER.DAT"
cp "$E2E_DIR/MASTER.DAT" "$E2E_ROOT/before"
expect_eq "$(stat -c %s "$E2E_ROOT/before")" "264" "fixture size"
mkdir "$E2E_DIR/MASTER.OLD"
write_config

start verifax
wait_for "PRESS ANY KEY TO CONTINUE ...."
send Enter
wait_for "CANNOT COPY MASTER.DAT TO MASTER.OLD: IS A DIRECTORY"
expect_eq "$(text_at 13 15 50)" "MASTER.DAT WAS NOT CHANGED - NO RECORD WAS REMOVED" "state line"
wait_for "PRESS ANY KEY TO START PETALYX"
sleep 0.5
screen | grep -qF "Not responsible" && fail "PETALYX started before a key"
cmp -s "$E2E_DIR/MASTER.DAT" "$E2E_ROOT/before" || fail "MASTER.DAT changed after the failure"
[ -e "$E2E_DIR/CORRECT.DAT" ] && fail "CORRECT.DAT was written"
send Space
wait_for "Not responsible for loss incurred by use of this program" 15
send Space
main_menu
quit_petalyx "PETALYX's exit status"
echo "PASS: verifax failure"
