#!/usr/bin/env bash
# A customer's account on a real terminal: opened with its first order, looked
# up, a payment, two orders in a row, flagged in the editor, and the files
# checked byte for byte after every stage.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

today=$(date +%m-%d-%Y)

smith() {  # flag balance
    account_record SMITH JOHN "12 MAPLE DR" "SPRINGFIELD IL" 60003 "217 555 0103" "$1" "$2"
}

look_up() {  # look_up: main-menu item 1 with the customer's names
    main_menu
    send 1
    answer "ENTER (ENTIRE) LASTNAME NOW - " "smith"
    answer "NOW FIRST NAME  ------------- " "john"
}

write_config
start petalyx xterm-256color
wait_for "PRESS ANY KEY TO CONTINUE >"
send Space

# 1. No such account yet: the new-account form takes the address and the
#    first order (2 roses at 10, delivery 5).
look_up
answer "NOT FOUND .. START NEW ACCOUNT (Y/N ?)" "y"
answer "STREET / RFD ------- |" "12 maple dr"
answer "CITY AND STATE  ---- |" "springfield il"
answer "ZIPCODE  ----------- |" "60003"
answer "PHONE (### ### ####) |" "217 555 0103"
answer "ENTER QUANTITY OR ORDER |" "2"
answer "ENTER DESCRIPTION OF ORDER |" "roses"
answer "APPLY FTD DISCOUNT ------- (Y/N)" "n"
answer "PRICE (EACH) |" "10"
answer "ENTER DELIVERY CHARGE" "5"
answer "RECEIVED ON ACCT |" "0"
answer "DOES EVERYTHING LOOK OK" "y"
main_menu
expect_file NAMES.DAT < <(smith " " " 26")
first_order=$(transaction_record JOHN SMITH "        26" "         1" "         5" "         0" 2 \
    ROSES " " "$today" " 26")
expect_file MASTER.DAT < <(printf '%s' "$first_order")

# 2. The card shows the verified balance; a payment of 6 leaves 20.
look_up
wait_for "T = TRANSACTION"
expect_eq "$(text_at 3 5 58)" "NAME --------------   SMITH             JOHN              " "name on the card"
expect_eq "$(text_at 22 35 40)" "TO DATE BALANCE OF ACCT. --   \$    26.00" "card balance"
screen | grep -qF "Acct is flagged" && fail "an unflagged account shows the flag notice"
send t  # Caps Lock: arrives as "T"
wait_for "ENTER -- PAYMENT=(P) / ORDER=(O)"
send p
answer "ENTER PAYMENT AMT \$" "6"
wait_for "New Balance =    20.00"
main_menu
expect_file NAMES.DAT < <(smith P " 20")
payment=$(transaction_record JOHN SMITH 0 0 0 " 6" 0 "PAY ON ACCT." P "$today" " 20")
expect_file MASTER.DAT < <(printf '%s' "$first_order$payment")

# 3. Two orders in a row: 3 tulips at 10 with delivery 4 (35.50 with tax),
#    then a vase at 10 with the FTD discount, from the carried balance.
look_up
wait_for "T = TRANSACTION"
expect_eq "$(text_at 22 35 40)" "TO DATE BALANCE OF ACCT. --   \$    20.00" "balance after the payment"
send t  # Caps Lock: arrives as "T"
wait_for "ENTER -- PAYMENT=(P) / ORDER=(O)"
send o
answer "ENTER QUANTITY OF ORDER" "3"
answer "ENTER DESCRIPTION OF PURCHASE" "tulips"
answer "DOES THE FTD DISCOUNT APPLY HERE   Y/N" "n"
answer "ENTER COST (EACH)" "10"
wait_for "CHARGE + TAX = \$   31.50"
answer "ENTER AMOUNT PAID" "0"
answer "ENTER DELIVERY CHARGE" "4"
wait_for "TOTAL CHARGES    35.50  LESS PAYMENT OF     0.00"
wait_for "IS THIS CORRECT (Y/N ?)"
send y
wait_for "DO YOU WANT TO ENTER ANOTHER Y/N"
send y
wait_gone "DO YOU WANT TO ENTER ANOTHER Y/N"
answer "ENTER QUANTITY OF ORDER" "1"
answer "ENTER DESCRIPTION OF PURCHASE" "vase"
answer "DOES THE FTD DISCOUNT APPLY HERE   Y/N" "y"
answer "ENTER COST (EACH)" "10"
answer "ENTER AMOUNT PAID" "0"
wait_for "TOTAL CHARGES     8.00  LESS PAYMENT OF     0.00"
screen | grep -qF "ENTER DELIVERY CHARGE" && fail "an FTD order asked for a delivery charge"
wait_for "IS THIS CORRECT (Y/N ?)"
send y
wait_for "DO YOU WANT TO ENTER ANOTHER Y/N"
send n
main_menu
expect_file NAMES.DAT < <(smith P " 63.5")
tulips=$(transaction_record JOHN SMITH " 35.5" " 1.5" "         4" " 0" " 3" TULIPS P "$today" " 55.5")
# 10 less its 20 %: 8.00 to the cent (once 7.9999999 of a single-precision rate).
vase=$(transaction_record JOHN SMITH " 8" " 0" "         0" " 0" " 1" VASE P "$today" " 63.5")
expect_file MASTER.DAT < <(printf '%s' "$first_order$payment$tulips$vase")

# 4. The editor flags the account; the card then says so.
main_menu
send 6
answer "ENTER LASTNAME  : " "smith"
answer "FIRSTNAME       : " "john"
answer "ENTER LETTER OF ITEM TO EDIT" "e"
answer "ENTER NEW ACCOUNT FLAG" "x"
wait_gone "ENTER NEW ACCOUNT FLAG"
answer "ENTER LETTER OF ITEM TO EDIT" "x"
main_menu
expect_file NAMES.DAT < <(smith X " 63.5")

look_up
wait_for "Acct is flagged"
expect_eq "$(text_at 2 60 15)" "Acct is flagged" "flag notice"
expect_eq "$(text_at 18 35 40)" "TO DATE ACCT. CHARGES -----   \$    69.50" "charges to date"
expect_eq "$(text_at 20 35 40)" "TO DATE PAYMENTS ----------   \$     6.00" "payments to date"
expect_eq "$(text_at 22 35 40)" "TO DATE BALANCE OF ACCT. --   \$    63.50" "balance to date"
expect_eq "$(text_at 12 44 34)" "[ VASE                           ]" "last transaction"
send Enter
main_menu
quit_petalyx
expect_file MASTER.DAT < <(printf '%s' "$first_order$payment$tulips$vase")
echo "PASS: account work"
