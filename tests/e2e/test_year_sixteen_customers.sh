#!/usr/bin/env bash
# A shop's year lived as its clerks live it, at two terminals (two tmux
# servers on one data folder), on four days under a faked clock: sixteen
# customers, names that begin alike (SMITH JOHN / SMITHSON JOHNNY, LEE ANN /
# LEE ANNA, GARCIA MARIA / GARCIA MARIAX), a rename refused and then made, a
# payment above the balance, a new account paid above its order, an order
# paid over, a deletion with a balance, four statement runs, TALLIX, ANNUVO
# and a statement run from the carried balances. The script keeps its own
# book of what was typed, in cents; at the end every account's card,
# NAMES.DAT, last statement, aging line and hledger receivable must equal the
# book, and `--check` must pass. PX_YEAR_TABLE=FILE writes the table.
# Run as: bash test_year_sixteen_customers.sh BIN_DIR
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"
command -v hledger >/dev/null || fail "hledger is not installed (tools/install-deps test)"
command -v faketime >/dev/null || fail "faketime is not installed (tools/install-deps test)"

# ---- the book: every amount in cents, worked out here, not by the program ----
declare -A BOOK=()
declare -a ACCOUNTS=() # "LAST|FIRST" in the order they were opened
cents() { # "76.55" -> 7655, "100" -> 10000
    local t=$1 whole frac
    whole=${t%%.*}
    if [[ $t == *.* ]]; then frac=${t#*.}00; frac=${frac:0:2}; else frac=00; fi
    echo $((10#${whole:-0} * 100 + 10#$frac))
}
shown() { # 7655 -> 76.55, -2294 -> -22.94
    local c=$1 sign=""
    ((c < 0)) && sign="-" && c=$((-c))
    printf '%s%d.%02d' "$sign" $((c / 100)) $((c % 100))
}
# The charge of an order: goods, 5 % tax on them to the cent (half up), delivery.
charge_of() { # QTY PRICE DELIVERY [FTD]
    local goods=$(($1 * $(cents "$2")))
    if [ "${4:-n}" = y ]; then
        echo $((goods - (goods * 20 + 50) / 100))
    else
        echo $((goods + (goods * 5 + 50) / 100 + $(cents "$3")))
    fi
}
key_of() { echo "${1^^}|${2^^}"; }

# ---- the second terminal: a tmux server of its own on the same folder ----
B_STARTS=0
B_SOCKET="petalyx-e2e-$$-second-0"
B_STATUS="$E2E_ROOT/second-status"
trap 'tmux -L "$B_SOCKET" kill-server 2>/dev/null; e2e_cleanup' EXIT
b_start() { # DATE
    rm -f "$B_STATUS"
    # A server being killed may still hold its socket: a new one each time.
    tmux -L "$B_SOCKET" kill-server 2>/dev/null
    B_STARTS=$((B_STARTS + 1))
    B_SOCKET="petalyx-e2e-$$-second-$B_STARTS"
    local cmd="cd '$E2E_DIR' && env TERM=xterm-256color faketime '$1' '$E2E_BIN/petalyx'; echo \$? >'$B_STATUS'; exec sleep 3600"
    tmux -L "$B_SOCKET" -f "$E2E_ROOT/tmux.conf" new-session -d -s e2e -x 80 -y 25 "$cmd" ||
        fail "tmux could not start the second terminal"
}
b_screen() { tmux -L "$B_SOCKET" capture-pane -p -t e2e; }
b_wait_for() {
    local end=$((SECONDS + ${2:-$E2E_TIMEOUT}))
    while ((SECONDS <= end)); do
        b_screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    echo "--- second terminal ---" >&2
    b_screen >&2
    fail "second terminal: timed out waiting for: $1"
}
b_send() { tmux -L "$B_SOCKET" send-keys -t e2e "$@" || fail "second terminal: cannot send $*"; }
b_answer() {
    b_wait_for "$1"
    b_send -l -- "$2"
    b_send Enter
}
b_quit() {
    b_wait_for "Use <ARROWS> to select <ENTER> to Choose"
    b_send 8
    b_wait_for "Do you want to Quit? (Y/N)"
    b_send y
    local end=$((SECONDS + E2E_TIMEOUT))
    until [ -s "$B_STATUS" ]; do
        ((SECONDS <= end)) || fail "second terminal did not end"
        sleep 0.1
    done
    expect_eq "$(cat "$B_STATUS")" 0 "second terminal's exit status"
}

# ---- a clerk's work, at either terminal: T is "a" (first) or "b" (second) ----
at() { # T FUNCTION ARGS...: runs a screen helper with that terminal's keys
    local t=$1
    shift
    if [ "$t" = a ]; then
        S=send W=wait_for A=answer SCR=screen "$@"
    else
        S=b_send W=b_wait_for A=answer_b SCR=b_screen "$@"
    fi
}
answer_b() { b_answer "$@"; }
answer_a() {
    wait_for "$1"
    send_text "$2"
    send Enter
}
at_menu() { $W "Use <ARROWS> to select <ENTER> to Choose"; }
# either TEXT1 TEXT2: waits for one of two texts; prints 1 or 2.
either() {
    local end=$((SECONDS + E2E_TIMEOUT)) now
    while ((SECONDS <= end)); do
        now=$($SCR)
        grep -qF -- "$1" <<<"$now" && echo 1 && return 0
        grep -qF -- "$2" <<<"$now" && echo 2 && return 0
        sleep 0.1
    done
    $SCR >&2
    fail "timed out waiting for: $1 or $2"
}
# open_card LAST FIRST [LINE]: the card through the lookup; LINE picks from
# the list of accounts whose names begin with the typed ones.
open_card() {
    at_menu
    $S 1
    $A "ENTER (ENTIRE) LASTNAME NOW - " "$1"
    $A "NOW FIRST NAME  ------------- " "$2"
    if [ -n "${3:-}" ]; then
        $W "WHICH LINE? (N = NEW ACCOUNT  X = BACK) >"
        $S -l "$3"
        $S Enter
    fi
    $W "T = TRANSACTION"
}
# new_account LAST FIRST STREET QTY DESCRIPTION PRICE DELIVERY RECEIVED
opened() {
    local key
    key=$(key_of "$1" "$2")
    at_menu
    $S 1
    $A "ENTER (ENTIRE) LASTNAME NOW - " "$1"
    $A "NOW FIRST NAME  ------------- " "$2"
    # Names that begin another account's: the list, and N for a new one.
    if [ "$(either "NOT FOUND .. START NEW ACCOUNT (Y/N ?)" "WHICH LINE? (N = NEW ACCOUNT  X = BACK) >")" = 2 ]; then
        $S n Enter
    fi
    $A "NOT FOUND .. START NEW ACCOUNT (Y/N ?)" y
    $A "STREET / RFD ------- |" "$3"
    $A "CITY AND STATE  ---- |" "springfield il"
    $A "ZIPCODE  ----------- |" 62701
    $A "PHONE (### ### ####) |" "217 555 0100"
    $A "ENTER QUANTITY OR ORDER |" "$4"
    $A "ENTER DESCRIPTION OF ORDER |" "$5"
    $A "APPLY FTD DISCOUNT ------- (Y/N)" n
    $A "PRICE (EACH) |" "$6"
    $A "ENTER DELIVERY CHARGE" "$7"
    $A "RECEIVED ON ACCT |" "$8"
    $A "DOES EVERYTHING LOOK OK" y
    at_menu
    ACCOUNTS+=("$key")
    BOOK[$key]=$(($(charge_of "$4" "$6" "$7") - $(cents "$8")))
}
# paid LAST FIRST AMOUNT [LINE]: a payment on the card.
paid() {
    local key
    key=$(key_of "$1" "$2")
    open_card "$1" "$2" "${4:-}"
    $S t
    $W "ENTER -- PAYMENT=(P) / ORDER=(O)"
    $S p
    $A "ENTER PAYMENT AMT \$" "$3"
    BOOK[$key]=$((BOOK[$key] - $(cents "$3")))
    $W "New Balance = $(printf '%8s' "$(shown "${BOOK[$key]}")")"
    at_menu
}
# ordered LAST FIRST QTY DESCRIPTION PRICE PAID DELIVERY FTD [LINE]: an order on the card.
ordered() {
    local key
    key=$(key_of "$1" "$2")
    open_card "$1" "$2" "${9:-}"
    $S t
    $W "ENTER -- PAYMENT=(P) / ORDER=(O)"
    $S o
    $A "ENTER QUANTITY OF ORDER" "$3"
    $A "ENTER DESCRIPTION OF PURCHASE" "$4"
    $A "DOES THE FTD DISCOUNT APPLY HERE" "$8"
    $A "ENTER COST (EACH)" "$5"
    $A "ENTER AMOUNT PAID" "$6"
    [ "$8" = y ] || $A "ENTER DELIVERY CHARGE" "$7"
    $W "IS THIS CORRECT (Y/N ?)"
    $S y
    $W "DO YOU WANT TO ENTER ANOTHER Y/N"
    $S n
    at_menu
    BOOK[$key]=$((BOOK[$key] + $(charge_of "$3" "$5" "$7" "$8") - $(cents "$6")))
}

# ---- the first terminal's jobs ----
start_a() { # DATE
    E2E_WRAP="faketime '$1'" start petalyx
    wait_for "Not responsible for loss incurred by use of this program"
    send Space
    main_menu
}
# month_end: the statement run at the first terminal, while the second sits
# at its menu: the run waits for it to leave. PRINTER.TXT is kept as FILE.
month_end() { # FILE
    main_menu
    send 2
    wait_for "THIS JOB NEEDS THE SHOP TO ITSELF"
    b_quit
    local end=$((SECONDS + E2E_TIMEOUT))
    while :; do
        ((SECONDS <= end)) || fail "the statement run did not begin"
        if screen | grep -qF "<<< CONTINUE Y/N >>>"; then send y; fi
        screen | grep -qF "DO YOU WANT TO PRINT INVOICES NOW ???? Y/N" && break
        sleep 0.1
    done
    send y
    main_menu 30
    mv "$E2E_DIR/PRINTER.TXT" "$E2E_ROOT/$1" || fail "no statements printed"
    [ -z "${PX_YEAR_KEEP:-}" ] || cp "$E2E_ROOT/$1" "$PX_YEAR_KEEP/"
}
# statement_balances FILE: "LAST|FIRST CENTS" for each statement printed.
statement_balances() {
    tr -d '\r' <"$E2E_ROOT/$1" | awk '
        /\*\*\* STATEMENT OF ACCOUNT \*\*\*/ { want = 1; next }
        want && /^       [A-Z]/ && !/STATEMENT OF:/ { name = substr($0, 8); want = 0 }
        /BALANCE \*\* DUE \*\* TO DATE IS/ {
            match($0, /-?[0-9]+\.[0-9][0-9]/)
            amount = substr($0, RSTART, RLENGTH)
            print name "\t" amount
        }'
}
# check_statements FILE: one statement for each account the book says owes,
# with the book's balance, and none for the others.
check_statements() {
    local file=$1 key want got=""
    local -A printed=()
    while IFS=$'\t' read -r name amount; do
        printed["$name"]=$amount
    done < <(statement_balances "$file")
    for key in "${ACCOUNTS[@]}"; do
        [ -n "${DELETED[$key]:-}" ] && continue
        local last=${key%|*} first=${key#*|}
        local name
        name=$(printf '%-18s%s' "$first" "$last")
        name=${name%% } # as printed: first name in its field, then the last
        got=""
        for n in "${!printed[@]}"; do
            [ "$(echo $n)" = "$first $last" ] && got=${printed[$n]}
        done
        if ((BOOK[$key] > 0)); then
            expect_eq "$got" "$(shown "${BOOK[$key]}")" "$file: statement of $key"
        else
            expect_eq "$got" "" "$file: a statement for $key, who owes nothing"
        fi
    done
}
declare -A DELETED=()

write_config

# ======== January: sixteen accounts opened ========
day1='2025-01-27 09:00:00'
start_a "$day1"
b_start "$day1"
b_wait_for "Not responsible for loss incurred by use of this program"
b_send Space
# Each terminal opens eight, in turns.
at a opened smithson johnny "77 birch rd" 1 ferns 12.50 0 0
at b opened smith john "12 maple dr" 3 roses 15.00 2 0
at a opened lee anna "4 elm st" 2 tulips 8.25 0 0
at b opened lee ann "6 elm st" 1 lilies 19.99 0 0
at a opened garcia maria "9 oak ave" 1 daisies 18.80 1.10 0
at b opened garcia mariax "11 oak ave" 2 orchids 17.00 1 0
at a opened o\'neil patrick "3 harbor rd" 1 carnations 27.37 0 0
at b opened kowalski anna "15 mill st" 1 "spring basket" 76.55 4 0
at a opened wilson karen "2 lake dr" 1 "get well vase" 14.23 1 0
at b opened nguyen linh "8 pine ct" 1 "peace lily" 42.11 2 0
# Received 100 with an order of 77.06: 22.94 on credit.
at a opened taylor james "21 ridge rd" 1 "wedding spray" 70.53 3 100
at b opened davis susan "5 brook ln" 1 corsage 9.50 0 0
at a opened brown david "30 hill st" 2 boutonnieres 6.75 0 0
at b opened johnson mary "44 main st" 1 "funeral wreath" 95.00 5 0
at a opened miller robert "18 cedar dr" 1 "fruit basket" 33.33 0 0
at b opened anderson paul "7 park pl" 1 poinsettia 21.49 0 10
# The whole names open their own card in a file where SMITHSON stands first.
at a open_card smith john
expect_eq "$(text_at 3 5 58)" "NAME --------------   SMITH             JOHN              " "SMITH JOHN's card"
send Enter
# LEE / ANN is LEE ANN's own card, not LEE ANNA's.
at a open_card lee ann
expect_eq "$(text_at 3 5 58)" "NAME --------------   LEE               ANN               " "LEE ANN's card"
send Enter
at a ordered smith john 2 "mixed bouquet" 22.80 0 0 n
month_end january.txt
check_statements january.txt
quit_petalyx "January, first terminal"

# ======== February: payments, a credit made by a payment, an order paid over ========
day2='2025-02-26 09:00:00'
start_a "$day2"
b_start "$day2"
b_wait_for "Not responsible for loss incurred by use of this program"
b_send Space
# After the run NAMES.DAT is sorted: SMITH JOHN is typed whole again.
at a paid smith john 20
at b paid smithson johnny 12.50
# NGUYEN LINH owes 46.22 and pays 100: 53.78 on credit.
at a paid nguyen linh 100
at b paid kowalski anna 20
# An order paid over: 10.50 charged, 50 paid.
at a ordered davis susan 1 "rose bud" 10.00 50 0 n
# GARCIA MARIAX's 48.50 order.
at b ordered garcia mariax 1 "anniversary roses" 46.19 0 0 n
at a paid lee anna 5
at b ordered o\'neil patrick 1 "sympathy plant" 26.86 0 1.25 n
at a ordered kowalski anna 1 "table piece" 23.08 0 1 n
at b ordered brown david 1 "vase arrangement" 10 0 0 y
month_end february.txt
check_statements february.txt
quit_petalyx "February, first terminal"

# ======== March: the rename, the deletion ========
day3='2025-03-27 09:00:00'
start_a "$day3"
b_start "$day3"
b_wait_for "Not responsible for loss incurred by use of this program"
b_send Space
at b paid kowalski anna 20
at a paid o\'neil patrick 10
# The editor refuses GARCIA MARIA's names for GARCIA MARIAX, then takes
# GARCIA MARIE; the name change waits for the second terminal to leave.
main_menu
send 6
answer "ENTER LASTNAME  :" garcia
answer "FIRSTNAME       :" mariax
answer "ENTER LETTER OF ITEM TO EDIT // (X) WHEN FINISHED :" a
answer "ENTER NEW LASTNAME" garcia
answer "NOW FIRSTNAME" maria
wait_for "AN ACCOUNT OF THIS NAME EXISTS: ADD AN INITIAL"
answer "ENTER NEW LASTNAME" garcia
answer "NOW FIRSTNAME" marie
answer "ENTER LETTER OF ITEM TO EDIT // (X) WHEN FINISHED :" x
wait_for "THIS JOB NEEDS THE SHOP TO ITSELF"
b_quit
wait_for "2 TRANSACTIONS MOVED TO THE NEW NAME"
send Space
main_menu
old=$(key_of garcia mariax)
new=$(key_of garcia marie)
BOOK[$new]=${BOOK[$old]}
unset "BOOK[$old]"
for i in "${!ACCOUNTS[@]}"; do [ "${ACCOUNTS[$i]}" = "$old" ] && ACCOUNTS[$i]=$new; done
b_start "$day3"
b_wait_for "Not responsible for loss incurred by use of this program"
b_send Space
# GARCIA / MARI lists both, each with its street and balance; X goes back.
b_wait_for "Use <ARROWS> to select <ENTER> to Choose"
b_send 1
b_answer "ENTER (ENTIRE) LASTNAME NOW - " garcia
b_answer "NOW FIRST NAME  ------------- " mari
b_wait_for "WHICH LINE? (N = NEW ACCOUNT  X = BACK) >"
b_screen | grep -qE "^   [12]\) GARCIA +MARIE +11 OAK AVE +$(shown "${BOOK[$new]}")\$" ||
    fail "GARCIA MARIE is not in the list"
b_screen | grep -qE "^   [12]\) GARCIA +MARIA +9 OAK AVE +$(shown "${BOOK[$(key_of garcia maria)]}")\$" ||
    fail "GARCIA MARIA is not in the list"
b_send x Enter
# WILSON KAREN leaves with 15.94 due: asked again, naming the amount.
main_menu
send 7
wait_for "7  Verify Data Integrity"
send 2
answer "ENTER LASTNAME OF ACCOUNT TO DELETE >>" wilson
answer "ENTER FIRSTNAME OF ACCOUNT TO DELETE >" karen
wait_for "DELETE THEM (Y/N) ?"
screen | grep -qF "BALANCE DUE 15.94" || fail "the deletion list does not name the balance"
send y
wait_for "DELETE IT WITH ITS BALANCE DUE 15.94 (Y/N) ?"
send y
wait_for "1 ACCOUNT DELETED"
send Enter
DELETED[$(key_of wilson karen)]=1
at b ordered miller robert 3 "daffodils" 4.25 0 0 n
at a ordered taylor james 1 "thank you card" 2.10 0 0 n
month_end march.txt
check_statements march.txt
quit_petalyx "March, first terminal"

# ======== April: the month, TALLIX, ANNUVO ========
day4='2025-04-28 09:00:00'
start_a "$day4"
b_start "$day4"
b_wait_for "Not responsible for loss incurred by use of this program"
b_send Space
at a paid garcia maria 10
at b paid garcia marie 20
at a ordered lee ann 1 "easter lily" 16.40 5 0 n
at b paid johnson mary 100.75
at a ordered anderson paul 1 "spring tulips" 12 0 3 n
month_end april.txt
check_statements april.txt
# TALLIX: April's sheet.
main_menu
send 7
wait_for "7  Verify Data Integrity"
send 4
answer "ENTER MONTH BY NUMBER (01-12) Jan - Dec ?" 4
wait_for "IS YOUR PRINTER ON NOW [Y/N] or 'X' to quit"
send y
wait_for "PRESS ANY KEY TO CONTINUE >>"
send Space
wait_for "Not responsible for loss incurred by use of this program"
send Space
mv "$E2E_DIR/PRINTER.TXT" "$E2E_ROOT/tallix.txt"
# ANNUVO: the balances brought forward.
main_menu
send 5
wait_for "[ PRESS <RETURN> TO CONTINUE OR ENTER 'X' TO EXIT TO MENU"
send Enter
wait_for "<< ENTER NEW YEAR CODE NOW (YOU WILL NOT SEE IT) >>"
send_text "close ledger"
wait_for "ARE YOU SURE YOU WANT TO PROCEED ?"
send y
answer "(ex: MM-DD-YYYY)" "04-28-2025"
wait_for "you have entered 04-28-2025 is this correct Y/N"
send y
wait_for "Not responsible for loss incurred by use of this program"
send Space
main_menu
# The statements once more, from the carried balances.
b_start "$day4"
b_wait_for "Not responsible for loss incurred by use of this program"
b_send Space
month_end carried.txt
check_statements carried.txt

# ---- every source, account by account ----
declare -A CARD=() NAMES=() STATEMENT=() AGING=() LEDGER=()
for key in "${ACCOUNTS[@]}"; do
    [ -n "${DELETED[$key]:-}" ] && continue
    at a open_card "${key%|*}" "${key#*|}"
    CARD[$key]=$(text_at 22 35 40 | grep -oE -- '-?[0-9]+\.[0-9]{2}')
    send Enter
done
quit_petalyx "the year's end"

size=$(stat -c %s "$E2E_DIR/NAMES.DAT")
for ((off = 0; off < size; off += 129)); do
    rec=$(dd if="$E2E_DIR/NAMES.DAT" bs=1 skip=$off count=129 2>/dev/null)
    last=$(sed 's/ *$//' <<<"${rec:0:18}")
    first=$(sed 's/ *$//' <<<"${rec:18:18}")
    NAMES["$last|$first"]=$(tr -d ' ' <<<"${rec:119:10}")
done
while IFS=$'\t' read -r name amount; do
    for key in "${ACCOUNTS[@]}"; do
        [ "$(echo $name)" = "${key#*|} ${key%|*}" ] && STATEMENT[$key]=$amount
    done
done < <(statement_balances carried.txt)

export FAKETIME_START="$day4"
check=$(faketime "$day4" "$E2E_BIN/petalyx" --check --data "$E2E_DIR" 2>&1)
check_status=$?
aging=$(faketime "$day4" "$E2E_BIN/petalyx" --report aging --format csv --data "$E2E_DIR" 2>&1) ||
    fail "the aging report failed: $aging"
faketime "$day4" "$E2E_BIN/petalyx" --export ledger --data "$E2E_DIR" --output "$E2E_ROOT/books.journal" ||
    fail "the export failed"
receivables=$(hledger -f "$E2E_ROOT/books.journal" balance --flat --no-total 'Assets:Receivable') ||
    fail "hledger cannot read the export"
echo "$aging" >"$E2E_ROOT/aging.csv"
echo "$receivables" >"$E2E_ROOT/receivables.txt"
echo "$check" >"$E2E_ROOT/check.txt"
expect_eq "$check_status" 0 "petalyx --check: status ($check)"
declare -A AGED=() BOOKED=()
while IFS=, read -r _ last first _ _ _ _ balance; do
    AGED["$last|$first"]=$balance
done < <(tail -n +2 <<<"$aging" | tr -d '\r')
while read -r amount account; do
    name=${account#Assets:Receivable:}
    for key in "${ACCOUNTS[@]}"; do
        [ "$name" = "${key%|*} ${key#*|}" ] && BOOKED[$key]=${amount#\$}
    done
done <<<"$receivables"

# The table: an empty place is no statement (nothing owed) or no aging line.
as_cents() { # a stored or shown amount ("  12.5", "-53.78") in cents, "" for none
    local t=${1// /} sign=1
    [ -n "$t" ] || return 0
    [[ $t == -* ]] && sign=-1 && t=${t#-}
    echo $((sign * $(cents "$t")))
}
table=$(printf '%-22s %9s %9s %9s %9s %6s %9s %9s\n' ACCOUNT BOOK CARD NAMES.DAT STATEMENT CHECK AGING HLEDGER)
for key in "${ACCOUNTS[@]}"; do
    want=${BOOK[$key]}
    if [ -n "${DELETED[$key]:-}" ]; then
        table+=$'\n'$(printf '%-22s %9s  deleted with its balance: no card, no statement' "${key/|/ }" "$(shown "$want")")
        [ -z "${NAMES[$key]:-}" ] || fail "$key is still in NAMES.DAT"
        [ -z "${AGED[$key]:-}" ] || fail "$key is still aged"
        continue
    fi
    table+=$'\n'$(printf '%-22s %9s %9s %9s %9s %6s %9s %9s' "${key/|/ }" "$(shown "$want")" \
        "${CARD[$key]:-}" "${NAMES[$key]:-}" "${STATEMENT[$key]:-}" ok "${AGED[$key]:-}" "${BOOKED[$key]:-}")
    expect_eq "$(as_cents "${CARD[$key]:-}")" "$want" "$key: the card"
    expect_eq "$(as_cents "${NAMES[$key]:-}")" "$want" "$key: NAMES.DAT"
    expect_eq "$(as_cents "${BOOKED[$key]:-0}")" "$want" "$key: hledger"
    if ((want > 0)); then
        expect_eq "$(as_cents "${STATEMENT[$key]:-}")" "$want" "$key: the last statement"
        expect_eq "$(as_cents "${AGED[$key]:-}")" "$want" "$key: the aging report"
    else
        expect_eq "${STATEMENT[$key]:-}${AGED[$key]:-}" "" "$key: billed though it owes nothing"
    fi
done
echo "$table"
[ -z "${PX_YEAR_TABLE:-}" ] || echo "$table" >"$PX_YEAR_TABLE"
[ -z "${PX_YEAR_KEEP:-}" ] || cp "$E2E_ROOT"/*.csv "$E2E_ROOT"/*.txt "$E2E_ROOT/books.journal" "$E2E_DIR"/*.DAT "$PX_YEAR_KEEP/"
echo "PASS: a year of sixteen customers, every source agreeing with the book"
