#!/usr/bin/env bash
# The utilities on a real terminal: an account's detail, the account list, a
# deletion checked byte for byte, a backup into the drive A folder compared
# file by file, the stored-account viewer reading that backup, and the
# launchers and the repair gate where no satellite program is installed.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

# PETALYX alone in its folder: no satellite can be started from it.
mkdir "$E2E_ROOT/bin" && cp "$E2E_BIN/petalyx" "$E2E_ROOT/bin/" || fail "cannot copy petalyx"
E2E_BIN="$E2E_ROOT/bin"

smith() { account_record SMITH JOHN "12 MAPLE DR" "SPRINGFIELD IL" 60003 "217 555 0103" P " 20"; }
adams() { account_record ADAMS MARY "9 ELM ST" "PEORIA IL" 61602 "309 555 4444" " " " 40"; }

write_config
{ smith; account_record JONES ANN "4 OAK ST" "DECATUR IL" 62521 "217 555 9876" " " " 0"; adams; } \
    >"$E2E_DIR/NAMES.DAT"
{
    transaction_record JOHN SMITH "        26" "         1" "         5" "         0" 2 ROSES " " \
        03-01-1994 " 26"
    transaction_record JOHN SMITH 0 0 0 " 6" 0 "PAY ON ACCT." P 03-02-1994 " 20"
} >"$E2E_DIR/MASTER.DAT"
mkdir "$E2E_DIR/A"
cp "$E2E_DIR/CONFIG.DAT" "$E2E_ROOT/config-before"
today=$(date +%m-%d-%Y)

start petalyx xterm-256color
wait_for "PRESS ANY KEY TO CONTINUE >"
send Space

# 1. The detail of an account (main menu 3).
main_menu
send 3
wait_for "WILL YOU BE COPYING TO PRINTER Y/N"
send n
answer "ENTER LASTNAME :" "smith"
answer "FIRSTNAME :" "john"
wait_for "VIEW ANOTHER Y/N ----"
expect_eq "$(text_at 1 1 29)" "DETAIL INFORMATION FOR [ JOHN" "detail heading"
expect_eq "$(text_at 1 57 21)" "  TODAY IS $today" "today in the heading"
expect_eq "$(row 5)" " 2            ROSES               20.00       1.00        0.00    03-01-1994" "order line"
expect_eq "$(row 6)" " 0            PAY ON ACCT.         0.00       0.00        6.00    03-02-1994" "payment line"
expect_eq "$(row 13)" "BALANCE TO DATE = \$    20.00" "balance to date"
send n
main_menu

# 2. The account list (utilities 3).
send 7
wait_for "Utilities Menu"
send 3
wait_for "Press any key for menu"
expect_eq "$(row 1)" "FIRSTNAME                   LASTNAME            PHONE#               BAL." "list heading"
expect_eq "$(row 3)" "JOHN                        SMITH              217 555 0103         20.00" "first account"
expect_eq "$(row 5)" "MARY                        ADAMS              309 555 4444         40.00" "third account"
expect_eq "$(text_at 22 25 32)" "(* firstname ) = deleted account" "list legend"
send Space
main_menu

# 3. Deleting JONES ANN (utilities 2): the star and DELETE, nothing else.
send 7
wait_for "Utilities Menu"
send 2
answer "ENTER LASTNAME OF ACCOUNT TO DELETE >>" "jones"
answer "ENTER FIRSTNAME OF ACCOUNT TO DELETE >" "ann"
# The matched account with its stored balance, one question, the count.
wait_for "DELETE THEM (Y/N) ?"
expect_eq "$(row 21)" " 1 ACCOUNT WILL BE DELETED" "deletion question"
send y
wait_for "1 ACCOUNT DELETED"
send Enter
main_menu
# (Not a pipe: a failure inside a pipeline would only end its subshell.)
expect_file NAMES.DAT < <(
    smith
    account_record JONES "*ANN" DELETE "DECATUR IL" 62521 "217 555 9876" " " " 0"
    adams
)

# 4. The backup (main menu 4) into the drive A folder, file for file.
send 4
wait_for "PUT A FORMATTED DISK INTO DRIVE A: AND PRESS RETURN OR (X) TO QUIT"
send Enter
main_menu
for file in CONFIG.DAT MASTER.DAT NAMES.DAT; do
    cmp -s "$E2E_DIR/$file" "$E2E_DIR/A/$file" || fail "the backup of $file differs"
done
expect_eq "$(cd "$E2E_DIR/A" && ls | tr '\n' ' ')" "CONFIG.DAT MASTER.DAT NAMES.DAT " "backup files"

# 5. The viewer (utilities 6) reads the backup, not the working file.
transaction_record JOHN SMITH " 10" 0 0 0 1 VASE " " 03-09-1994 " 30" >>"$E2E_DIR/MASTER.DAT"
send 7
wait_for "Utilities Menu"
send 6
wait_for "WILL YOU BE COPYING THESE TO THE PRINTER Y/N"
send n
answer "(A OR B) OR X TO QUIT" "a"
answer "ENTER LASTNAME :" "smith"
answer "FIRSTNAME :" "john"
wait_for "VIEW ANOTHER Y/N  ----"
expect_eq "$(row 3)" "QTY        DESCRIPTION         PURCHASES     TAXES    PAYMENTS     DATE" "viewer header"
expect_eq "$(row 5)" " 2            ROSES               20.00      1.00        0.00    03-01-1994" "stored order"
expect_eq "$(row 7)" "" "no third line from the working file"
expect_eq "$(row 13)" "BALANCE TO DATE = \$    20.00" "stored balance"
send n
main_menu

# 6. A: with its colon is no drive: the drive error, then the viewer again.
send 7
wait_for "Utilities Menu"
send 6
wait_for "WILL YOU BE COPYING THESE TO THE PRINTER Y/N"
send n
answer "(A OR B) OR X TO QUIT" "a:"
wait_for "ERROR WITH THE DRIVE.....TRY AGAIN"
wait_for "WILL YOU BE COPYING THESE TO THE PRINTER Y/N"
send n
answer "(A OR B) OR X TO QUIT" "x"
main_menu

# 7. No satellite here: each launcher says so and the menu follows, with
#    CONFIG.DAT as it was.
for entry in "4 TALLIX" "5 ZEROBAL"; do
    send 7
    wait_for "Utilities Menu"
    send "${entry%% *}"
    wait_for "CANNOT START ${entry#* }: FILE NOT FOUND"
    wait_for "PRESS ANY KEY TO RETURN TO MENU"
    send Space
    main_menu
done

# 8. The repair gate shows stars for the code.
send 7
wait_for "Utilities Menu"
send 7
wait_for "Enter your assigned code now (OR 'X' TO EXIT)"
send_text "3816"
wait_for "EXIT) ****"
screen | grep -qF 3816 && fail "the repair code is shown"
send Enter
wait_for "CANNOT START VERIFAX: FILE NOT FOUND"
send Space
main_menu
cmp -s "$E2E_ROOT/config-before" "$E2E_DIR/CONFIG.DAT" || fail "CONFIG.DAT was rewritten"

quit_petalyx
echo "PASS: utilities"
