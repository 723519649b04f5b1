#!/usr/bin/env bash
# The clerk's keyboard on a real terminal: capitals whether the keyboard's
# Caps Lock is on or Shift is held, the PC way as the `letters = pc` setting,
# and a function key the terminal description does not know (a PC keyboard
# on TERM=vt100 or vt220) swallowed whole, never typed into an answer.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

# SMITH JOHN with his first order.
smith_john() {
    account_record SMITH JOHN "12 MAPLE DR" "SPRINGFIELD IL" 60003 "217 555 0103" " " " 26" \
        >"$E2E_DIR/NAMES.DAT"
    transaction_record JOHN SMITH "        26" "         1" "         5" "         0" 2 ROSES " " \
        "03-01-1994" " 26" >"$E2E_DIR/MASTER.DAT"
}

# lookup_typed LAST FIRST: main-menu item 1 with the names typed as given.
lookup_typed() {
    main_menu
    send 1
    answer "ENTER (ENTIRE) LASTNAME NOW - " "$1"
    answer "NOW FIRST NAME  ------------- " "$2"
}

# 1. The keyboard's Caps Lock on: the terminal sends capitals, and the
#    account is found.
write_config
smith_john
start petalyx
wait_for "PRESS ANY KEY TO CONTINUE >"
send Space
lookup_typed SMITH JOHN
wait_for "T = TRANSACTION"
screen | grep -qF "NOT FOUND" && fail "SMITH typed in capitals was not found"
expect_eq "$(text_at 3 5 58)" "NAME --------------   SMITH             JOHN              " \
    "the account found for SMITH typed in capitals"
# Shift+T, as a clerk types a capital, is the transaction key.
send T
wait_for "ENTER -- PAYMENT=(P) / ORDER=(O)"
send Escape
main_menu
# The editor's letters typed with Shift: E edits the flag (a small e would
# be an unexpected answer, which ends the program), X leaves it.
send 6
answer "ENTER LASTNAME  : " "Smith"
answer "FIRSTNAME       : " "John"
answer "ENTER LETTER OF ITEM TO EDIT" "E"
answer "ENTER NEW ACCOUNT FLAG" "X"
wait_gone "ENTER NEW ACCOUNT FLAG"
answer "ENTER LETTER OF ITEM TO EDIT" "X"
main_menu
expect_eq "$(head -c 119 "$E2E_DIR/NAMES.DAT" | tail -c 1)" "X" "the flag set in the editor"
send C-c
wait_exit

# 2. Typed with Shift as people write: stored in capitals.
# The folder holds a shop without its settings: the first-run dialogue.
rm "$E2E_DIR/CONFIG.DAT"
start petalyx
wait_for "Input State sales tax rate"
answer "Input State sales tax rate" "6.5"
answer "ENTER NAME OF BUSINESS (35 CHARACTERS MAX)" "Rosewood Flowers"
answer "ENTER STREET / RFD OF BUSINESS" "12 Maple Dr"
answer "ENTER CITY, STATE AND ZIP OF BUSINESS" "Springfield IL 60000"
answer "ENTER PHONE NUMBER OF YOUR BUSINESS" "800 999 9999"
answer "ENTER DISCOUNT RATE FOR FTD" "20"
wait_for "PRESS ANY KEY TO CONTINUE >"
expect_file CONFIG.DAT < <(printf ' .065 \r\nROSEWOOD FLOWERS\r\n12 MAPLE DR\r\nSPRINGFIELD IL 60000\r\n800 999 9999\r\n .2 \r\n')
send C-c
wait_exit

# 3. The PC way, as a setting: Shift gives small letters, letters without
#    it capitals (the program's own Caps Lock); the status row says so.
printf 'letters = pc\n' >"$E2E_DIR/PETALYX.INI"
start petalyx xterm-256color 26
wait_for "PRESS ANY KEY TO CONTINUE >"
case "$(row 26)" in
"PC Caps Lock  F12/Ctrl+P: screen copy  Folder: "*) ;;
*) fail "row 26 with letters = pc: [$(row 26)]" ;;
esac
send Space
main_menu
send 1
wait_for "ENTER (ENTIRE) LASTNAME NOW - "
send_text "smITH"
wait_for "ENTER (ENTIRE) LASTNAME NOW - SMith"
send C-c
wait_exit
rm "$E2E_DIR/PETALYX.INI"

# 4. Function keys the terminal description lacks: F5 and F12 from a PC
#    keyboard on a VT100 and a VT220 leave the answer as it was (F12 still
#    copies the screen to the printer), and so do Ctrl+Right and Shift+F3
#    there and on xterm.
for term in vt100 vt220 xterm-256color; do
    rm -f "$E2E_DIR/PRINTER.TXT"
    start petalyx "$term"
    wait_for "PRESS ANY KEY TO CONTINUE >"
    send Space
    main_menu
    send 1
    wait_for "ENTER (ENTIRE) LASTNAME NOW - "
    send_text "ab"
    send F5
    send_text "c"
    send F12
    send_text "d"
    # Keys a PC keyboard sends that no terminal description here names.
    send C-Right S-F3
    send_text "e"
    wait_for "ENTER (ENTIRE) LASTNAME NOW - ABCDE"
    expect_eq "$(text_at 11 20 40)" "ENTER (ENTIRE) LASTNAME NOW - ABCDE     " "the answer after F5 and F12 ($term)"
    # Escape alone is still the Escape key: at the lookup it goes back to the menu.
    send Escape
    wait_for "Use <ARROWS> to select <ENTER> to Choose"
    wait_gone "ENTER (ENTIRE) LASTNAME NOW - ABCDE"
    for ((i = 0; i < 50; i++)); do
        [ "$(grep -c $'\r$' "$E2E_DIR/PRINTER.TXT" 2>/dev/null)" = 25 ] && break
        sleep 0.1
    done
    expect_eq "$(grep -c $'\r$' "$E2E_DIR/PRINTER.TXT" 2>/dev/null)" 25 "printer lines of F12 on $term"
    send C-c
    wait_exit
done
echo "PASS"
