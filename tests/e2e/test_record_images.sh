#!/usr/bin/env bash
# The shell tests' record images follow the layout tables: for texts longer
# than every field, and for texts that fill a field only in part,
# account_record and transaction_record give the bytes of the test record
# builder, which builds from the same tables as the programs' encoder.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

long=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz
total() { "$E2E_LAYOUT" | awk -v kind="$1" '$1 == kind { n += $4 } END { print n }'; }

# A field of each kind cut to its width, and one left short.
for kind in account transaction; do
    fields=$("$E2E_LAYOUT" | awk -v kind="$kind" '$1 == kind' | wc -l)
    [ "$fields" -gt 0 ] || fail "px_layout lists no $kind field"
    cut=() short=()
    for ((i = 0; i < fields; i++)); do
        cut+=("$i$long")
        short+=("$i")
    done
    for texts in cut short; do
        declare -n given=$texts
        shell=$(${kind}_record "${given[@]}" | od -An -c)
        built=$("$E2E_LAYOUT" "$kind" "${given[@]}" | od -An -c)
        expect_eq "$shell" "$built" "$kind record of $texts texts"
        expect_eq "$(${kind}_record "${given[@]}" | wc -c)" "$(total "$kind")" "$kind record size"
    done
done
# A field left out is blank.
expect_eq "$(account_record SMITH | od -An -c)" "$("$E2E_LAYOUT" account SMITH | od -An -c)" \
    "account record of one text"
echo "record images follow the layout tables"
