#!/usr/bin/env bash
# An 80x24 terminal (xterm's and PuTTY's default, a real VT100/VT220) shows
# the 25-row screen through a window of 24 rows that follows the cursor and
# what is written. The same work (a lookup, a payment, the statement run
# and ZEROBAL) is done on 80x25 and then on 80x24: at every stop the 24 rows
# are the 25-row screen's rows 1-24, or rows 2-25 while row 25 holds
# something or the cursor waits there, with the cursor on the same cell.
# Smaller than 80x24 is asked to grow. Run as: bash test_small_terminal.sh BIN_DIR
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

write_config
account_record SMITH JOHN "12 MAPLE DR" "SPRINGFIELD IL" 60003 "217 555 0103" " " " 26" \
    >"$E2E_DIR/NAMES.DAT"
transaction_record JOHN SMITH "        26" "         1" "         5" "         0" 2 ROSES " " \
    "03-01-1994" " 26" >"$E2E_DIR/MASTER.DAT"
mkdir "$E2E_ROOT/start" "$E2E_ROOT/stops"
cp "$E2E_DIR"/* "$E2E_ROOT/start/"

# The screen once it has stood still for a moment, the running clock of
# the menus masked, every row ended by "|" (so blank rows at the end stay),
# and the cursor (row from 1, column from 1, shown).
settled() {
    local last="" now i
    for ((i = 0; i < 30; i++)); do
        now=$(screen | sed -E 's/[0-9]{2}:[0-9]{2}:[0-9]{2}/HH:MM:SS/g; s/$/|/')
        [ "$now" = "$last" ] && break
        last=$now
        sleep 0.15
    done
    printf '%s\n' "$now"
    echo "cursor $(($(pane_flag cursor_y) + 1)) $(($(pane_flag cursor_x) + 1)) $(pane_flag cursor_flag)"
}

# stop NAME TEXT: waits for TEXT, then keeps the 80x25 screen under NAME,
# or checks the 80x24 one against it.
stop() {
    wait_for "$2"
    local shown
    shown=$(settled)
    if [ "$ROWS" = 25 ]; then
        printf '%s\n' "$shown" >"$E2E_ROOT/stops/$1"
        return
    fi
    local full="$E2E_ROOT/stops/$1" top=1
    [ -f "$full" ] || fail "no 80x25 screen for the stop $1"
    local cursor row25
    cursor=$(tail -1 "$full")
    row25=$(sed -n 25p "$full" | tr -d ' |')
    read -r _ c_row c_col c_on <<<"$cursor"
    if [ "$c_on" = 1 ] && [ "$c_row" = 1 ]; then
        top=1
    elif { [ "$c_on" = 1 ] && [ "$c_row" = 25 ]; } || [ -n "$row25" ]; then
        top=2
    fi
    local want
    want=$(sed -n "${top},$((top + 23))p" "$full")
    want+=$'\n'"cursor $((c_row - top + 1)) $c_col $c_on"
    if [ "$shown" != "$want" ]; then
        fail "stop $1: the 80x24 terminal does not show rows $top-$((top + 23)) of the screen
$(diff <(printf '%s\n' "$want") <(printf '%s\n' "$shown"))"
    fi
    STOPS=$((STOPS + 1))
    [ "$top" = 2 ] && WINDOW_MOVED=$((WINDOW_MOVED + 1))
}

work() {
    rm -f "$E2E_DIR"/*
    cp "$E2E_ROOT/start"/* "$E2E_DIR/"
    start petalyx xterm-256color "$ROWS"
    stop notice "PRESS ANY KEY TO CONTINUE >"
    send Space
    stop menu "Use <ARROWS> to select <ENTER> to Choose"

    # A lookup and a payment of 6.
    send 1
    stop last-name "ENTER (ENTIRE) LASTNAME NOW - "
    send_text smith
    send Enter
    stop first-name "NOW FIRST NAME  ------------- "
    send_text john
    send Enter
    stop card "T = TRANSACTION"
    send t
    stop kind "ENTER -- PAYMENT=(P) / ORDER=(O)"
    send p
    stop payment "ENTER PAYMENT AMT \$"
    send_text 6
    send Enter
    stop paid "New Balance =    20.00"
    stop menu-after-payment "Use <ARROWS> to select <ENTER> to Choose"

    # The statement run, printed.
    send 2
    stop run "<<< CONTINUE Y/N >>>"
    send y
    stop print "DO YOU WANT TO PRINT INVOICES NOW ???? Y/N"
    send y
    stop menu-after-run "Use <ARROWS> to select <ENTER> to Choose"

    # ZEROBAL from the utilities, SMITH JOHN cleared.
    send 7
    stop utilities "7  Verify Data Integrity"
    send 5
    stop zerobal "ENTER LASTNAME OF ACCOUNT TO CLEAR    :"
    send_text smith
    send Enter
    stop zerobal-first "NOW ENTER FIRSTNAME OF ACCOUNT TO CLEAR :"
    send_text john
    send Enter
    stop zerobal-sure "CLEAR THEM (Y/N) ?"
    send y
    stop zerobal-done "END OF DATABASE....PRESS ANY KEY NOW >"
    send Space
    stop back "PRESS ANY KEY TO CONTINUE >"
    send C-c
    wait_exit
}

# The first-run dialogue asks the FTD rate again on the next row after an
# empty answer: the questions walk down to row 25 and the screen scrolls.
first_run() {
    rm -f "$E2E_DIR"/*
    cp "$E2E_ROOT/start"/NAMES.DAT "$E2E_ROOT/start"/MASTER.DAT "$E2E_DIR/"
    start petalyx xterm-256color "$ROWS"
    stop tax "Input State sales tax rate"
    send_text 6
    send Enter
    answer "ENTER NAME OF BUSINESS" "PETAL SHOP"
    answer "ENTER STREET / RFD OF BUSINESS" "1 MAIN ST"
    answer "ENTER CITY, STATE AND ZIP OF BUSINESS" "SPRINGFIELD IL 60000"
    answer "ENTER PHONE NUMBER OF YOUR BUSINESS" "800 999 9999"
    local n before i
    wait_for "ENTER DISCOUNT RATE FOR FTD"
    for ((n = 1; n <= 20; n++)); do
        stop "ftd-$n" "ENTER DISCOUNT RATE FOR FTD"
        # Each empty answer shows the question again a row lower (or
        # scrolls): the stop is taken once the screen has changed.
        before=$(screen)
        send Enter
        for ((i = 0; i < 100; i++)); do
            [ "$(screen)" != "$before" ] && break
            sleep 0.1
        done
    done
    send C-c
    wait_exit
}

STOPS=0
WINDOW_MOVED=0
ROWS=25
work
first_run
ROWS=24
work
moved_in_work=$WINDOW_MOVED
first_run
expect_eq "$STOPS" 39 "stops checked on 80x24"
echo "window on rows 2-25 at $WINDOW_MOVED of $STOPS stops ($moved_in_work in the day's work)"
# The questions reached row 25: the window followed them there.
[ "$WINDOW_MOVED" -gt 0 ] || fail "the window never showed row 25"

# Smaller than 80x24: asked to grow, and the screen comes back whole.
rm -f "$E2E_DIR"/*
cp "$E2E_ROOT/start"/* "$E2E_DIR/"
start petalyx xterm-256color 24
wait_for "PRESS ANY KEY TO CONTINUE >"
screen | grep -qF "Please enlarge" && fail "an 80x24 terminal is asked to grow"
tmux -L "$E2E_SOCKET" resize-window -t e2e -x 80 -y 23
wait_for "Please enlarge this terminal to at least 80 x 24 (now 80x23)"
tmux -L "$E2E_SOCKET" resize-window -t e2e -x 80 -y 24
wait_gone "Please enlarge"
wait_for "Not responsible for loss incurred by use of this program"
send C-c
wait_exit
echo "PASS"
