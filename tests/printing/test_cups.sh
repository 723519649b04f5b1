#!/usr/bin/env bash
# Printing through CUPS for real: a scheduler of the test's own (its own
# configuration, socket and spool in a temporary folder, stopped at the
# end) with a queue whose device is a file, and one whose device is a
# backend of the test's own that can be switched off or kept busy. The
# month-end statements printed through the menus with `printer = cups:QUEUE`
# (and `command:lp -d QUEUE`) reach the device byte for byte as the file
# destination gives them, and so does a screen copy (Ctrl+P). A paused or
# rejecting queue, a printer that is switched off, a held job, a scheduler
# that does not answer and one that is not running are each the printer
# failure, with the scheduler's words on the screen and in PETALYX.LOG, and
# INVDATE.DAT keeps its date; a job queued behind another one counts as
# printed and is noted; a busy scheduler whose answers come in parts is
# waited for.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
e2e_setup "${1:-}"

source "$here/lib.sh"
scheduler_setup

queue=PETALYX_TEST
slow=PETALYX_SLOW
device="$cups/device.prn"
# The test backend's folder: its output, and the switches "off" and "gate".
testdev="$cups/testdev"

# A backend of the test's own: "testdev:/FOLDER" prints into
# FOLDER/device.prn, waits while FOLDER/gate is there, and is a printer
# switched off while FOLDER/off is there (the queue stops, as CUPS does for
# such a printer).
mkdir -p "$testdev"
chmod 777 "$testdev"
cat >"$cups/bin/backend/testdev" <<'BACKEND'
#!/bin/sh
if [ $# -eq 0 ]; then
    echo 'direct testdev "Unknown" "PETALYX test device"'
    exit 0
fi
dir=${DEVICE_URI#testdev:}
if [ -e "$dir/off" ]; then
    echo "ERROR: The printer is switched off" >&2
    exit 4
fi
while [ -e "$dir/gate" ]; do sleep 0.1; done
if [ -n "${6:-}" ]; then cat "$6"; else cat; fi >>"$dir/device.prn"
BACKEND
chmod 755 "$cups/bin/backend/testdev"

# wait_jobs N: until the queue has completed N jobs and holds none.
wait_jobs() {
    wait_completed "$queue" "$1"
}

start_scheduler
lpadmin -p "$queue" -E -v "file://$device" -P "$here/passthrough.ppd" 2>"$E2E_ROOT/lpadmin.err" ||
    fail "lpadmin: $(cat "$E2E_ROOT/lpadmin.err")"
lpadmin -p "$slow" -E -v "testdev:$testdev" -P "$here/passthrough.ppd" 2>"$E2E_ROOT/lpadmin.err" ||
    fail "lpadmin: $(cat "$E2E_ROOT/lpadmin.err")"
lpstat -p "$queue" | grep -q enabled || fail "the queue is not enabled"

start_shop_of_two_customers

print_statements
expect_eq "$printed" yes "statements printed to the file"
grep -q 'STATEMENT OF ACCOUNT' "$E2E_DIR/PRINTER.TXT" || fail "no statements in PRINTER.TXT"

# Through the spooler command, as before.
printer "command:lp -d $queue"
print_statements
expect_eq "$printed" yes "statements printed through lp"
wait_jobs 1
cmp "$device" "$E2E_DIR/PRINTER.TXT" || fail "lp delivered other bytes than the file destination"

# Through libcups: the same bytes, a job titled and typed as text.
rm -f "$device"
printer "cups:$queue"
print_statements
expect_eq "$printed" yes "statements printed through CUPS"
[ -z "$shown" ] || fail "a printer failure was shown: $shown"
grep -qE "2 STATEMENTS AND THE RUN TOTALS SENT TO QUEUE $queue, JOB [0-9]+" <<<"$(screen)" ||
    fail "the menu does not say where the statements went: $(screen)"
wait_jobs 2
cmp "$device" "$E2E_DIR/PRINTER.TXT" || fail "the queue delivered other bytes than the file destination"
control=$(ls -t "$cups"/spool/c* | head -n 1)
grep -aqF "PETALYX statements $today" "$control" || fail "the job is not titled PETALYX statements $today"
grep -aqF "text/plain" "$control" || fail "the job is not text/plain"

# A screen copy of a screen without a clock: its 25 rows, CR LF each.
rm -f "$device"
send 8
wait_for "Do you want to Quit? (Y/N)"
send C-p
wait_jobs 3
cmp "$device" <(screen | sed 's/$/\r/') || fail "the screen copy differs from the screen: $(od -c "$device" | head)"
send n

# A busy scheduler, whose every answer comes in two parts 0.3 s apart (a
# proxy in front of its socket): still printed, never the printer failure.
python3 - "$cups/busy.sock" "$CUPS_SERVER" <<'PROXY' &
import os, socket, sys, threading, time
listen, server = sys.argv[1], sys.argv[2]
def pump(src, dst, split):
    try:
        while data := src.recv(65536):
            # An answer's head, then a pause before the rest.
            end = data.find(b"\r\n\r\n") + 4 if split else 0
            if end >= 4:
                dst.sendall(data[:end])
                time.sleep(0.3)
                data = data[end:]
            if data:
                dst.sendall(data)
    except OSError:
        pass
    for s in (src, dst):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
sock = socket.socket(socket.AF_UNIX)
sock.bind(listen)
os.chmod(listen, 0o777)
sock.listen(8)
while True:
    client, _ = sock.accept()
    upstream = socket.socket(socket.AF_UNIX)
    upstream.connect(server)
    threading.Thread(target=pump, args=(client, upstream, False), daemon=True).start()
    threading.Thread(target=pump, args=(upstream, client, True), daemon=True).start()
PROXY
proxy_pid=$!
end=$((SECONDS + 10))
until [ -S "$cups/busy.sock" ]; do
    ((SECONDS <= end)) || fail "the busy scheduler's proxy did not start"
    sleep 0.1
done
quit_petalyx "exit status before the busy scheduler"
CUPS_SERVER="$cups/busy.sock" start petalyx
wait_for "PRESS ANY KEY TO CONTINUE >"
send Space
rm -f "$device"
print_statements
expect_eq "$printed" yes "statements printed through a busy scheduler"
[ -z "$shown" ] || fail "a busy scheduler was shown as a printer failure: $shown"
wait_jobs 4
cmp "$device" "$E2E_DIR/PRINTER.TXT" || fail "the busy scheduler's queue delivered other bytes"
kill "$proxy_pid"
wait "$proxy_pid" 2>/dev/null
quit_petalyx "exit status after the busy scheduler"
start petalyx
wait_for "PRESS ANY KEY TO CONTINUE >"
send Space

# A paused queue: lp would leave the job there to print some day; through
# libcups it is the printer failure and nothing is left behind.
cupsdisable -r "Paper being changed" "$queue"
print_statements
not_printed "paused queue" "PAPER BEING CHANGED"
no_job_left "$queue"
cupsenable "$queue"

# A queue that refuses jobs.
cupsreject -r "Closed for the inventory" "$queue"
print_statements
not_printed "rejecting queue" "CLOSED FOR THE INVENTORY"
cupsaccept "$queue"

# A queue that holds every job until someone releases it.
lpadmin -p "$queue" -o job-hold-until-default=indefinite
print_statements
not_printed "held job" "HOLDS THE JOB"
no_job_left "$queue"
lpadmin -p "$queue" -o job-hold-until-default=no-hold

# A printer that is switched off: the job goes out, the printer cannot take
# it, and the scheduler stops the queue.
touch "$testdev/off"
printer "cups:$slow" 20
print_statements
not_printed "printer switched off" "THE PRINTER IS SWITCHED OFF"
no_job_left "$slow"
rm -f "$testdev/off"
cupsenable "$slow"

# A job waiting behind another one when the time is up: queued, not failed.
touch "$testdev/gate"
echo "ANOTHER JOB" | lp -d "$slow" >/dev/null || fail "lp to $slow"
printer "cups:$slow" 2
print_statements
expect_eq "$printed" yes "statements queued behind another job"
[ -z "$shown" ] || fail "a queued job was shown as a failure: $shown"
grep -qF "Printer queue $slow has job" "$E2E_DIR/PETALYX.LOG" ||
    fail "the failure log does not note the queued job: $(tail -n 2 "$E2E_DIR/PETALYX.LOG")"
rm -f "$testdev/gate"
end=$((SECONDS + 30))
until grep -q 'TOTAL INVOICE INFORMATION PRINTED' "$testdev/device.prn" 2>/dev/null; do
    ((SECONDS <= end)) || fail "the queued statements never came out"
    sleep 0.2
done

# A scheduler that does not answer: the printer failure after spooler_timeout.
printer "cups:$queue" 2
kill -STOP "$cupsd_pid"
started=$SECONDS
print_statements
not_printed "scheduler stopped" "DID NOT ANSWER WITHIN 2 SECONDS"
((SECONDS - started < 20)) || fail "the stopped scheduler was waited for $((SECONDS - started))s"
kill -CONT "$cupsd_pid"

# The same through the spooler command.
printer "command:lp -d $queue" 2
kill -STOP "$cupsd_pid"
print_statements
expect_eq "$printed" no "statements through lp with the scheduler stopped"
kill -CONT "$cupsd_pid"
pgrep -f "lp -d $queue" >/dev/null && fail "lp still runs after the printer failure"

# A scheduler that is not running.
stop_scheduler
printer "cups:$queue"
print_statements
not_printed "no scheduler" "NO PRINT SCHEDULER ANSWERS"
printer "command:lp -d $queue"
print_statements
expect_eq "$printed" no "statements through lp with no scheduler"

send 8
wait_for "Do you want to Quit? (Y/N)"
send y
wait_exit
expect_eq "$E2E_STATUS" 0 "exit status"
echo "PASS: printing through CUPS"
