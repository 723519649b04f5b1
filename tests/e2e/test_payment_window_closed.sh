#!/usr/bin/env bash
# A payment whose window is closed as soon as its new balance shows, while
# the balance stays on the screen: a clerk who has seen "New Balance" has the
# payment on disk, and the next start finds the files whole.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

today=$(date +%m-%d-%Y)
write_config
account_record SMITH JOHN "12 MAPLE DR" "SPRINGFIELD IL" 60003 "217 555 0103" " " " 100" \
    >"$E2E_DIR/NAMES.DAT"
order=$(transaction_record JOHN SMITH " 100" " 0" " 0" " 0" " 1" ROSES " " 01-02-1994 " 100")
printf '%s' "$order" >"$E2E_DIR/MASTER.DAT"

start petalyx
wait_for "PRESS ANY KEY TO CONTINUE >"
send Space
main_menu
send 1
answer "ENTER (ENTIRE) LASTNAME NOW - " "smith"
answer "NOW FIRST NAME  ------------- " "john"
wait_for "T = TRANSACTION"
send t
wait_for "ENTER -- PAYMENT=(P) / ORDER=(O)"
send p
wait_for "ENTER PAYMENT AMT \$"
send_text "40"
send Enter
# The window is closed the moment the new balance shows (a fixed wait
# would fail on a busy machine before the screen is drawn).
end=$((SECONDS + E2E_TIMEOUT))
until seen=$(screen) && grep -qF "New Balance =    60.00" <<<"$seen"; do
    ((SECONDS <= end)) || fail "the stored payment's new balance is not shown:
$seen"
    sleep 0.01
done
# The window closed: the terminal hangs up on the program.
tmux -L "$E2E_SOCKET" kill-server 2>/dev/null
# The next start completes what a journal holds, then the files are checked.
start petalyx
wait_for "PRESS ANY KEY TO CONTINUE >"
send Space
main_menu
quit_petalyx
expect_file NAMES.DAT < <(account_record SMITH JOHN "12 MAPLE DR" "SPRINGFIELD IL" 60003 \
    "217 555 0103" P " 60")
payment=$(transaction_record JOHN SMITH 0 0 0 " 40" 0 "PAY ON ACCT." P "$today" " 60")
expect_file MASTER.DAT < <(printf '%s' "$order$payment")
echo "PASS: payment window closed"
