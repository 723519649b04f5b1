#!/usr/bin/env bash
# The four layers of the shared library point one way: text <- store <-
# screen <- platform. A header of a layer compiles with the include roots of
# that layer and the ones below it; an include of a layer above does not.
# Arguments: the C++ compiler and the build tree's include_roots folder.
set -u
compiler=$1
roots=$2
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
    for header in "$roots/common_${order[i]}/${order[i]}"/*.h; do
        name="${order[i]}/$(basename "$header")"
        case "$name" in platform/terminal.h) continue ;; esac
        if ! printf '#include "%s"\n' "$name" | "$compiler" "${flags[@]}" - 2>"$scratch/errors"; then
            echo "FAIL: $name does not compile on the roots of ${order[i]} and below:"
            head -3 "$scratch/errors"
            failures=$((failures + 1))
        fi
    done
done
[ "$failures" -eq 0 ] && echo "the four layers point one way"
exit $((failures > 0))
