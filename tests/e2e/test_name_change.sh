#!/usr/bin/env bash
# Finding an account and changing its names on real terminals. In a shop
# sorted as a statement run leaves it (SMITHSON JOHNNY before SMITH JOHN),
# SMITH / JOHN opens SMITH JOHN's own card, and SMI / JOH lists both to pick
# one. The editor refuses SMITHSON JOHNNY's names for SMITH JOHN; SMYTHE
# JOHN is taken, and while a second terminal is in the name change waits on
# the in-use screen; once it has left, both files change at once and the
# screen says how many transactions moved.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

smithson=$(account_record SMITHSON JOHNNY "77 BIRCH RD" "DOVER DE" 19901 "302 555 0142" " " " 12.5")
smith() { account_record "$1" JOHN "12 MAIN ST" "SPRINGFIELD IL" 62701 "217 555 0100" " " " 45.5"; }
ferns=$(transaction_record JOHNNY SMITHSON " 12.5" 0 0 0 " 1" FERNS " " 03-02-1994 " 12.5")
order() { transaction_record JOHN "$1" " 26" 0 0 0 " 2" ROSES " " 03-01-1994 " 26"; }
lilies() { transaction_record JOHN "$1" " 29.5" 0 0 0 " 1" LILIES " " 03-03-1994 " 55.5"; }
pay() { transaction_record JOHN "$1" 0 0 0 " 10" 0 "PAY ON ACCT." P 03-04-1994 " 45.5"; }

write_config
{ printf '%s' "$smithson"; smith SMITH; } >"$E2E_DIR/NAMES.DAT"
{ order SMITH; printf '%s' "$ferns"; lilies SMITH; pay SMITH; } >"$E2E_DIR/MASTER.DAT"

SECOND_STATUS="$E2E_ROOT/second-status"
start_second() {
    rm -f "$SECOND_STATUS"
    local cmd="cd '$E2E_DIR' && env TERM=xterm-256color '$E2E_BIN/petalyx'; echo \$? >'$SECOND_STATUS'; exec sleep 3600"
    tmux -L "$E2E_SOCKET" new-session -d -s second -x 80 -y 25 "$cmd" ||
        fail "tmux could not start the second terminal"
}
second_screen() { tmux -L "$E2E_SOCKET" capture-pane -p -t second; }
second_send() { tmux -L "$E2E_SOCKET" send-keys -t second "$@"; }
second_wait_for() {
    local end=$((SECONDS + E2E_TIMEOUT))
    while ((SECONDS <= end)); do
        second_screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    second_screen >&2
    fail "second terminal: timed out waiting for: $1"
}

start petalyx
wait_for "Not responsible for loss incurred by use of this program"
send Space

# Whole names: SMITH JOHN's card, his own 55.50 charged and 10.00 paid.
main_menu
send 1
answer "ENTER (ENTIRE) LASTNAME NOW - " smith
answer "NOW FIRST NAME  ------------- " john
wait_for "T = TRANSACTION"
screen | grep -qF "TO DATE BALANCE OF ACCT. --   \$    45.50" || fail "not SMITH JOHN's balance"
screen | grep -qF "SMITHSON" && fail "SMITHSON's card for SMITH JOHN"
send Enter
main_menu

# The start of the names: both listed, line 1 is SMITHSON JOHNNY.
send 1
answer "ENTER (ENTIRE) LASTNAME NOW - " smi
answer "NOW FIRST NAME  ------------- " joh
wait_for "WHICH LINE? (N = NEW ACCOUNT  X = BACK) >"
expect_eq "$(row 5)" "   1) SMITHSON          JOHNNY             77 BIRCH RD                  12.50" "line 1"
expect_eq "$(row 6)" "   2) SMITH             JOHN               12 MAIN ST                   45.50" "line 2"
send x Enter
main_menu

# The second terminal comes in and stays at its menu.
start_second
second_wait_for "Not responsible for loss incurred by use of this program"
second_send Space
second_wait_for "Use <ARROWS> to select <ENTER> to Choose"

# The editor: SMITHSON JOHNNY's names refused, SMYTHE JOHN taken.
send 6
answer "ENTER LASTNAME  :" smith
answer "FIRSTNAME       :" john
answer "ENTER LETTER OF ITEM TO EDIT // (X) WHEN FINISHED :" a
answer "ENTER NEW LASTNAME" smithson
answer "NOW FIRSTNAME" johnny
wait_for "AN ACCOUNT OF THIS NAME EXISTS: ADD AN INITIAL"
answer "ENTER NEW LASTNAME" smythe
answer "NOW FIRSTNAME" john
answer "ENTER LETTER OF ITEM TO EDIT // (X) WHEN FINISHED :" x
wait_for "THIS JOB NEEDS THE SHOP TO ITSELF"
screen | grep -qF "STILL IN: PETALYX, process" || fail "the terminal still in is not named"
cmp -s <({ order SMITH; printf '%s' "$ferns"; lilies SMITH; pay SMITH; }) "$E2E_DIR/MASTER.DAT" ||
    fail "MASTER.DAT changed while the other terminal was in"
second_send 8
second_wait_for "Do you want to Quit? (Y/N)"
second_send y
wait_for "3 TRANSACTIONS MOVED TO THE NEW NAME"
screen | grep -qF "NAME --------------   A) SMYTHE JOHN" || fail "the account screen is not shown again"
expect_file NAMES.DAT < <(printf '%s' "$smithson"; smith SMYTHE)
expect_file MASTER.DAT < <(order SMYTHE; printf '%s' "$ferns"; lilies SMYTHE; pay SMYTHE)
send Space
main_menu
quit_petalyx
echo "PASS: name change"
