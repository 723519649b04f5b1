#!/usr/bin/env bash
# First start in an empty data folder: the configuration dialogue, the
# restart, the start-up notice and the main menu with the new shop name.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

start petalyx xterm-256color
new_shop_here
wait_for "PETALYX VER XX CONFIGURATION PROGRAM"
wait_for "Input State sales tax rate (1.1 - 99.9)"
screen | grep -qF "Not responsible" && fail "the notice came before the dialogue"

answer "Input State sales tax rate" "6.5"
# Letters typed without Shift arrive in capitals.
answer "ENTER NAME OF BUSINESS (35 CHARACTERS MAX)" "petal shop"
answer "ENTER STREET / RFD OF BUSINESS" "1 main st"
answer "ENTER CITY, STATE AND ZIP OF BUSINESS" "springfield il 60000"
answer "ENTER PHONE NUMBER OF YOUR BUSINESS" "800 999 9999"
answer "ENTER DISCOUNT RATE FOR FTD" "20"

# The program starts afresh and reads the new file.
wait_for "Not responsible for loss incurred by use of this program" 15
expected=$(printf ' .065 \r\nPETAL SHOP\r\n1 MAIN ST\r\nSPRINGFIELD IL 60000\r\n800 999 9999\r\n .2 \r\n' | od -An -c)
actual=$(od -An -c "$E2E_DIR/CONFIG.DAT" 2>/dev/null) || fail "CONFIG.DAT was not written"
[ "$actual" = "$expected" ] || fail "CONFIG.DAT bytes differ:
expected:$expected
actual:  $actual"

# The notice stands in its box (rows 8 to 15, columns 7 to 74).
expect_eq "$(text_at 14 13 56)" "Not responsible for loss incurred by use of this program" "notice"
expect_eq "$(text_at 8 7 1)$(text_at 8 74 1)" "╔╗" "top corners of the notice box"
expect_eq "$(text_at 15 7 1)$(text_at 15 74 1)" "╚╝" "bottom corners of the notice box"
expect_eq "$(text_at 14 7 1)$(text_at 14 74 1)" "║║" "sides of the notice box"
expect_eq "$(text_at 22 8 27)" "PRESS ANY KEY TO CONTINUE >" "notice prompt"

send Space
wait_for "Use <ARROWS> to select <ENTER> to Choose"
expect_eq "$(text_at 2 35 10)" "PETAL SHOP" "shop name on the main menu"
expect_eq "$(text_at 3 30 20)" "SPRINGFIELD IL 60000" "city line on the main menu"

quit_petalyx
echo "PASS: first run"
