# shellcheck shell=bash
# Shared helpers of the printing tests, sourced after ../e2e/lib.sh and
# e2e_setup: a CUPS scheduler of the test's own (its configuration, socket,
# spool and programs in $E2E_ROOT/cups, never the machine's /etc/cups or
# its queues), and the month-end printing through PETALYX's menus.
#
#   scheduler_setup             $cups, CUPS_SERVER, $cups/bin/backend made
#   cp MY_BACKEND "$cups/bin/backend/NAME"
#   start_scheduler             cupsd -f on the private socket, until it answers
#   lpadmin -p Q -E -v NAME:/x -P my.ppd
#   wait_completed Q 2          until Q has completed 2 jobs and holds none
#   stop_scheduler              (the EXIT trap does it too)
#   printer cups:Q              PETALYX.INI's printer (and spooler_timeout)
#   print_statements            $printed yes/no, $shown the failure's screen
#
# As root the scheduler runs its filters and backends as lp, as the
# machine's would; otherwise as the user running the test.

cupsd_pid=""

scheduler_setup() {
    for tool in cupsd lpadmin lp lpstat cupsenable cupsdisable cupsaccept cupsreject cancel; do
        command -v "$tool" >/dev/null ||
            fail "$tool is not installed (Debian's cups and cups-client; tools/install-deps ci)"
    done
    cups="$E2E_ROOT/cups"
    export CUPS_SERVER="$cups/cups.sock"
    # The scheduler's programs: the machine's filters beside backends of the test's own.
    mkdir -p "$cups/bin/backend"
    chmod 755 "$cups" "$cups/bin" "$cups/bin/backend"
    for part in filter daemon cgi-bin monitor notifier driver; do
        [ -e "/usr/lib/cups/$part" ] && ln -s "/usr/lib/cups/$part" "$cups/bin/$part"
    done
    if [ "$(id -u)" = 0 ]; then
        cups_user=lp
        cups_group=lp
    else
        cups_user=$(id -un)
        cups_group=$(id -gn)
    fi
    trap 'stop_scheduler; e2e_cleanup' EXIT
}

start_scheduler() {
    mkdir -p "$cups/spool/temp" "$cups/log" "$cups/cache"
    # The scheduler's filters run as an unprivileged user, who must reach the spool.
    chmod 711 "$E2E_ROOT"
    cat >"$cups/cupsd.conf" <<CONF
Listen $CUPS_SERVER
Browsing Off
WebInterface No
LogLevel info
MaxLogSize 0
# Job files are written at once, so the test can read a job's title.
DirtyCleanInterval 0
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
User $cups_user
Group $cups_group
ServerRoot $cups
StateDir $cups
CacheDir $cups/cache
RequestRoot $cups/spool
TempDir $cups/spool/temp
DataDir /usr/share/cups
ServerBin $cups/bin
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

# wait_completed QUEUE N: until QUEUE has completed N jobs and holds none.
wait_completed() {
    local end=$((SECONDS + 60)) done
    while :; do
        done=$(lpstat -W completed -o "$1" 2>/dev/null | wc -l)
        ((done >= $2)) && [ -z "$(lpstat -o "$1" 2>/dev/null)" ] && return 0
        ((SECONDS <= end)) ||
            fail "$1 completed $done of $2 jobs: $(lpstat -o "$1"; tail -n 3 "$E2E_DIR/PETALYX.LOG"; grep -v Get-Jobs "$cups/log/error_log" | tail -n 20)"
        sleep 0.2
    done
}

today=$(date +%m-%d-%Y)
# A last printing in another month: the run goes straight to its question,
# and only a completed printing stores today's date.
other_month=$(printf '%02d-01-1994' $((10#$(date +%m) % 12 + 1)))

# print_statements: the month-end printing through the menus, back at the
# main menu; $printed is yes when the printing completed (INVDATE.DAT holds
# today), $shown the printer failure's screen when there was one.
print_statements() {
    printf '%s\r\n' "$other_month" >"$E2E_DIR/INVDATE.DAT"
    main_menu
    send 2
    wait_for "DO YOU WANT TO PRINT INVOICES NOW ???? Y/N"
    send y
    wait_gone "DO YOU WANT TO PRINT INVOICES NOW ???? Y/N"
    shown=""
    local end=$((SECONDS + 30)) now
    while :; do
        now=$(screen)
        if grep -qF "PLEASE CHECK YOUR PRINTER AND RETRY" <<<"$now"; then
            shown=$now
            send Space
            break
        fi
        grep -qF "Use <ARROWS> to select <ENTER> to Choose" <<<"$now" && break
        ((SECONDS <= end)) || fail "the printing did not end: $now"
        sleep 0.1
    done
    main_menu 20
    printed=no
    [ "$(head -c 10 "$E2E_DIR/INVDATE.DAT")" = "$today" ] && printed=yes
}

# not_printed WHAT WORDS: the last printing was the printer failure, with
# WORDS (the scheduler's, in capitals) on its screen and in the failure log,
# and the last-run date kept.
not_printed() {
    expect_eq "$printed" no "$1: statements counted as printed"
    [ -n "$shown" ] || fail "$1: no printer failure on the screen"
    grep -qF -- "$2" <<<"$shown" || fail "$1: the screen does not say \"$2\": $shown"
    tail -n 1 "$E2E_DIR/PETALYX.LOG" | tr '[:lower:]' '[:upper:]' | grep -qF -- "$2" ||
        fail "$1: the failure log does not say \"$2\": $(tail -n 1 "$E2E_DIR/PETALYX.LOG")"
    expect_eq "$(head -c 10 "$E2E_DIR/INVDATE.DAT")" "$other_month" "$1: date of the last printing"
}

# no_job_left QUEUE: a job given up was cancelled, so nothing prints later.
# The scheduler takes a cancelled job off the queue in its own time.
no_job_left() {
    local end=$((SECONDS + 20))
    until [ -z "$(lpstat -o "$1" 2>/dev/null)" ]; do
        ((SECONDS <= end)) || fail "a job is left in $1: $(lpstat -o "$1")"
        sleep 0.2
    done
}

printer() {
    printf 'printer = %s\nspooler_timeout = %s\n' "$1" "${2:-30}" >"$E2E_DIR/PETALYX.INI"
}

# PETALYX started on a new shop printing to PRINTER.TXT, with two customers
# who each ordered once, at the main menu.
start_shop_of_two_customers() {
    write_config
    printer "file:PRINTER.TXT"
    start petalyx
    wait_for "PRESS ANY KEY TO CONTINUE >"
    send Space
    new_account smith john "12 maple dr" "springfield il" 60003 "217 555 0103" 2 roses 10 5
    new_account adams mary "4 pine rd" "decatur il" 62521 "217 555 9876" 1 "funeral spray" 40 0
}
