#!/usr/bin/env bash
# The real terminal path of petalyx, driven through tmux: the first-run
# dialogue with Caps Lock and typed accents, the enlarge request of a small
# terminal, chaining to itself, print screen, and the shell's terminal given
# back after Ctrl+C and SIGTERM. Run as: bash test_terminal.sh BIN_DIR
set -u

BIN=${1:?usage: test_terminal.sh BIN_DIR}
BIN=$(cd "$BIN" && pwd)
if ! command -v tmux >/dev/null; then
    echo "FAIL: tmux is not installed" >&2
    exit 1
fi
if [ ! -x "$BIN/petalyx" ]; then
    echo "FAIL: no petalyx program in $BIN" >&2
    exit 1
fi

export LANG=C.UTF-8
unset LC_ALL
# A server of its own for each scenario: a killed server may still hold
# its socket a moment, and a busy machine then lost the next one's start.
SOCKET_BASE="petalyx-terminal-$$-$RANDOM"
SOCKET=$SOCKET_BASE
WORK=$(mktemp -d)
cleanup() {
    tmux -L "$SOCKET" kill-server >/dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT

T() { tmux -L "$SOCKET" "$@"; }
screen_text() { T capture-pane -p -t main; }

fail() {
    echo "FAIL ($TERM_UNDER_TEST): $*" >&2
    echo "---- screen ----" >&2
    screen_text >&2
    echo "----------------" >&2
    exit 1
}

# Waits up to 10 s for a text on the screen.
wait_for() {
    local i
    for ((i = 0; i < 100; i++)); do
        screen_text | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "\"$1\" did not appear"
}

wait_gone() {
    local i
    for ((i = 0; i < 100; i++)); do
        screen_text | grep -qF -- "$1" || return 0
        sleep 0.1
    done
    fail "\"$1\" did not go away"
}

type_text() { T send-keys -t main -l -- "$1"; }
press() { T send-keys -t main "$@"; }

# The program is started through a script that notes its process id (kept
# across the chaining, which replaces the program in the same process).
cat >"$WORK/run.sh" <<EOF
#!/bin/sh
echo \$\$ > "$WORK/petalyx.pid"
exec "$BIN/petalyx"
EOF
cat >"$WORK/after.sh" <<'EOF'
#!/bin/sh
echo "EXIT=$1"
echo "TTY: $(stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo)' | tr '\n' ' ')"
EOF
chmod +x "$WORK/run.sh" "$WORK/after.sh"

expect_shell_restored() {
    wait_for "EXIT=$1"
    wait_for "TTY: icanon echo"
    [ "$(T display -p -t main '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
    [ "$(T display -p -t main '#{cursor_flag}')" = 1 ] || fail "cursor left hidden"
}

run_scenario() {
    TERM_UNDER_TEST=$1
    SOCKET="$SOCKET_BASE-$1"
    local shop="$WORK/shop-$1"
    mkdir -p "$shop"
    T -f /dev/null new-session -d -x 80 -y 25 -s main -c "$shop" \
        "env -u LC_ALL TERM=$1 LANG=C.UTF-8 PS1='$ ' bash --noprofile --norc -i"
    wait_for '$'

    # First start in an empty folder: the configuration dialogue.
    type_text "$WORK/run.sh; $WORK/after.sh \$?"
    press Enter
    wait_for "START A NEW SHOP IN THIS FOLDER? (Y/N)"
    press y
    wait_for "PETALYX VER XX CONFIGURATION PROGRAM"
    T capture-pane -p -e -t main | grep -F "CONFIGURATION PROGRAM" | grep -qF $'\e[32m' ||
        fail "the dialogue is not green"

    type_text "6"
    press Enter
    wait_for "ENTER NAME OF BUSINESS"
    # Caps Lock is on: lower case arrives in capitals; é is CP437, € is not.
    type_text "petal shop é€"
    wait_for "ENTER NAME OF BUSINESS (35 CHARACTERS MAX) PETAL SHOP é"
    screen_text | grep -qF "€" && fail "€ was taken"

    T resize-window -t main -x 70 -y 20
    wait_for "Please enlarge this terminal to at least 80 x 24 (now 70x20)"
    T resize-window -t main -x 80 -y 25
    wait_for "ENTER NAME OF BUSINESS (35 CHARACTERS MAX) PETAL SHOP é"
    wait_gone "Please enlarge"

    press Enter
    # The editing keys as this terminal sends them: "x1 main s", Home,
    # Delete, End, "t" is "1 MAIN ST".
    wait_for "ENTER STREET / RFD OF BUSINESS"
    type_text "x1 main s"
    press Home Delete End
    type_text "t"
    wait_for "ENTER STREET / RFD OF BUSINESS (35 CHARACTERS MAX) 1 MAIN ST"
    press Enter
    for answer in "springfield il 60000" "800 999 9999" "20"; do
        type_text "$answer"
        press Enter
        sleep 0.2
    done
    # The dialogue starts petalyx afresh, which now finds its settings.
    wait_for "Not responsible for loss incurred by use of this program"
    wait_for "╔═══"
    local want
    want=$(printf ' .06 \r\nPETAL SHOP \202\r\n1 MAIN ST\r\nSPRINGFIELD IL 60000\r\n800 999 9999\r\n .2 \r\nX')
    [ "$(cat "$shop/CONFIG.DAT"; printf X)" = "$want" ] ||
        fail "CONFIG.DAT is not as typed: $(od -c "$shop/CONFIG.DAT" | head -5)"

    # Print screen is kept by the terminal layer: the notice stays, waiting
    # for a key, and each press sends the 25 rows to the printer file.
    press F12
    press C-p
    local i
    for ((i = 0; i < 100; i++)); do
        [ "$(grep -c $'\r$' "$shop/PRINTER.TXT" 2>/dev/null)" = 50 ] && break
        sleep 0.1
    done
    [ "$(grep -c $'\r$' "$shop/PRINTER.TXT" 2>/dev/null)" = 50 ] ||
        fail "two print screens did not give 50 printer lines"
    grep -qF $'║     Not responsible for loss incurred by use of this program     ║\r' \
        "$shop/PRINTER.TXT" || fail "the printed screen lacks the notice"
    screen_text | grep -qF "PRESS ANY KEY TO CONTINUE" || fail "a print-screen key reached the program"

    press C-c
    expect_shell_restored 130

    # A second run ended from outside.
    press Enter
    type_text "clear"
    press Enter
    wait_gone "EXIT=130"
    type_text "$WORK/run.sh; $WORK/after.sh \$?"
    press Enter
    wait_for "Not responsible for loss incurred by use of this program"
    kill -TERM "$(cat "$WORK/petalyx.pid")"
    expect_shell_restored 143

    T kill-server
}

run_scenario xterm-256color
run_scenario linux
echo "e2e terminal: 2 passed, 0 failed"
