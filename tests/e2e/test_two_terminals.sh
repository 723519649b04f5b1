#!/usr/bin/env bash
# Two terminals on one shop. The first runs the first-run dialogue, which
# restarts PETALYX under the lock it took; the second gets in beside it. Both
# take an order for the same account at once: both orders are in the files
# and in the balance. The export reads while a clerk sits at the menu. The
# statement run at the first waits, naming the second, until it has left; a
# terminal that comes meanwhile waits, and X there ends it with status 1.
# Two whole-file jobs asked at once at two terminals run one after the other.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

# The second terminal: its own session in the same tmux server.
SECOND_STATUS="$E2E_ROOT/second-status"
start_second() {
    rm -f "$SECOND_STATUS"
    local cmd="cd '$E2E_DIR' && env TERM=xterm-256color '$E2E_BIN/petalyx'; echo \$? >'$SECOND_STATUS'; exec sleep 3600"
    if tmux -L "$E2E_SOCKET" has-session -t second 2>/dev/null; then
        tmux -L "$E2E_SOCKET" respawn-pane -k -t second "$cmd"
    else
        tmux -L "$E2E_SOCKET" new-session -d -s second -x 80 -y 25 "$cmd"
    fi || fail "tmux could not start the second terminal"
}
second_screen() { tmux -L "$E2E_SOCKET" capture-pane -p -t second; }
second_send() { tmux -L "$E2E_SOCKET" send-keys -t second "$@"; }
second_wait_for() {
    local end=$((SECONDS + ${2:-$E2E_TIMEOUT}))
    while ((SECONDS <= end)); do
        second_screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    echo "--- second terminal ---" >&2
    second_screen >&2
    fail "second terminal: timed out waiting for: $1"
}
second_answer() {
    second_wait_for "$1"
    second_send -l "$2"
    second_send Enter
}
second_wait_exit() {
    local end=$((SECONDS + E2E_TIMEOUT))
    while ((SECONDS <= end)); do
        [ -s "$SECOND_STATUS" ] && return 0
        sleep 0.1
    done
    fail "second terminal: did not end"
}

start petalyx
new_shop_here
answer "Input State sales tax rate" "5"
answer "ENTER NAME OF BUSINESS (35 CHARACTERS MAX)" "petal shop"
answer "ENTER STREET / RFD OF BUSINESS" "1 main st"
answer "ENTER CITY, STATE AND ZIP OF BUSINESS" "springfield il 60000"
answer "ENTER PHONE NUMBER OF YOUR BUSINESS" "800 999 9999"
answer "ENTER DISCOUNT RATE FOR FTD" "20"
# The restarted program runs under the lock the first one took: no in-use
# screen for itself.
wait_for "Not responsible for loss incurred by use of this program" 15
screen | grep -qF "IN USE" && fail "the restarted program found its own folder in use"
send Space
# Quantity 2 of roses at 10, delivery 5: 26.00 owed.
new_account smith john "12 maple dr" "springfield il" 60003 "217 555 0103" 2 roses 10 5

# The second terminal comes in beside the first.
start_second
second_wait_for "Not responsible for loss incurred by use of this program"
second_screen | grep -qF "IN USE" && fail "the second terminal was kept out"
second_send Space
second_wait_for "Use <ARROWS> to select <ENTER> to Choose"

# The export reads while the clerks sit at their menus.
main_menu
(cd "$E2E_DIR" && "$E2E_BIN/petalyx" --export ledger >"$E2E_ROOT/export.out" 2>&1) ||
    fail "the export failed beside two terminals: $(cat "$E2E_ROOT/export.out")"
grep -qF "ROSES" "$E2E_ROOT/export.out" || fail "the export has not the order"

