#!/usr/bin/env bash
# Two terminals on one data folder. The first runs the first-run dialogue,
# which restarts PETALYX under the lock it took; the second waits at the
# in-use screen, touches nothing, and gets in by itself once the first quits.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

# The second terminal: its own session in the same tmux server.
SECOND_STATUS="$E2E_ROOT/second-status"
start_second() {
    local cmd="cd '$E2E_DIR' && env TERM=xterm-256color '$E2E_BIN/petalyx'; echo \$? >'$SECOND_STATUS'; exec sleep 3600"
    tmux -L "$E2E_SOCKET" new-session -d -s second -x 80 -y 25 "$cmd" ||
        fail "tmux could not start the second terminal"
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

start_second
second_wait_for "THE SHOP'S DATA FOLDER IS IN USE ON ANOTHER TERMINAL"
second_screen | grep -qF "HELD BY: PETALYX, process" || fail "the holder is not named"
second_screen | grep -qF "PRESS ANY KEY TO TRY AGAIN OR X TO QUIT" || fail "no way out offered"
before=$(cd "$E2E_DIR" && ls -l --time-style=+%s.%N)
second_send Space
sleep 0.5
second_wait_for "IS IN USE ON ANOTHER TERMINAL"
after=$(cd "$E2E_DIR" && ls -l --time-style=+%s.%N)
[ "$before" = "$after" ] || fail "the waiting terminal changed the folder:
$before
$after"

# The first terminal quits; the second goes on by itself.
send Space
main_menu
send 8
wait_for "Do you want to Quit? (Y/N)"
send y
wait_exit
expect_eq "$E2E_STATUS" "0" "first terminal's exit status"
second_wait_for "Not responsible for loss incurred by use of this program" 5
second_send Space
second_wait_for "Use <ARROWS> to select <ENTER> to Choose"
second_screen | grep -qF "PETAL SHOP" || fail "the second terminal has not the shop's settings"

# Now the first terminal is the one kept out, and X leaves at once.
start_first_again() {
    tmux -L "$E2E_SOCKET" respawn-pane -k -t e2e \
        "cd '$E2E_DIR' && env TERM=xterm-256color '$E2E_BIN/petalyx'; echo \$? >'$E2E_ROOT/status'; exec sleep 3600"
}
rm -f "$E2E_ROOT/status"
start_first_again
wait_for "THE SHOP'S DATA FOLDER IS IN USE ON ANOTHER TERMINAL"
send X
wait_exit
expect_eq "$E2E_STATUS" "0" "exit status after X"
echo "PASS: two terminals"
