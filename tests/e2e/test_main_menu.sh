#!/usr/bin/env bash
# The main menu on a real terminal: layout, the running clock, the highlight
# moving and wrapping, the utilities menu and back, the quit question.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

# The row of the highlighted menu line (0 on 7: white background).
highlighted_row() {
    text_on_background 47 | awk -F: '$1 >= 8 && $1 <= 16 { print $1; exit }'
}
# wait_highlight ROW: the highlight settles on a row.
wait_highlight() {
    local end=$((SECONDS + E2E_TIMEOUT))
    while ((SECONDS <= end)); do
        [ "$(highlighted_row)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "highlight expected on row $1, found on row [$(highlighted_row)]"
}

write_config
start petalyx xterm-256color
wait_for "PRESS ANY KEY TO CONTINUE >"
send Space
wait_for "Use <ARROWS> to select <ENTER> to Choose"

expect_eq "$(text_at 2 34 12)" " PETAL SHOP " "shop name centred on row 2"
expect_eq "$(text_at 3 29 22)" " SPRINGFIELD IL 60000 " "city line centred on row 3"
items=(" 1   Search or Create Account" " 2   Print monthly invoices"
    " 3   Detailed Account information" " 4   Backup Account information"
    " 5   Begin New Year Accounting" " 6   Change Account information"
    " 7   Utilities Menu functions" " 8   Close all files and EXIT")
for k in 1 2 3 4 5 6 7 8; do
    expected=$(printf '%-34s' "${items[$((k - 1))]}")
    expect_eq "$(text_at $((7 + k)) 23 34)" "$expected" "item $k on row $((7 + k))"
done
expect_eq "$(text_at 17 35 9)" "√ rv794 √" "revision label"
expect_eq "$(text_at 20 20 40)" "Use <ARROWS> to select <ENTER> to Choose" "instruction line"
expect_eq "$(text_at 1 1 1)$(text_at 24 79 1)" "╔╝" "frame corners"
expect_eq "$(text_at 4 1 1)$(text_at 22 79 1)" "╠╣" "divider lines"

# The clock runs while the menu waits.
date1=$(text_at 3 6 10)
[[ "$date1" =~ ^[0-1][0-9]-[0-3][0-9]-[0-9]{4}$ ]] || fail "date on row 3: [$date1]"
time1=$(text_at 3 65 8)
[[ "$time1" =~ ^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]$ ]] || fail "time on row 3: [$time1]"
sleep 1.5
time2=$(text_at 3 65 8)
[ "$time1" != "$time2" ] || fail "the clock did not move: $time1 and $time2"

# The highlight starts on item 1 and wraps both ways.
wait_highlight 8
expect_eq "$(text_on_background 47 | head -1)" "8: 1   Search or Create Account     " "highlight"
send Up
wait_highlight 15
send Down
wait_highlight 8
send Down Down
wait_highlight 10

# 7 opens the utilities menu straight away; it has seven items.
send 7
wait_for "Utilities Menu"
wait_for "Go to First Menu"
expect_eq "$(text_at 2 33 14)" "Utilities Menu" "utilities title"
expect_eq "$(text_at 8 27 26)" " 1  Go to First Menu      " "utilities item 1"
expect_eq "$(text_at 14 27 26)" " 7  Verify Data Integrity " "utilities item 7"
wait_highlight 8
send 8  # no eighth item: only a beep
sleep 0.3
expect_eq "$(text_at 2 33 14)" "Utilities Menu" "still the utilities menu after 8"
send 1
wait_for "Search or Create Account"
expect_eq "$(text_at 2 35 10)" "PETAL SHOP" "back in the main menu"
wait_highlight 8

# The quit question: other keys do nothing, N returns, Y ends the program.
send 8
wait_for "Do you want to Quit? (Y/N)"
expect_eq "$(text_at 10 27 26)" "Do you want to Quit? (Y/N)" "quit question"
send x Escape
sleep 0.3
expect_eq "$(text_at 10 27 26)" "Do you want to Quit? (Y/N)" "still asking after other keys"
send n
wait_for "Search or Create Account"
wait_highlight 8
quit_petalyx
expect_eq "$(pane_flag alternate_on)" "0" "terminal left the program's screen"
expect_eq "$(pane_flag cursor_flag)" "1" "cursor shown again"
echo "PASS: main menu"
