#!/usr/bin/env bash
# Printing through CUPS for real: a scheduler of the test's own (its own
# configuration, socket and spool in a temporary folder, stopped at the
# end) with a queue whose device is a file. The month-end statements printed
# through the menus with `printer = command:lp -d QUEUE` reach the device
# byte for byte as the file destination gives them, and so does a screen
# copy (Ctrl+P). A disabled queue holds the job, which counts as printed,
# and prints it when enabled. A scheduler that does not answer, and one that
# is not running, are the printer failure.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
e2e_setup "${1:-}"

for tool in cupsd lpadmin lp lpstat cupsenable cupsdisable; do
    command -v "$tool" >/dev/null ||
        fail "$tool is not installed (Debian's cups and cups-client; tools/install-deps ci)"
done

queue=PETALYX_TEST
cups="$E2E_ROOT/cups"
device="$cups/device.prn"
cupsd_pid=""
export CUPS_SERVER="$cups/cups.sock"

start_scheduler() {
    mkdir -p "$cups/spool/temp" "$cups/log" "$cups/cache"
    # The scheduler's filters run as an unprivileged user, who must reach the spool.
    chmod 711 "$E2E_ROOT"
    chmod 755 "$cups"
    local user group
    if [ "$(id -u)" = 0 ]; then
        user=lp
        group=lp
    else
        user=$(id -un)
        group=$(id -gn)
    fi
    cat >"$cups/cupsd.conf" <<CONF
Listen $CUPS_SERVER
Browsing Off
WebInterface No
LogLevel info
MaxLogSize 0
<Policy default>
JobPrivateAccess default
JobPrivateValues default
SubscriptionPrivateAccess default
SubscriptionPrivateValues default
<Limit All>
Order deny,allow
</Limit>
</Policy>
CONF
    cat >"$cups/cups-files.conf" <<CONF
FileDevice Yes
User $user
Group $group
ServerRoot $cups
StateDir $cups
CacheDir $cups/cache
RequestRoot $cups/spool
TempDir $cups/spool/temp
DataDir /usr/share/cups
ServerBin /usr/lib/cups
DocumentRoot /usr/share/cups/doc-root
AccessLog $cups/log/access_log
ErrorLog $cups/log/error_log
PageLog $cups/log/page_log
Printcap $cups/printcap
CONF
    cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" >"$cups/cupsd.out" 2>&1 &
    cupsd_pid=$!
    local end=$((SECONDS + 15))
    until lpstat -r 2>/dev/null | grep -qx "scheduler is running"; do
        ((SECONDS <= end)) ||
            fail "the scheduler did not start: $(cat "$cups/cupsd.out" "$cups/log/error_log" 2>/dev/null)"
        sleep 0.2
    done
}

stop_scheduler() {
    [ -n "$cupsd_pid" ] || return 0
    kill -CONT "$cupsd_pid" 2>/dev/null
    kill -TERM "$cupsd_pid" 2>/dev/null
    wait "$cupsd_pid" 2>/dev/null
    cupsd_pid=""
}

trap 'stop_scheduler; e2e_cleanup' EXIT

# wait_jobs N: until the queue has completed N jobs and holds none.
wait_jobs() {
    local end=$((SECONDS + 30)) done
    while :; do
        done=$(lpstat -W completed -o "$queue" 2>/dev/null | wc -l)
        ((done >= $1)) && [ -z "$(lpstat -o "$queue" 2>/dev/null)" ] && return 0
        ((SECONDS <= end)) ||
            fail "the queue completed $done of $1 jobs: $(tail -n 20 "$cups/log/error_log")"
        sleep 0.2
    done
}

today=$(date +%m-%d-%Y)
# A last printing in another month: the run goes straight to its question,
# and only a completed printing stores today's date.
other_month=$(printf '%02d-01-1994' $((10#$(date +%m) % 12 + 1)))

# print_statements: the month-end printing through the menus, back at the
# main menu; $printed is yes when the printing completed.
print_statements() {
    printf '%s\r\n' "$other_month" >"$E2E_DIR/INVDATE.DAT"
    main_menu
    send 2
    wait_for "DO YOU WANT TO PRINT INVOICES NOW ???? Y/N"
    send y
    wait_gone "DO YOU WANT TO PRINT INVOICES NOW ???? Y/N"
    main_menu 20
    printed=no
    [ "$(head -c 10 "$E2E_DIR/INVDATE.DAT")" = "$today" ] && printed=yes
}

printer() {
    printf 'printer = %s\nspooler_timeout = %s\n' "$1" "${2:-30}" >"$E2E_DIR/PETALYX.INI"
}

start_scheduler
lpadmin -p "$queue" -E -v "file://$device" -P "$here/passthrough.ppd" 2>"$E2E_ROOT/lpadmin.err" ||
    fail "lpadmin: $(cat "$E2E_ROOT/lpadmin.err")"
lpstat -p "$queue" | grep -q enabled || fail "the queue is not enabled"

write_config
printer "file:PRINTER.TXT"
start petalyx
wait_for "PRESS ANY KEY TO CONTINUE >"
send Space
new_account smith john "12 maple dr" "springfield il" 60003 "217 555 0103" 2 roses 10 5
new_account adams mary "4 pine rd" "decatur il" 62521 "217 555 9876" 1 "funeral spray" 40 0

print_statements
expect_eq "$printed" yes "statements printed to the file"
grep -q 'STATEMENT OF ACCOUNT' "$E2E_DIR/PRINTER.TXT" || fail "no statements in PRINTER.TXT"

printer "command:lp -d $queue"
print_statements
expect_eq "$printed" yes "statements printed through CUPS"
wait_jobs 1
cmp "$device" "$E2E_DIR/PRINTER.TXT" || fail "the queue delivered other bytes than the file destination"

# A screen copy of a screen without a clock: its 25 rows, CR LF each.
send 8
wait_for "Do you want to Quit? (Y/N)"
send C-p
wait_jobs 2
cmp "$device" <(screen | sed 's/$/\r/') || fail "the screen copy differs from the screen: $(od -c "$device" | head)"
send n

# A disabled queue takes the job and holds it.
cupsdisable "$queue"
print_statements
expect_eq "$printed" yes "statements taken by a disabled queue"
[ -n "$(lpstat -o "$queue")" ] || fail "the disabled queue holds no job"
cupsenable "$queue"
wait_jobs 3
cmp "$device" "$E2E_DIR/PRINTER.TXT" || fail "the held job came out other than the statements"

# A scheduler that does not answer: the printer failure after spooler_timeout.
printer "command:lp -d $queue" 2
kill -STOP "$cupsd_pid"
print_statements
expect_eq "$printed" no "statements with the scheduler stopped"
kill -CONT "$cupsd_pid"
pgrep -f "lp -d $queue" >/dev/null && fail "lp still runs after the printer failure"

# A scheduler that is not running.
stop_scheduler
print_statements
expect_eq "$printed" no "statements with no scheduler"

send 8
wait_for "Do you want to Quit? (Y/N)"
send y
wait_exit
expect_eq "$E2E_STATUS" 0 "exit status"
echo "PASS: printing through CUPS"
