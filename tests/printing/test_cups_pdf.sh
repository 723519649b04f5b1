#!/usr/bin/env bash
# A CUPS queue that saves PDF files, for real: a scheduler of the test's own
# (lib.sh) with the petalyx-pdf backend and the PPD the package installs,
# set up with the README's lpadmin command. The month-end statements, a
# screen copy and TALLIX's month sheet printed with `printer = cups:QUEUE`
# each become one PDF named after the job's title, never written over: the
# text is there for pdftotext line by line (CP437 letters too), the sheet
# is Letter (A4 when the queue or the job says so), every word is inside
# the half-inch margins, and there is a page per form feed and no blank one
# after the last. A PDF printed with lp is kept as it came; a title made to
# climb out of the folder is only a file name; a folder that is missing or
# that the scheduler's user cannot write in stops the queue, and PETALYX
# shows it as the printer failure with the reason.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
e2e_setup "${1:-}"
source "$here/lib.sh"
scheduler_setup

for tool in pdftotext pdfinfo; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (Debian's poppler-utils)"
done
[ -x "$E2E_BIN/petalyx-pdf" ] || fail "the backend is not built: $E2E_BIN/petalyx-pdf"
install -m 755 "$E2E_BIN/petalyx-pdf" "$cups/bin/backend/petalyx-pdf"
ppd="$here/../../packaging/petalyx-pdf.ppd"

queue=PDF
folder="$E2E_ROOT/pdf"
# As the README has a shop make it: the scheduler's user writes, the
# group reads, and new files take the folder's group.
install -d -o "$cups_user" -g "$cups_group" -m 2750 "$folder"
start_scheduler
lpadmin -p "$queue" -E -v "petalyx-pdf:$folder" -P "$ppd" 2>"$E2E_ROOT/lpadmin.err" ||
    fail "lpadmin: $(cat "$E2E_ROOT/lpadmin.err")"
lpinfo -v 2>/dev/null | grep -qx "direct petalyx-pdf" || fail "lpinfo -v does not list petalyx-pdf"

jobs_done=0
seen_pdfs=" "
# printed_pdf NAME: waits for the queue's next job and checks that the
# folder now holds a new NAME_USER_JOB.pdf (the title, who printed it and
# the job's number); $pdf is that file.
printed_pdf() {
    jobs_done=$((jobs_done + 1))
    wait_completed "$queue" "$jobs_done"
    pdf=""
    local f
    for f in "$folder/$1_$(id -un)_"[0-9]*.pdf; do
        [ -f "$f" ] || continue
        case "$seen_pdfs" in *" $f "*) ;; *) pdf=$f ;; esac
    done
    [ -n "$pdf" ] || fail "no new $1_$(id -un)_JOB.pdf in the folder: $(ls -A "$folder"; grep -v Get-Jobs "$cups/log/error_log" | tail -n 5)"
    seen_pdfs="$seen_pdfs$pdf "
}

# lines_of: the non-blank lines, each with its blanks squeezed and none at
# either end (pdftotext guesses the width of a run of blanks).
lines_of() {
    tr -d '\r' | tr '\f' '\n' | sed 's/^ *//; s/ *$//; s/  */ /g' | grep -v '^$'
}

