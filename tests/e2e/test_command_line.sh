#!/usr/bin/env bash
# Every built program answers --help and --version on its standard output,
# with no terminal and leaving the data folder untouched; any other
# argument is a usage error: status 2 and a message on standard error.
set -u
source "$(dirname "$0")/lib.sh"
e2e_setup "${1:-}"

# run PROGRAM ARGS...: in the empty data folder, no terminal anywhere.
run() {
    local program=$1
    shift
    (cd "$E2E_DIR" && setsid "$E2E_BIN/$program" "$@" </dev/null >"$E2E_ROOT/out" 2>"$E2E_ROOT/err")
    status=$?
    out=$(cat "$E2E_ROOT/out")
    err=$(cat "$E2E_ROOT/err")
}

checked=0
for program in petalyx tallix annuvo verifax zerobal; do
    [ -x "$E2E_BIN/$program" ] || continue
    checked=$((checked + 1))

    run "$program" --version
    expect_eq "$status" 0 "$program --version: status"
    [[ "$(head -n 1 <<<"$out")" =~ ^$program\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$program --version printed [$out]"
    grep -q "^License MIT" <<<"$out" || fail "$program --version names no licence: [$out]"
    expect_eq "$err" "" "$program --version: standard error"

    run "$program" --help
    expect_eq "$status" 0 "$program --help: status"
    expect_eq "$(head -n 1 <<<"$out")" "Usage: $program" "$program --help: first line"
    grep -q -- "--version" <<<"$out" || fail "$program --help does not name --version"
    expect_eq "$err" "" "$program --help: standard error"

    for bad in --bogus shop "--help extra"; do
        # shellcheck disable=SC2086 # "--help extra" is two arguments
        run "$program" $bad
        expect_eq "$status" 2 "$program $bad: status"
        expect_eq "$out" "" "$program $bad: standard output"
        expect_eq "$(tail -n 1 <<<"$err")" "Try '$program --help' for more information." \
            "$program $bad: hint"
    done

    if [ -w /dev/full ]; then
        (cd "$E2E_DIR" && "$E2E_BIN/$program" --version >/dev/full 2>/dev/null </dev/null)
        expect_eq "$?" 1 "$program --version into a full disk: status"
    fi
done
((checked > 0)) || fail "no program in $E2E_BIN"
expect_eq "$(ls -A "$E2E_DIR")" "" "files left in the data folder"
echo "PASS: command line of $checked program(s)"