# An order for SMITH JOHN at each counter, both up to the confirmation.
order_up_to_confirmation() { # SEND ANSWER WAIT DESCRIPTION COST
    local s=$1 a=$2 w=$3
    $s 1
    $a "ENTER (ENTIRE) LASTNAME NOW - " smith
    $a "NOW FIRST NAME  ------------- " john
    $w "T = TRANSACTION"
    $s t # Caps Lock: arrives as "T"
    $w "ENTER -- PAYMENT=(P) / ORDER=(O)"
    $s o
    $a "ENTER QUANTITY OF ORDER" 1
    $a "ENTER DESCRIPTION OF PURCHASE" "$4"
    $a "DOES THE FTD DISCOUNT APPLY HERE" n
    $a "ENTER COST (EACH)" "$5"
    $a "ENTER AMOUNT PAID" 0
    $a "ENTER DELIVERY CHARGE" 0
    $w "IS THIS CORRECT (Y/N ?)"
}
first_send() { send "$@"; }
order_up_to_confirmation first_send answer wait_for tulips 10
order_up_to_confirmation second_send second_answer second_wait_for lilies 20
# The first confirms: 10.50 more. The second was looking at 26.00: it is
# shown the balance as it is now before anything of it is stored.
send y
wait_for "DO YOU WANT TO ENTER ANOTHER Y/N"
send n
main_menu
second_send y
second_wait_for "BALANCE CHANGED AT ANOTHER TERMINAL: NOW    36.50  AFTER THIS    57.50"
second_send y
second_wait_for "DO YOU WANT TO ENTER ANOTHER Y/N"
second_send n
second_wait_for "Use <ARROWS> to select <ENTER> to Choose"

expect_eq "$(($(stat -c %s "$E2E_DIR/MASTER.DAT") / 132))" 3 "transaction records"
grep -qF "TULIPS" "$E2E_DIR/MASTER.DAT" || fail "the first terminal's order is not in MASTER.DAT"
grep -qF "LILIES" "$E2E_DIR/MASTER.DAT" || fail "the second terminal's order is not in MASTER.DAT"
expect_eq "$(tail -c 10 "$E2E_DIR/NAMES.DAT" | tr -d ' ')" "57.5" "stored balance of SMITH JOHN"

# The statement run at the first waits for the second to leave.
send 2
wait_for "THIS JOB NEEDS THE SHOP TO ITSELF"
screen | grep -qF "STILL IN: PETALYX, process" || fail "the terminal still in is not named"
second_send 8
second_wait_for "Do you want to Quit? (Y/N)"
second_send y
second_wait_exit
expect_eq "$(cat "$SECOND_STATUS")" "0" "second terminal's exit status"
wait_for "<<< CONTINUE Y/N >>>"

# While the run has the shop, a new terminal waits; X there ends it, status 1.
start_second
second_wait_for "THE SHOP'S DATA FOLDER IS IN USE ON ANOTHER TERMINAL"
second_screen | grep -qF "HELD BY:  PETALYX statement run, process" || fail "the run is not named"
before=$(cd "$E2E_DIR" && ls -l --time-style=+%s.%N)
second_send x
second_wait_exit
expect_eq "$(cat "$SECOND_STATUS")" "1" "exit status after X"
after=$(cd "$E2E_DIR" && ls -l --time-style=+%s.%N)
[ "$before" = "$after" ] || fail "the waiting terminal changed the folder:
$before
$after"

send y
wait_for "DO YOU WANT TO PRINT INVOICES NOW ???? Y/N"
send n
main_menu

# Both ask for a whole-file job at once: the backup asked second stands
# aside, the statement run goes on, then the backup waits for the first
# terminal to leave and goes on by itself.
start_second
second_wait_for "Not responsible for loss incurred by use of this program"
second_send Space
second_wait_for "Use <ARROWS> to select <ENTER> to Choose"
send 2
wait_for "THIS JOB NEEDS THE SHOP TO ITSELF"
second_send 4
wait_for "<<< CONTINUE Y/N >>>"
second_wait_for "THE SHOP'S DATA FOLDER IS IN USE ON ANOTHER TERMINAL"
second_screen | grep -qF "HELD BY:  PETALYX statement run, process" || fail "the run is not named"
send y
wait_for "DO YOU WANT TO PRINT INVOICES NOW ???? Y/N"
send n
main_menu
second_wait_for "THIS JOB NEEDS THE SHOP TO ITSELF"
quit_petalyx "first terminal's exit status"
second_wait_for "PUT A FORMATTED DISK INTO DRIVE A: AND PRESS RETURN OR (X) TO QUIT"
second_send x
second_wait_for "Use <ARROWS> to select <ENTER> to Choose"
second_send 8
second_wait_for "Do you want to Quit? (Y/N)"
second_send y
second_wait_exit
expect_eq "$(cat "$SECOND_STATUS")" "0" "second terminal's exit status"
echo "PASS: two terminals"