# check_pdf PDF TEXT [PAPER]: PDF holds TEXT's lines in order, one page per
# page of TEXT (a form feed ends one; nothing after the last is a page),
# on PAPER ("612 x 792", Letter), every word inside half-inch margins.
# (The margin itself: left_edge.)
check_pdf() {
    local pdf=$1 text=$2 paper=${3:-612 x 792}
    diff <(lines_of <"$text") <(pdftotext -layout "$pdf" - | lines_of) >"$E2E_ROOT/diff" ||
        fail "$(basename "$pdf") has other lines than the printer text: $(head -n 20 "$E2E_ROOT/diff")"
    local pages
    pages=$(tr -d '\r' <"$text" | awk 'BEGIN { RS = "\f" } /[^ \n]/ { n++ } END { print n }')
    expect_eq "$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')" "$pages" "pages of $(basename "$pdf")"
    pdfinfo "$pdf" | grep -q "^Page size: *$paper pts" ||
        fail "$(basename "$pdf") is not $paper: $(pdfinfo "$pdf" | grep 'Page size')"
    local width=${paper%% x *} height=${paper##* x }
    pdftotext -bbox "$pdf" - | awk -v w="$width" -v h="$height" '
        /<word / {
            for (i = 1; i <= NF; i++) { split($i, kv, "\""); v[kv[1]] = kv[2] }
            if (v["xMin="] < 35.5 || v["yMin="] < 35.5 || v["xMax="] > w - 35.5 || v["yMax="] > h - 35.5) {
                print "a word outside the margins: " $0; bad = 1
            }
        }
        END { exit bad }' >"$E2E_ROOT/margins" || fail "$(basename "$pdf"): $(head -n 3 "$E2E_ROOT/margins")"
}

# left_edge PDF: where the leftmost word starts, in points.
left_edge() {
    pdftotext -bbox "$1" - | sed -n 's/.*<word xMin="\([0-9.]*\)".*/\1/p' | sort -n | head -n 1
}

start_shop_of_two_customers

# The printer text of the statements, from the file destination.
print_statements
expect_eq "$printed" yes "statements printed to the file"

printer "cups:$queue"
print_statements
expect_eq "$printed" yes "statements printed to the PDF queue"
[ -z "$shown" ] || fail "a printer failure was shown: $shown"
printed_pdf "PETALYX_statements_$today"
statements=$pdf
check_pdf "$statements" "$E2E_DIR/PRINTER.TXT"
left=$(left_edge "$statements")
awk -v x="$left" 'BEGIN { exit !(x >= 35.5 && x < 37) }' || fail "the statements start at $left pt, not at the half-inch margin"
pdftotext -layout "$statements" - | grep -q 'STATEMENT OF ACCOUNT' || fail "no statement in the PDF"
expect_eq "$(stat -c '%a %G' "$statements")" "640 $cups_group" "mode and group of the PDF"
cp "$statements" "$E2E_ROOT/first.pdf"

# The same printing again: a file of its own (a job of its own), the first
# one kept.
print_statements
expect_eq "$printed" yes "statements printed again"
printed_pdf "PETALYX_statements_${today}"
[ "$pdf" != "$statements" ] || fail "the second printing has the first one's name"
cmp -s "$statements" "$E2E_ROOT/first.pdf" || fail "the first PDF was written over"

# A screen copy (Ctrl+P) of the quit question.
send 8
wait_for "Do you want to Quit? (Y/N)"
screen | sed 's/$/\r/' >"$E2E_ROOT/screen.txt"
send C-p
printed_pdf "PETALYX_screen_copy"
check_pdf "$pdf" "$E2E_ROOT/screen.txt"
send y
wait_exit
expect_eq "$E2E_STATUS" 0 "exit status of PETALYX"

# TALLIX's month sheet, through the same setting.
start tallix
wait_for "ENTER MONTH BY NUMBER (01-12) Jan - Dec ?"
send_text "$(date +%m)"
send Enter
wait_for "IS YOUR PRINTER ON NOW [Y/N] or 'X' to quit"
send y
wait_for "PRESS ANY KEY TO CONTINUE >>" 20
printed_pdf "TALLIX_month_sheet"
sheet=$pdf
pdftotext -layout "$sheet" - | grep -q "PRINTING DATE IS $today" || fail "no printing date on the month sheet"
pdftotext -layout "$sheet" - | grep -q "ALL ACCT. ACTIVITY FOR MONTH" || fail "no month line on the month sheet"
send Space
wait_for "Not responsible for loss incurred by use of this program"
send Space
quit_petalyx "exit status of PETALYX after TALLIX"

# Printer text with CP437 letters and two pages, through lp as any program
# would print it; then the same on A4, for the queue and for one job.
printf 'STATEMENT OF:\r\n       J\x99RG M\x9aLLER\r\n\f\r\nPAGE TWO\r\n\f' >"$E2E_ROOT/cp437.txt"
lp -d "$queue" -t "CP437 letters" "$E2E_ROOT/cp437.txt" >/dev/null || fail "lp of the CP437 text"
printed_pdf "CP437_letters"
printf 'STATEMENT OF:\n       JÖRG MÜLLER\n\f\nPAGE TWO\n\f' >"$E2E_ROOT/utf8.txt"
check_pdf "$pdf" "$E2E_ROOT/utf8.txt"
lpadmin -p "$queue" -o PageSize=A4 || fail "lpadmin -o PageSize=A4"
lp -d "$queue" -t "on A4" "$E2E_ROOT/cp437.txt" >/dev/null || fail "lp on A4"
printed_pdf "on_A4"
pdfinfo "$pdf" | grep -q '^Page size: .*(A4)' || fail "the A4 queue's PDF is not A4"
lpadmin -p "$queue" -o PageSize=Letter || fail "lpadmin -o PageSize=Letter"
lp -d "$queue" -o media=A4 -t "one job on A4" "$E2E_ROOT/cp437.txt" >/dev/null || fail "lp -o media=A4"
printed_pdf "one_job_on_A4"
pdfinfo "$pdf" | grep -q '^Page size: .*(A4)' || fail "the job's A4 is not kept"

# A PDF is kept as it came.
lp -d "$queue" -t "kept as it came" "$E2E_ROOT/first.pdf" >/dev/null || fail "lp of a PDF"
printed_pdf "kept_as_it_came"
cmp -s "$pdf" "$E2E_ROOT/first.pdf" || fail "the PDF printed was changed"

# A title is only ever a file name in the folder: no way up, no shell.
lp -d "$queue" -t '../../$(touch gone);`touch gone` ..' "$E2E_ROOT/cp437.txt" >/dev/null ||
    fail "lp with an odd title"
printed_pdf "touch_gone_touch_gone"
lp -d "$queue" -t '.hidden' "$E2E_ROOT/cp437.txt" >/dev/null || fail "lp with a dot title"
printed_pdf "hidden"
elsewhere=$(find "$E2E_ROOT" "$cups" -name '*gone*' -not -path "$folder/*" -o -name '.*.pdf' 2>/dev/null)
[ -z "$elsewhere" ] || fail "a title made a file elsewhere: $elsewhere"
[ -z "$(find "$folder" -name '*.tmp')" ] || fail "temporary files are left: $(ls -A "$folder")"

# The folder gone, or closed to the scheduler's user: the queue stops with
# the reason, PETALYX shows it and keeps its date, and the job is cancelled.
start petalyx
wait_for "PRESS ANY KEY TO CONTINUE >"
send Space
mv "$folder" "$folder.away"
print_statements
not_printed "folder gone" "SUCH FILE OR DIRECTORY"
no_job_left "$queue"
mv "$folder.away" "$folder"
cupsenable "$queue"
if [ "$(id -u)" = 0 ]; then
    chown root "$folder"
else
    chmod 555 "$folder"
fi
print_statements
not_printed "folder closed" "DENIED"
no_job_left "$queue"
chown "$cups_user" "$folder" 2>/dev/null
chmod 2750 "$folder"
cupsenable "$queue"
print_statements
expect_eq "$printed" yes "statements printed once the folder is back"
jobs_done=$(lpstat -W completed -o "$queue" | wc -l)
[ "$(ls "$folder/PETALYX_statements_${today}_$(id -un)_"[0-9]*.pdf | wc -l)" = 3 ] ||
    fail "no third statements PDF: $(ls -A "$folder")"
quit_petalyx
echo "PASS: a CUPS queue that saves PDF files"
