#!/usr/bin/env bash
# The four layers of the shared library point one way: text <- store <-
# screen <- platform. A header of a layer compiles with the include roots of
# that layer and the ones below it; an include of a layer above does not.
# Each layer's tests (tests/common/<layer>/) compile the same way, on the
# roots of their layer and below and the test support; and the store's
# inside (store/internal/) is included by the store and its tests alone.
# Arguments: the C++ compiler, the build tree's include_roots folder, the
# source folder and GoogleTest's include folders (":" between them).
set -u
compiler=$1
roots=$2
source=$3
gtest_dirs=${4:-}
order=(text store screen platform)
# One header of each layer that includes only its own layer and the ones below.
declare -A probe=([text]=numbers.h [store]=records.h [screen]=screen_kit.h [platform]=platform.h)
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for ((i = 0; i < ${#order[@]}; i++)); do
    flags=(-std=c++20 -fsyntax-only -x c++)
    for ((k = 0; k <= i; k++)); do flags+=(-I "$roots/common_${order[k]}"); done
    for ((j = 0; j < ${#order[@]}; j++)); do
        header="${order[j]}/${probe[${order[j]}]}"
        if printf '#include "%s"\n' "$header" | "$compiler" "${flags[@]}" - 2>/dev/null; then
            compiled=yes
        else
            compiled=no
        fi
        expected=no
        ((j <= i)) && expected=yes
        if [ "$compiled" != "$expected" ]; then
            echo "FAIL: ${order[i]} including $header compiled=$compiled, expected $expected"
            failures=$((failures + 1))
        fi
    done
done
# And every header of a layer stands on its own roots alone.
for ((i = 0; i < ${#order[@]}; i++)); do
    flags=(-std=c++20 -fsyntax-only -x c++)
    for ((k = 0; k <= i; k++)); do flags+=(-I "$roots/common_${order[k]}"); done
    for header in "$roots/common_${order[i]}/${order[i]}"/*.h \
        "$roots/common_${order[i]}/${order[i]}"/internal/*.h; do
        [ -e "$header" ] || continue
        name="${header#"$roots/common_${order[i]}/"}"
        case "$name" in platform/terminal.h) continue ;; esac
        if ! printf '#include "%s"\n' "$name" | "$compiler" "${flags[@]}" - 2>"$scratch/errors"; then
            echo "FAIL: $name does not compile on the roots of ${order[i]} and below:"
            head -3 "$scratch/errors"
            failures=$((failures + 1))
        fi
    done
done

# The tests of a layer: the flags of that layer's roots, the test support
# and GoogleTest.
test_flags() {
    local i=$1 k
    flags=(-std=c++20 -fsyntax-only -x c++ -I "$source/tests" -DPETALYX_FIXTURES='"fixtures"')
    for ((k = 0; k <= i; k++)); do flags+=(-I "$roots/common_${order[k]}"); done
    local dir
    local IFS=:
    for dir in $gtest_dirs; do [ -n "$dir" ] && flags+=(-I "$dir"); done
}
# Four at a time: each file's errors in a file of its own.
n=0
for ((i = 0; i < ${#order[@]}; i++)); do
    test_flags "$i"
    for test in "$source/tests/common/${order[i]}"/test_*.cpp; do
        [ -e "$test" ] || continue
        n=$((n + 1))
        { "$compiler" "${flags[@]}" "$test" 2>"$scratch/errors.$n" || echo "${order[i]} $test" >"$scratch/failed.$n"; } &
        ((n % 4 == 0)) && wait
    done
done
wait
for failed in "$scratch"/failed.*; do
    [ -e "$failed" ] || continue
    read -r layer test <"$failed"
    echo "FAIL: ${test#"$source/"} does not compile on the roots of $layer and below:"
    head -3 "$scratch/errors.${failed##*.}"
    failures=$((failures + 1))
done
# A test that reaches a layer above its own, directly or through the test
# support of that layer, does not compile on its layer's roots.
declare -A reach=([text]="store/records.h screen/console.h"
                  [store]="screen/console.h support/fake_screen.h"
                  [screen]="platform/platform.h support/fake_platform.h")
for ((i = 0; i < ${#order[@]} - 1; i++)); do
    test_flags "$i"
    for header in ${reach[${order[i]}]}; do
        if printf '#include <gtest/gtest.h>\n#include "%s"\n' "$header" |
            "$compiler" "${flags[@]}" - 2>/dev/null; then
            echo "FAIL: a test of ${order[i]} including $header compiled"
            failures=$((failures + 1))
        fi
    done
done

# The files of `tree` that include a header of store/internal/ but are
# neither the store's sources and headers nor its tests (tests/common/store/,
# and the fuzz target of the store's records and journal).
internal_includers() {
    local tree=$1
    grep -rlE --include='*.cpp' --include='*.h' --exclude-dir='build*' --exclude-dir=.git \
        '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]store/internal/' "$tree" |
        while read -r file; do
            case "${file#"$tree/"}" in
                common/store/*.cpp | common/store/internal/*.h) ;;
                tests/common/store/* | tests/fuzz/fuzz_records.cpp) ;;
                *) echo "${file#"$tree/"}" ;;
            esac
        done
}
outside=$(internal_includers "$source")
if [ -n "$outside" ]; then
    echo "FAIL: the store's internal headers are included outside the store:"
    echo "$outside"
    failures=$((failures + 1))
fi
# The check finds one: a screen source and a program's source planted in a
# copy of the tree's shape.
mkdir -p "$scratch/tree/common/screen" "$scratch/tree/petalyx" "$scratch/tree/common/store"
printf '#include "store/internal/journal.h"\n' >"$scratch/tree/common/screen/planted.cpp"
printf '  #  include <store/internal/files.h>\n' >"$scratch/tree/petalyx/planted.h"
printf '#include "store/internal/files.h"\n' >"$scratch/tree/common/store/kept.cpp"
planted=$(internal_includers "$scratch/tree" | sort | tr '\n' ' ')
if [ "$planted" != "common/screen/planted.cpp petalyx/planted.h " ]; then
    echo "FAIL: the check of the internal headers found: $planted"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "the four layers point one way, in the code and in its tests"
exit $((failures > 0))
