#!/usr/bin/env bash
# `cmake --install` into a fresh folder: the programs in bin, the manual page
# and the README where Debian keeps them, the PDF queue's backend and PPD
# where CUPS looks for them; the installed PETALYX works there.
set -u
here=$(dirname "$0")
source "$here/../e2e/lib.sh"
source "$here/installed.sh"
build=${1:-}
[ -f "$build/CMakeCache.txt" ] || fail "usage: $0 BUILD_FOLDER"
e2e_setup "$build/bin"

prefix="$E2E_ROOT/prefix"
cmake --install "$build" --prefix "$prefix" >"$E2E_ROOT/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$E2E_ROOT/install.log")"

[ -x "$prefix/bin/petalyx" ] || fail "no bin/petalyx"
for file in "$prefix"/bin/*; do
    name=$(basename "$file")
    [ -x "$file" ] && [ -x "$build/bin/$name" ] || fail "bin/$name is not one of the programs"
done
page="$prefix/share/man/man1/petalyx.1.gz"
gzip -t "$page" 2>/dev/null || fail "no compressed manual page at share/man/man1"
expect_eq "$(gzip -dc "$page" | head -c 12)" ".TH PETALYX " "head of the manual page"
cmp -s "$prefix/share/doc/petalyx/README.md" "$here/../../README.md" ||
    fail "share/doc/petalyx/README.md is not the README"

[ -x "$prefix/lib/cups/backend/petalyx-pdf" ] || fail "no lib/cups/backend/petalyx-pdf"
expect_eq "$("$prefix/lib/cups/backend/petalyx-pdf")" 'direct petalyx-pdf "Unknown" "PDF files in a folder (PETALYX)"' \
    "the device the backend offers"
cmp -s "$prefix/share/ppd/petalyx/petalyx-pdf.ppd" "$here/../../packaging/petalyx-pdf.ppd" ||
    fail "share/ppd/petalyx/petalyx-pdf.ppd is not the PDF queue's PPD"

installed_first_run "$prefix/bin"
echo "PASS: installed into a folder"
