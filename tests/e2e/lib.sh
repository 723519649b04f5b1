# Shared helpers of the real-terminal tests. A test script sources this file
# and calls e2e_setup with the folder of the built programs (its first
# argument); each program then runs in its own tmux server, at 80x25, in a
# fresh data folder that is removed at the end.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_setup "$1"
#   write_config
#   start petalyx
#   wait_for "PRESS ANY KEY TO CONTINUE"
#   send Enter
#
# Keys: `send` takes tmux key names (Enter, Up, Down, Escape, F1, C-c) and
# `send_text` takes literal text. Screen: `screen` is the plain text, `screen_e`
# the text with its colour escapes, `row N` one row, `text_at ROW COL LEN`
# the characters at a place (columns counted in characters, from 1).
# Files: `account_record` and `transaction_record` build record images from
# their layouts, `expect_file NAME` compares a data file with its standard
# input byte for byte. A failed check ends the script, also from a pipeline.

# Character-based string lengths and slices for the box characters.
export LC_ALL=C.UTF-8

E2E_SOCKET="petalyx-e2e-$$-0"
E2E_STARTS=0
E2E_ROOT=""
E2E_DIR=""
E2E_BIN=""
E2E_STATUS=""
E2E_TIMEOUT=${E2E_TIMEOUT:-10}
E2E_LAYOUT=""
E2E_ACCOUNT_FORMAT=""
E2E_TRANSACTION_FORMAT=""

fail() {
    echo "FAIL: $*" >&2
    if [ -n "$E2E_ROOT" ] && tmux -L "$E2E_SOCKET" has-session 2>/dev/null; then
        echo "--- screen ---" >&2
        screen >&2
        echo "--------------" >&2
    fi
    # A check inside a pipeline or $(...) runs in a subshell: its exit alone
    # would let the script go on and pass.
    [ "$BASHPID" = "$$" ] || kill -USR1 "$$"
    exit 1
}

e2e_cleanup() {
    tmux -L "$E2E_SOCKET" kill-server 2>/dev/null
    [ -n "$E2E_ROOT" ] && rm -rf "$E2E_ROOT"
}

# e2e_setup BIN_DIR: checks the tools and the programs, makes the data folder.
e2e_setup() {
    E2E_BIN=${1:-}
    [ -n "$E2E_BIN" ] || fail "usage: $0 <folder of the built programs>"
    E2E_BIN=$(cd "$E2E_BIN" 2>/dev/null && pwd) || fail "no such folder: $1"
    # The record layouts, built with the tests beside the programs.
    E2E_LAYOUT="$E2E_BIN/px_layout"
    command -v tmux >/dev/null || fail "tmux is not installed"
    E2E_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/petalyx-e2e.XXXXXX") || fail "cannot make a temp folder"
    E2E_DIR="$E2E_ROOT/shop"
    mkdir "$E2E_DIR" || fail "cannot make the data folder"
    trap e2e_cleanup EXIT
    trap 'exit 130' INT TERM
    trap 'exit 1' USR1
    # No user configuration; no status line, so the pane is the whole 80x25;
    # a finished program's last screen stays readable.
    cat >"$E2E_ROOT/tmux.conf" <<'EOF'
set -g status off
set -g remain-on-exit on
set -g history-limit 0
set -g escape-time 0
EOF
}

# start PROGRAM [TERM] [ROWS]: runs a built program in the data folder, in
# a pane of 80 columns and ROWS rows (25). Its exit status is kept for
# wait_exit; the pane then stays alive, so the screen and the terminal modes
# the program left behind can be checked. E2E_WRAP, when set, is a command
# the program runs under (a character-set converter, an environment);
# E2E_ARGS its arguments; E2E_CWD the folder it starts in (the data folder).
start() {
    local program=$1 term=${2:-xterm-256color} rows=${3:-25}
    [ -x "$E2E_BIN/$program" ] || fail "program not built: $E2E_BIN/$program"
    rm -f "$E2E_ROOT/status"
    local cmd
    cmd="cd '${E2E_CWD:-$E2E_DIR}' && env TERM='$term' ${E2E_WRAP:-} '$E2E_BIN/$program' ${E2E_ARGS:-}; echo \$? >'$E2E_ROOT/status'; exec sleep 3600"
    # A server being killed may still hold its socket: every start gets a
    # server of its own.
    tmux -L "$E2E_SOCKET" kill-server 2>/dev/null
    E2E_STARTS=$((E2E_STARTS + 1))
    E2E_SOCKET="petalyx-e2e-$$-$E2E_STARTS"
    tmux -L "$E2E_SOCKET" -f "$E2E_ROOT/tmux.conf" new-session -d -s e2e -x 80 -y "$rows" "$cmd" ||
        fail "tmux could not start $program"
    local size
    size=$(tmux -L "$E2E_SOCKET" display -p -t e2e '#{pane_width}x#{pane_height}')
    [ "$size" = "80x$rows" ] || fail "pane is $size, not 80x$rows"
}

