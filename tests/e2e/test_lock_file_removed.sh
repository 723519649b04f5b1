#!/usr/bin/env bash
# PETALYX.LCK removed while a clerk is in: the first terminal waits at ENTER
# PAYMENT AMT for SMITH JOHN (30.00), `rm PETALYX.LCK`. It takes the lock
# file again before anything else, so the statement run (then ANNUVO)
# started at the second terminal waits for it instead of replacing NAMES.DAT
# (MASTER.DAT) under it. The payment of 20 is stored in the files at their
# names, and the check finds every stored balance the one its transactions
# give.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

SECOND_STATUS="$E2E_ROOT/second-status"
start_second() { # PROGRAM
    rm -f "$SECOND_STATUS"
    local cmd="cd '$E2E_DIR' && env TERM=xterm-256color '$E2E_BIN/$1'; echo \$? >'$SECOND_STATUS'; exec sleep 3600"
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
second_wait_exit() {
    local end=$((SECONDS + E2E_TIMEOUT))
    while ((SECONDS <= end)); do
        [ -s "$SECOND_STATUS" ] && return 0
        sleep 0.1
    done
    fail "second terminal: did not end"
}

account() { # LAST FIRST BALANCE
    account_record "$1" "$2" "1 OAK ST" "SPRINGFIELD IL" "60000" "800 555 1234" " " "$3"
}
transaction() { # FIRST LAST CHARGE PAYMENT DESCRIPTION DATE BALANCE
    transaction_record "$1" "$2" "$3" "0" "0" "$4" " 1" "$5" " " "$6" "$7"
}
# SMITH JOHN owes 30.00; ADAMS MARY, who sorts before him, paid her year.
shop_files() {
    write_config
    {
        account SMITH JOHN " 30"
        account ADAMS MARY "0"
    } >"$E2E_DIR/NAMES.DAT"
    {
        transaction MARY ADAMS " 12" "0" FERNS 11-03-1994 " 12"
        transaction MARY ADAMS "0" " 12" "PAY ON ACCT." 12-01-1994 "0"
        transaction JOHN SMITH " 30" "0" ROSES 11-02-1994 " 30"
    } >"$E2E_DIR/MASTER.DAT"
    rm -f "$E2E_DIR/PETALYX.LCK"
}

# The first terminal up to ENTER PAYMENT AMT for SMITH JOHN; the lock file
# removed there, and found made again (the terminal's own) within a second.
payment_waiting_and_lock_file_removed() {
    start petalyx
    wait_for "Not responsible for loss incurred by use of this program"
    send Space
    main_menu
    send 1
    answer "ENTER (ENTIRE) LASTNAME NOW - " smith
    answer "NOW FIRST NAME  ------------- " john
    wait_for "T = TRANSACTION"
    send t
    wait_for "ENTER -- PAYMENT=(P) / ORDER=(O)"
    send p
    wait_for "ENTER PAYMENT AMT"
    rm "$E2E_DIR/PETALYX.LCK" || fail "no lock file to remove"
    sleep 1.5
    [ -f "$E2E_DIR/PETALYX.LCK" ] || fail "the terminal in did not take the lock file again"
}

# The payment of 20 at the first terminal, then it leaves.
pay_twenty_and_leave() {
    send_text 20
    send Enter
    wait_for "New Balance =    10.00"
    main_menu
    quit_petalyx "first terminal's exit status"
}

check_balances() { # WHAT
    local out status
    out=$(cd "$E2E_DIR" && "$E2E_BIN/petalyx" --check 2>&1)
    status=$?
    expect_eq "$status" 0 "--check status after $1 ($out)"
    if grep -qF "its transactions give" <<<"$out"; then fail "after $1: $out"; fi
    grep -aqF "PAY ON ACCT." "$E2E_DIR/MASTER.DAT" || fail "after $1: the payment is not in MASTER.DAT"
}

# --- the statement run at the second terminal
shop_files
payment_waiting_and_lock_file_removed
start_second petalyx
second_wait_for "Not responsible for loss incurred by use of this program"
second_send Space
second_wait_for "Use <ARROWS> to select <ENTER> to Choose"
second_send 2
second_wait_for "THIS JOB NEEDS THE SHOP TO ITSELF"
second_screen | grep -qF "STILL IN: PETALYX, process" || fail "the first terminal is not named"
pay_twenty_and_leave
second_wait_for "<<< CONTINUE Y/N >>>"
second_send y
second_wait_for "DO YOU WANT TO PRINT INVOICES NOW ???? Y/N" 30
second_send n
second_wait_for "Use <ARROWS> to select <ENTER> to Choose"
second_send 8
second_wait_for "Do you want to Quit? (Y/N)"
second_send y
second_wait_exit
expect_eq "$(cat "$SECOND_STATUS")" 0 "second terminal's exit status"
check_balances "the statement run"
# SMITH JOHN is record 2 of the renumbered NAMES.DAT, with the balance of 10.
smith=$(dd if="$E2E_DIR/NAMES.DAT" bs=129 skip=1 count=1 2>/dev/null)
expect_eq "${smith:0:5}" "SMITH" "record 2 of NAMES.DAT after the run"
expect_eq "$(tr -d ' ' <<<"${smith:119:10}")" "10" "SMITH JOHN's stored balance"

# --- ANNUVO at the second terminal
tmux -L "$E2E_SOCKET" kill-session -t second 2>/dev/null
shop_files
payment_waiting_and_lock_file_removed
start_second annuvo
second_wait_for "THIS JOB NEEDS THE SHOP TO ITSELF"
second_screen | grep -qF "STILL IN: PETALYX, process" || fail "the first terminal is not named"
pay_twenty_and_leave
second_wait_for "Enter the date your last invoices were sent out (ex: MM-DD-YYYY)"
second_send -l "01-05-1995"
second_send Enter
second_wait_for "you have entered 01-05-1995 is this correct Y/N"
second_send -l y
second_wait_for "Not responsible for loss incurred by use of this program" 30
grep -aqF "PAY ON ACCT." "$E2E_DIR/MASTER.DAT" &&
    fail "ANNUVO left the payment as it was instead of bringing it forward"
# One brought-forward record per account: SMITH JOHN's carries the 10.
expect_eq "$(($(stat -c %s "$E2E_DIR/MASTER.DAT") / 132))" 2 "brought-forward records"
first=$(dd if="$E2E_DIR/MASTER.DAT" bs=132 count=1 2>/dev/null | tr '\0' ' ')
expect_eq "${first:0:22}" "JOHN              SMIT" "the first brought-forward record"
expect_eq "$(tr -d ' ' <<<"${first:122:10}")" "10" "SMITH JOHN brought forward"
second_send Space
second_wait_for "Use <ARROWS> to select <ENTER> to Choose"
second_send 8
second_wait_for "Do you want to Quit? (Y/N)"
second_send y
second_wait_exit
out=$(cd "$E2E_DIR" && "$E2E_BIN/petalyx" --check 2>&1) || fail "--check after ANNUVO: $out"
echo "PASS: a removed lock file taken again; nothing written through a replaced file"
