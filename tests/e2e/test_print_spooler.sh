#!/usr/bin/env bash
# A printer command that never answers, on a real terminal. The month-end
# printing ends in the printer failure, with its reason on the screen, once
# spooler_timeout has passed, and
# the spooler and what it started are stopped. Ctrl+C typed while a job
# waits ends the program at once, with status 130; a program ended by its
# terminal going away stops the spooler too.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

# The spooler starts a long sleep, leaves its number, and reads nothing.
printf '#!/bin/sh\nsleep 1000 &\necho $! >"%s"\nwait\n' "$E2E_ROOT/sleep.pid" >"$E2E_ROOT/hang"
chmod +x "$E2E_ROOT/hang"

# A last printing in another month: the run goes straight to its question,
# and only a completed printing stores today's date.
other_month=$(printf '%02d-01-1994' $((10#$(date +%m) % 12 + 1)))

print_statements() {
    rm -f "$E2E_ROOT/sleep.pid"
    printf '%s\r\n' "$other_month" >"$E2E_DIR/INVDATE.DAT"
    main_menu
    send 2
    wait_for "DO YOU WANT TO PRINT INVOICES NOW ???? Y/N"
    send y
}

wait_for_spooler() {
    local end=$((SECONDS + 10))
    until [ -s "$E2E_ROOT/sleep.pid" ]; do
        ((SECONDS <= end)) || fail "the spooler never started"
        sleep 0.1
    done
}

# sleeper_gone [TIMEOUT]: what the spooler started has ended.
sleeper_gone() {
    local pid state end=$((SECONDS + ${1:-0}))
    pid=$(cat "$E2E_ROOT/sleep.pid")
    while :; do
        state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)
        [ -z "$state" ] || [ "$state" = Z ] && return 0
        ((SECONDS < end)) || fail "what the spooler started still runs (pid $pid)"
        sleep 0.1
    done
}

write_config
printf 'printer = command:%s\nspooler_timeout = 2\n' "$E2E_ROOT/hang" >"$E2E_DIR/PETALYX.INI"
start petalyx
wait_for "PRESS ANY KEY TO CONTINUE >"
send Space

print_statements
started=$SECONDS
wait_for_spooler
# The reason stays on the screen until a key.
wait_for "PLEASE CHECK YOUR PRINTER AND RETRY" 20
wait_for "DID NOT ANSWER WITHIN 2 SECONDS"
waited=$((SECONDS - started))
send Space
main_menu 20
((waited >= 2)) || fail "the printing ended after ${waited}s, before the spooler's time was up"
expect_eq "$(head -c 10 "$E2E_DIR/INVDATE.DAT")" "$other_month" "date of the last printing"
sleeper_gone

printf 'printer = command:%s\nspooler_timeout = 600\n' "$E2E_ROOT/hang" >"$E2E_DIR/PETALYX.INI"
print_statements
wait_for_spooler
send C-c
wait_exit 5
expect_eq "$E2E_STATUS" 130 "exit status after Ctrl+C"
expect_eq "$(pane_flag alternate_on)" 0 "terminal left in the program's screen"
sleeper_gone

start petalyx
wait_for "PRESS ANY KEY TO CONTINUE >"
send Space
print_statements
wait_for_spooler
tmux -L "$E2E_SOCKET" kill-server
sleeper_gone 5
echo "PASS: a printer command that does not answer"