# send KEY...: tmux key names.
send() {
    tmux -L "$E2E_SOCKET" send-keys -t e2e "$@" || fail "cannot send keys: $*"
}

# type TEXT: literal characters.
send_text() {
    tmux -L "$E2E_SOCKET" send-keys -t e2e -l -- "$1" || fail "cannot type: $1"
}

screen() {
    tmux -L "$E2E_SOCKET" capture-pane -p -t e2e
}

screen_e() {
    tmux -L "$E2E_SOCKET" capture-pane -p -e -t e2e
}

# row N: row N of the screen (1-25), trailing blanks removed.
row() {
    screen | sed -n "${1}p"
}

# text_at ROW COL LEN: the characters at a place, blank-padded.
text_at() {
    local line
    line=$(row "$1")
    line=$(printf '%-80s' "$line")
    printf '%s' "${line:$(($2 - 1)):$3}"
}

# wait_for TEXT [TIMEOUT]: waits until the screen shows TEXT.
wait_for() {
    local text=$1 timeout=${2:-$E2E_TIMEOUT}
    local end=$((SECONDS + timeout))
    while ((SECONDS <= end)); do
        screen | grep -qF -- "$text" && return 0
        sleep 0.1
    done
    fail "timed out after ${timeout}s waiting for: $text"
}

# wait_gone TEXT [TIMEOUT]: waits until the screen no longer shows TEXT.
wait_gone() {
    local text=$1 timeout=${2:-$E2E_TIMEOUT}
    local end=$((SECONDS + timeout))
    while ((SECONDS <= end)); do
        screen | grep -qF -- "$text" || return 0
        sleep 0.1
    done
    fail "timed out after ${timeout}s waiting for this to go: $text"
}

# wait_exit [TIMEOUT]: waits until the program has ended; E2E_STATUS is its
# exit status.
wait_exit() {
    local timeout=${1:-$E2E_TIMEOUT}
    local end=$((SECONDS + timeout))
    while ((SECONDS <= end)); do
        if [ -s "$E2E_ROOT/status" ]; then
            E2E_STATUS=$(cat "$E2E_ROOT/status")
            return 0
        fi
        sleep 0.1
    done
    fail "the program did not end within ${timeout}s"
}

# pane_flag NAME: a tmux pane format value, such as alternate_on or cursor_flag.
pane_flag() {
    tmux -L "$E2E_SOCKET" display -p -t e2e "#{$1}"
}

# text_on_background CODE: every run of text drawn on one background, as
# "ROW:TEXT" lines. CODE is the SGR background code: 47 for white (colour 7),
# 40 for black, 100-107 bright, or a 256-colour "48;5;N".
text_on_background() {
    screen_e | awk -v want="$1" '
        function flush() {
            if (bg == want && run != "") print NR ":" run
            run = ""
        }
        function set_bg(code) {
            if (code != bg) { flush(); bg = code }
        }
        BEGIN { bg = "49" }
        {
            n = split($0, parts, "\033")
            run = ""
            for (i = 1; i <= n; i++) {
                text = parts[i]
                if (i > 1) {
                    end = index(text, "m")
                    if (substr(text, 1, 1) != "[" || end == 0) continue
                    m = split(substr(text, 2, end - 2), p, ";")
                    if (m == 0) set_bg("49")
                    for (j = 1; j <= m; j++) {
                        c = p[j] + 0
                        if (p[j] == "" || c == 0 || c == 49) set_bg("49")
                        else if ((c >= 40 && c <= 47) || (c >= 100 && c <= 107)) set_bg(c "")
                        else if ((c == 38 || c == 48) && p[j + 1] == 5) {
                            if (c == 48) set_bg("48;5;" p[j + 2])
                            j += 2
                        } else if ((c == 38 || c == 48) && p[j + 1] == 2) {
                            if (c == 48) set_bg("48;2;" p[j + 2] ";" p[j + 3] ";" p[j + 4])
                            j += 4
                        }
                    }
                    text = substr(text, end + 1)
                }
                run = run text
            }
            flush()
        }'
}

# expect_eq ACTUAL EXPECTED WHAT: fails with both values when they differ.
expect_eq() {
    [ "$1" = "$2" ] || fail "$3: expected [$2], got [$1]"
}

# answer PROMPT TEXT: waits for the question, types the answer and Enter.
answer() {
    wait_for "$1"
    send_text "$2"
    send Enter
}

# main_menu [TIMEOUT]: waits until the main menu is shown.
main_menu() {
    wait_for "Use <ARROWS> to select <ENTER> to Choose" "${1:-$E2E_TIMEOUT}"
}

