#!/usr/bin/env bash
# Every terminal a shop may have: the status row of a terminal taller than
# the frame (and none on an 80x25 one), a terminal that cannot place the
# cursor refused in one line, Home and End of a VT220 keyboard (Find and
# Select), an 8-bit Latin-1 terminal drawing the frames with its
# line-drawing set, and NO_COLOR. Run as: bash test_every_terminal.sh BIN_DIR
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"
write_config

# 80x27: the row under the frame tells how letters arrive, the screen-copy key, the
# other terminals in and the folder; the frame itself is as on 80x25.
start petalyx xterm-256color 27
wait_for "PRESS ANY KEY TO CONTINUE"
row26=$(row 26)
case "$row26" in
"Capitals  F12/Ctrl+P: screen copy  Folder: $E2E_DIR"*) ;;
*) fail "row 26 of an 80x27 terminal: [$row26]" ;;
esac
# A second terminal comes in: the first one's row counts it.
other="petalyx-other-$$"
trap 'tmux -L "$other" kill-server 2>/dev/null; e2e_cleanup' EXIT
tmux -L "$other" -f "$E2E_ROOT/tmux.conf" new-session -d -s other -x 80 -y 25 \
    "cd '$E2E_DIR' && TERM=xterm-256color '$E2E_BIN/petalyx'" || fail "no second terminal"
wait_for "1 other terminal in" 5
tmux -L "$other" kill-server
wait_gone "1 other terminal in" 5
tall_frame=$(screen | head -25)
send C-c
wait_exit

start petalyx
wait_for "PRESS ANY KEY TO CONTINUE"
expect_eq "$(screen | head -25)" "$tall_frame" "the frame of 80x25 and 80x27"
screen | grep -q "F12/Ctrl+P" && fail "an 80x25 terminal shows the status row"
send C-c
wait_exit

# No cursor addressing: one line on standard error, a failure status.
start petalyx dumb
wait_exit
[ "$E2E_STATUS" != 0 ] || fail "TERM=dumb ended with status 0"
expect_eq "$(screen | grep -c .)" "1" "lines shown for TERM=dumb"
screen | grep -q "cannot place the cursor" || fail "TERM=dumb is not told why"

# VT220: Home and End arrive as Find and Select. The first-run question
# inserts: 12, Home, 9, End, 5 reads 9125 (1295 when neither key moved).
rm "$E2E_DIR/CONFIG.DAT"
start petalyx vt220
wait_for "Input State sales tax rate"
send_text "12"
send Home
send_text "9"
send End
send_text "5"
sleep 0.3
row 4 | grep -q "(1.1 - 99.9) 9125$" || fail "Home and End under TERM=vt220 did not move the cursor"
send C-c
wait_exit
write_config

# Latin-1: a locale of that set made in the test's own folder, the terminal
# converted by luit. The frames come from the line-drawing set, the texts are
# whole, nothing is shown as "?".
if command -v luit >/dev/null && command -v localedef >/dev/null; then
    mkdir -p "$E2E_ROOT/locales"
    localedef -i en_US -f ISO-8859-1 "$E2E_ROOT/locales/en_US.ISO-8859-1" 2>/dev/null ||
        fail "localedef could not make a Latin-1 locale"
    # The notice's frame, rows 8-15 and columns 7-74, cell by cell: a
    # converter that drops "repeat this character" would leave its edges
    # blank.
    top="┌$(printf '─%.0s' {1..66})┐"
    side="│$(printf ' %.0s' {1..66})│"
    bottom="└$(printf '─%.0s' {1..66})┘"
    for term in xterm-256color vt220; do
        E2E_WRAP="LOCPATH='$E2E_ROOT/locales' LANG=en_US.ISO-8859-1 LC_ALL=en_US.ISO-8859-1 luit -encoding ISO-8859-1 --" \
            start petalyx "$term"
        wait_for "PRESS ANY KEY TO CONTINUE"
        expect_eq "$(text_at 8 7 68)" "$top" "the notice's top edge on Latin-1 ($term)"
        for r in 9 10 11 12 13 15; do
            case $r in
            15) want=$bottom ;;
            *) want=$side ;;
            esac
            expect_eq "$(text_at "$r" 7 68)" "$want" "row $r of the notice's frame on Latin-1 ($term)"
        done
        expect_eq "$(text_at 14 7 68)" "│     Not responsible for loss incurred by use of this program     │" \
            "the notice's text row on Latin-1 ($term)"
        send Enter
        main_menu
        screen | grep -q '?' && fail "a Latin-1 terminal shows \"?\" in the menu ($term)"
        send C-c
        wait_exit
    done
else
    fail "luit or localedef is not installed"
fi

# NO_COLOR: no colour escapes, but the highlight still shows (reversed).
E2E_WRAP="NO_COLOR=1" start petalyx
wait_for "PRESS ANY KEY TO CONTINUE"
send Enter
main_menu
screen_e | grep -qE $'\e\\[[0-9;]*3[1-7]m' && fail "NO_COLOR: colour escapes shown"
screen_e | grep -q $'\e\\[7m' || fail "NO_COLOR: the menu highlight is not reversed"
send C-c
wait_exit
echo "PASS"
