# The shop's book for the tests that live a shop's months at two terminals
# (test_year_sixteen_customers.sh, test_trial_shop_year.sh): every amount
# worked out here in cents from what the clerks typed, the second terminal,
# a clerk's work at either terminal, the first terminal's jobs, and the
# comparison of every source (card, NAMES.DAT, statement, PDF statement,
# --check, the aging line, hledger's receivable) with the book.
# Sourced after e2e_setup. SHOP_A_TERMINAL="TERM ROWS" starts the first
# terminal so (default: lib.sh's); SHOP_KEEP=FOLDER keeps what each
# reconciliation read.
command -v hledger >/dev/null || fail "hledger is not installed (tools/install-deps test)"
command -v pdftotext >/dev/null || fail "pdftotext is not installed (tools/install-deps test)"
command -v faketime >/dev/null || fail "faketime is not installed (tools/install-deps test)"

# ---- the book: every amount in cents, worked out here, not by the program ----
declare -A BOOK=()
declare -a ACCOUNTS=() # "LAST|FIRST" in the order they were opened
cents() { # "76.55" -> 7655, "100" -> 10000, "2.005" -> 201 (half up)
    local t=$1 whole frac
    whole=${t%%.*}
    if [[ $t == *.* ]]; then frac=${t#*.}000; frac=${frac:0:3}; else frac=000; fi
    echo $((10#${whole:-0} * 100 + (10#$frac + 5) / 10))
}
shown() { # 7655 -> 76.55, -2294 -> -22.94
    local c=$1 sign=""
    ((c < 0)) && sign="-" && c=$((-c))
    printf '%s%d.%02d' "$sign" $((c / 100)) $((c % 100))
}
# The charge of an order: goods, 5 % tax on them to the cent (half up), delivery.
mills() { # "3.335" -> 3335
    local t=$1 whole frac
    whole=${t%%.*}
    if [[ $t == *.* ]]; then frac=${t#*.}000; frac=${frac:0:3}; else frac=000; fi
    echo $((10#${whole:-0} * 1000 + 10#$frac))
}
# The goods of an order: price times quantity, to the cent (half up).
goods_of() { echo $((($1 * $(mills "$2") + 5) / 10)); }
charge_of() { # QTY PRICE DELIVERY [FTD]
    local goods
    goods=$(goods_of "$1" "$2")
    if [ "${4:-n}" = y ]; then
        echo $((goods - (goods * 20 + 50) / 100))
    else
        echo $((goods + (goods * 5 + 50) / 100 + $(cents "$3")))
    fi
}
tax_of() { # QTY PRICE [FTD]
    [ "${3:-n}" = y ] && echo 0 && return
    echo $((($(goods_of "$1" "$2") * 5 + 50) / 100))
}
# Only the 26 letters arrive in capitals (as the PC's Caps Lock): ü stays ü.
key_of() { echo "$(tr a-z A-Z <<<"$1")|$(tr a-z A-Z <<<"$2")"; }
# The month's sums for TALLIX's sheet: charged, its taxes, paid in.
MONTH_SALES=0 MONTH_TAXES=0 MONTH_PAID=0
month_sums() { # CHARGED TAXES PAID
    MONTH_SALES=$((MONTH_SALES + $1)) MONTH_TAXES=$((MONTH_TAXES + $2)) MONTH_PAID=$((MONTH_PAID + $3))
}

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
    month_sums "$(charge_of "$4" "$6" "$7")" "$(tax_of "$4" "$6")" "$(cents "$8")"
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
    month_sums 0 0 "$(cents "$3")"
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
    month_sums "$(charge_of "$3" "$5" "$7" "$8")" "$(tax_of "$3" "$5" "$8")" "$(cents "$6")"
}

# ---- the first terminal's jobs ----
start_a() { # DATE
    MONTH_SALES=0 MONTH_TAXES=0 MONTH_PAID=0
    E2E_WRAP="faketime '$1'" start petalyx ${SHOP_A_TERMINAL:-}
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
    [ -z "${SHOP_KEEP:-}" ] || cp "$E2E_ROOT/$1" "$SHOP_KEEP/"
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
# statement_sums FILE: for each statement "NAME<TAB>lines charged<TAB>lines
# paid<TAB>purchases+taxes+delivery<TAB>payments<TAB>balance", in cents, then
# "RUN<TAB>balances due<TAB>paid in<TAB>taxes" from the run's totals page and
# "SUM<TAB>..." the same added up from the statements.
statement_sums() {
    tr -d '\r,' <"$E2E_ROOT/$1" | awk -F'\t' '
        function c(text) { match(text, /-?[0-9]+\.[0-9][0-9]/); return int(substr(text, RSTART, RLENGTH) * 100 + (substr(text, RSTART, 1) == "-" ? -0.5 : 0.5)) }
        /\*\*\* STATEMENT OF ACCOUNT \*\*\*/ { want = 1; charged = paid = made = payments = 0; next }
        want && /^       [A-Z]/ && !/STATEMENT OF:/ { name = substr($0, 8); want = 0 }
        /^QTY .* AMOUNT / { charged += c(substr($0, 56)) }
        /^PMT .* PAYMNT / { paid += c(substr($0, 56)) }
        /^TOTAL (PURCHASES|TAXES|DELIVERY CHARGES) / { made += c($0) }
        /^TOTAL TAXES / { taxes += c($0) }
        /^TOTAL PAYMENTS ON ACCT / { payments = c($0); paid_in += payments }
        /BALANCE \*\* DUE \*\* TO DATE IS/ {
            balance = c($0); due += balance
            print name "\t" charged "\t" paid "\t" made "\t" payments "\t" balance
        }
        /^ +TOTAL BALANCES DUE / { run_due = c($0) }
        /^ +TOTAL PAID IN / { run_paid = c($0) }
        /^ +TOTAL TAXES COLLECTED / { run_taxes = c($0) }
        END {
            print "RUN\t" run_due "\t" run_paid "\t" run_taxes
            print "SUM\t" due "\t" paid_in "\t" taxes
        }'
}
# check_statements FILE: one statement for each account the book says owes,
# with the book's balance, and none for the others; each statement adds up
# (its lines, its totals, its balance), and the run's totals page adds up the
# statements, its balances due those the book says are owed.
check_statements() {
    local file=$1 key want got="" name charged paid made payments balance run="" sum="" owed=0
    while IFS=$'\t' read -r name charged paid made payments balance; do
        case $name in
        RUN) run="$charged $paid $made" ;;
        SUM) sum="$charged $paid $made" ;;
        *)
            expect_eq "$charged" "$made" "$file: $(echo $name)'s order lines against purchases, taxes and delivery"
            ((paid <= payments)) || fail "$file: $(echo $name)'s payment lines are more than its payments"
            expect_eq "$((made - payments))" "$balance" "$file: $(echo $name)'s totals against its balance"
            ;;
        esac
    done < <(statement_sums "$file")
    expect_eq "$run" "$sum" "$file: the run totals against the statements"
    for key in "${ACCOUNTS[@]}"; do
        [ -z "${DELETED[$key]:-}" ] && ((BOOK[$key] > 0)) && owed=$((owed + BOOK[$key]))
    done
    expect_eq "${run%% *}" "$owed" "$file: TOTAL BALANCES DUE against the book"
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

# ---- every source, account by account ----
as_cents() { # a stored or shown amount ("  12.5", "-53.78") in cents, "" for none
    local t=${1// /} sign=1
    t=${t//,/}
    [ -n "$t" ] || return 0
    [[ $t == -* ]] && sign=-1 && t=${t#-}
    echo $((sign * $(cents "$t")))
}
# pdf_balances FOLDER: "FIRST LAST<TAB>balance<TAB>its aging added up<TAB>the
# four ages" in cents for each statement file `--statements-pdf` wrote.
pdf_balances() {
    local file
    for file in "$1"/*.pdf; do
        case ${file##*/} in RUN_TOTALS_*) continue ;; esac
        pdftotext -layout "$file" - | tr -d ',' | awk '
            function c(text) { return int(text * 100 + (text < 0 ? -0.5 : 0.5)) }
            /STATEMENT OF:/ { want = 1; next }
            want && NF { name = $1 " " $2; want = 0 }
            /BALANCE \*\* DUE \*\* TO DATE IS/ { match($0, /-?[0-9]+\.[0-9][0-9]/); balance = c(substr($0, RSTART, RLENGTH)) }
            aging { aged = c($1) + c($2) + c($3) + c($4); ages = c($1) " " c($2) " " c($3) " " c($4); aging = 0 }
            /AGE OF BALANCE DUE/ { aging = 1 }
            END { print name "\t" balance "\t" aged "\t" ages }'
    done
}
# pad TEXT WIDTH: TEXT filled with blanks to WIDTH characters (printf counts bytes).
pad() {
    local t=$1
    while ((${#t} < $2)); do t+=" "; done
    printf '%s' "$t"
}
# reconcile LABEL STATEMENTS DATE: with the first terminal at its menu, every
# account's card, its NAMES.DAT balance, its statement in the printout
# STATEMENTS, `--check`, the aging report and hledger reading the export,
# each against the book. The table is left in TABLE.
reconcile() {
    local label=$1 printout=$2 date=$3 key want rec last first name amount off size
    local -A card=() names=() statement=() aged=() booked=() pdf=() pdf_ages=() ages=()
    for key in "${ACCOUNTS[@]}"; do
        [ -n "${DELETED[$key]:-}" ] && continue
        at a open_card "${key%|*}" "${key#*|}"
        expect_eq "$(text_at 3 27 36)" "$(pad "${key%|*}" 18)$(pad "${key#*|}" 18)" "$label: the card opened for $key"
        card[$key]=$(text_at 22 35 40 | grep -oE -- '-?[0-9]+\.[0-9]{2}')
        send Enter
        main_menu
    done
    size=$(stat -c %s "$E2E_DIR/NAMES.DAT")
    for ((off = 0; off < size; off += 129)); do
        rec=$(dd if="$E2E_DIR/NAMES.DAT" bs=1 skip=$off count=129 2>/dev/null | iconv -f CP437 -t UTF-8)
        last=$(sed 's/ *$//' <<<"${rec:0:18}")
        first=$(sed 's/ *$//' <<<"${rec:18:18}")
        names["$last|$first"]=$(tr -d ' ' <<<"${rec:119:10}")
    done
    while IFS=$'\t' read -r name amount; do
        for key in "${ACCOUNTS[@]}"; do
            [ "$(echo $name)" = "${key#*|} ${key%|*}" ] && statement[$key]=$amount
        done
    done < <(statement_balances "$printout")

    local check check_status aging receivables mailed
    faketime "$date" "$E2E_BIN/petalyx" --statements-pdf "$E2E_ROOT/pdf-$label" --data "$E2E_DIR" \
        >/dev/null || fail "$label: --statements-pdf failed"
    local split
    while IFS=$'\t' read -r name amount mailed split; do
        expect_eq "$mailed" "$amount" "$label: the aging on $name's PDF statement"
        for key in "${ACCOUNTS[@]}"; do
            [ "$name" = "${key#*|} ${key%|*}" ] && pdf[$key]=$(shown "$amount") pdf_ages[$key]=$split
        done
    done < <(pdf_balances "$E2E_ROOT/pdf-$label")
    check=$(faketime "$date" "$E2E_BIN/petalyx" --check --data "$E2E_DIR" 2>&1)
    check_status=$?
    aging=$(faketime "$date" "$E2E_BIN/petalyx" --report aging --format csv --data "$E2E_DIR" 2>&1) ||
        fail "$label: the aging report failed: $aging"
    faketime "$date" "$E2E_BIN/petalyx" --export ledger --data "$E2E_DIR" \
        --output "$E2E_ROOT/$label.journal" || fail "$label: the export failed"
    receivables=$(hledger -f "$E2E_ROOT/$label.journal" balance --flat --no-total 'Assets:Receivable') ||
        fail "$label: hledger cannot read the export"
    [ -z "${SHOP_KEEP:-}" ] || { echo "$check" >"$SHOP_KEEP/$label-check.txt"
        echo "$aging" >"$SHOP_KEEP/$label-aging.csv"; cp "$E2E_ROOT/$label.journal" "$SHOP_KEEP/"; }
    expect_eq "$check_status" 0 "$label: petalyx --check status ($check)"
    local current d31 d61 d91
    while IFS=, read -r _ last first current d31 d61 d91 amount; do
        aged["$last|$first"]=$amount
        ages["$last|$first"]="$(as_cents "$current") $(as_cents "$d31") $(as_cents "$d61") $(as_cents "$d91")"
    done < <(tail -n +2 <<<"$aging" | tr -d '\r')
    while read -r amount name; do
        name=${name#Assets:Receivable:}
        for key in "${ACCOUNTS[@]}"; do
            # A deleted account brought forward by ANNUVO carries its marked names.
            [ "$name" = "${key%|*} ${key#*|}" ] || [ "$name" = "${key%|*} *${key#*|}" ] &&
                booked[$key]=${amount#\$}
        done
    done <<<"$receivables"

    # An empty place: no statement or aging line (nothing owed), or, for
    # a deleted account, no card and no record.
    TABLE=$(printf '%-16s %8s %8s %9s %9s %8s %5s %8s %8s' ACCOUNT BOOK CARD NAMES.DAT STATEMENT PDF CHECK AGING HLEDGER)
    for key in "${ACCOUNTS[@]}"; do
        want=${BOOK[$key]}
        local said=ok
        grep -qF "${key%|*}" <<<"$check" && grep -qF "${key#*|}" <<<"$check" && said=note
        TABLE+=$'\n'$(printf '%-16s %8s %8s %9s %9s %8s %5s %8s %8s' "${key/|/ }" "$(shown "$want")" \
            "${card[$key]:-}" "${names[$key]:-}" "${statement[$key]:-}" "${pdf[$key]:-}" "$said" "${aged[$key]:-}" \
            "${booked[$key]:-}")
        if [ -n "${DELETED[$key]:-}" ]; then
            # Deleted with its balance: billed no more, its debt still in the
            # books until ANNUVO leaves out the transactions of an account the
            # run removed.
            expect_eq "${statement[$key]:-}${aged[$key]:-}${pdf[$key]:-}" "" "$label: $key billed after its deletion"
            [ -z "${booked[$key]:-}" ] || expect_eq "$(as_cents "${booked[$key]}")" "$want" "$label: $key in hledger"
            expect_eq "${names[$key]:-}" "" "$label: $key still in NAMES.DAT"
            continue
        fi
        [ "$said" = ok ] || fail "$label: --check names $key: $check"
        expect_eq "$(as_cents "${card[$key]:-}")" "$want" "$label: $key's card"
        expect_eq "$(as_cents "${names[$key]:-}")" "$want" "$label: $key in NAMES.DAT"
        expect_eq "$(as_cents "${booked[$key]:-0}")" "$want" "$label: $key in hledger"
        if ((want > 0)); then
            expect_eq "$(as_cents "${statement[$key]:-}")" "$want" "$label: $key's statement"
            expect_eq "$(as_cents "${aged[$key]:-}")" "$want" "$label: $key in the aging report"
            expect_eq "$(as_cents "${pdf[$key]:-}")" "$want" "$label: $key's PDF statement"
            expect_eq "${pdf_ages[$key]:-}" "${ages[$key]:-}" "$label: $key's ages on the PDF statement and in the report"
        else
            expect_eq "${statement[$key]:-}${aged[$key]:-}${pdf[$key]:-}" "" "$label: $key billed though owing nothing"
        fi
    done
    echo "== $label"
    echo "$TABLE"
    echo "$check"
}