# new_account LAST FIRST STREET CITY ZIP PHONE QUANTITY DESCRIPTION PRICE DELIVERY:
# from the main menu, a new account with its first order (no FTD discount,
# nothing received).
new_account() {
    main_menu
    send 1
    answer "ENTER (ENTIRE) LASTNAME NOW - " "$1"
    answer "NOW FIRST NAME  ------------- " "$2"
    answer "NOT FOUND .. START NEW ACCOUNT (Y/N ?)" "y"
    answer "STREET / RFD ------- |" "$3"
    answer "CITY AND STATE  ---- |" "$4"
    answer "ZIPCODE  ----------- |" "$5"
    answer "PHONE (### ### ####) |" "$6"
    answer "ENTER QUANTITY OR ORDER |" "$7"
    answer "ENTER DESCRIPTION OF ORDER |" "$8"
    answer "APPLY FTD DISCOUNT ------- (Y/N)" "n"
    answer "PRICE (EACH) |" "$9"
    answer "ENTER DELIVERY CHARGE" "${10}"
    answer "RECEIVED ON ACCT |" "0"
    answer "DOES EVERYTHING LOOK OK" "y"
}

# new_shop_here: PETALYX started in a folder that holds no shop asks
# before it makes one there; the answer is yes.
new_shop_here() {
    wait_for "START A NEW SHOP IN THIS FOLDER? (Y/N)" "${1:-$E2E_TIMEOUT}"
    send y
}

# answer_configuration: the first-run dialogue answered for PETAL SHOP.
answer_configuration() {
    answer "Input State sales tax rate" "6.5"
    answer "ENTER NAME OF BUSINESS (35 CHARACTERS MAX)" "petal shop"
    answer "ENTER STREET / RFD OF BUSINESS" "1 main st"
    answer "ENTER CITY, STATE AND ZIP OF BUSINESS" "springfield il 60000"
    answer "ENTER PHONE NUMBER OF YOUR BUSINESS" "800 999 9999"
    answer "ENTER DISCOUNT RATE FOR FTD" "20"
}

# write_config [NAME] [CITY]: a CONFIG.DAT in the data folder, so the first-run
# dialogue is skipped.
write_config() {
    local name=${1:-PETAL SHOP} city=${2:-SPRINGFIELD IL 60000}
    printf ' .05 \r\n%s\r\n1 MAIN ST\r\n%s\r\n800 999 9999\r\n .2 \r\n' "$name" "$city" \
        >"$E2E_DIR/CONFIG.DAT"
}

# quit_petalyx [WHAT]: from PETALYX's main menu, item 8 and Y; the program
# must end with status 0.
quit_petalyx() {
    send 8
    wait_for "Do you want to Quit? (Y/N)"
    send y
    wait_exit
    expect_eq "$E2E_STATUS" "0" "${1:-exit status}"
}

# Record images of the data files, from the layout tables the programs use
# (px_layout, built with the tests, prints them): each field's text cut or
# filled with blanks on the right to its width, counted in bytes. A field
# left out is blank.
#   account_record LAST FIRST STREET CITY ZIP PHONE FLAG BALANCE  (129 bytes)
#   transaction_record FIRST LAST CHARGE TAX DELIVERY PAYMENT QUANTITY
#                      DESCRIPTION STATUS DATE BALANCE            (132 bytes)
# record_format KIND: the printf format of a record, "%-W.Ws" per field.
record_format() {
    local layout
    layout=$("$E2E_LAYOUT") || fail "px_layout not built: $E2E_LAYOUT"
    awk -v kind="$1" '$1 == kind { printf "%%-%d.%ds", $4, $4 }' <<<"$layout"
}
account_record() {
    [ -n "$E2E_ACCOUNT_FORMAT" ] || E2E_ACCOUNT_FORMAT=$(record_format account)
    LC_ALL=C printf "$E2E_ACCOUNT_FORMAT" "$@"
}
transaction_record() {
    [ -n "$E2E_TRANSACTION_FORMAT" ] || E2E_TRANSACTION_FORMAT=$(record_format transaction)
    LC_ALL=C printf "$E2E_TRANSACTION_FORMAT" "$@"
}

# expect_file NAME: the data file holds exactly the bytes on standard input.
# Give them by redirection, `expect_file NAME < <(producer)`, never from a
# pipeline: a failure in a pipeline's subshell would not end the test.
expect_file() {
    local expected="$E2E_ROOT/expected-$1"
    cat >"$expected"
    cmp -s "$expected" "$E2E_DIR/$1" || fail "$1 differs from the expected bytes:
expected:
$(od -An -c "$expected")
actual:
$(od -An -c "$E2E_DIR/$1" 2>&1)"
}
