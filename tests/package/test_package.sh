#!/usr/bin/env bash
# The Debian package: built with CPack from the build folder, with every
# library the programs load declared; installed with dpkg, its PETALYX works
# in a fresh data folder; then it is removed again. Needs root and dpkg, and
# leaves alone a machine that has a petalyx package installed already.
set -u
here=$(dirname "$0")
source "$here/../e2e/lib.sh"
source "$here/installed.sh"
build=${1:-}
[ -f "$build/CPackConfig.cmake" ] || fail "usage: $0 BUILD_FOLDER"
e2e_setup "$build/bin"

[ "$(id -u)" = 0 ] || fail "the package test needs root: it installs the package with dpkg"
for tool in dpkg dpkg-deb dpkg-query cpack readelf ldd; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
if dpkg-query -W -f='${db:Status-Status}' petalyx 2>/dev/null | grep -qv '^not-installed$'; then
    fail "a petalyx package is on this machine already; remove it first (dpkg -P petalyx)"
fi

cpack --config "$build/CPackConfig.cmake" -B "$E2E_ROOT/package" >"$E2E_ROOT/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$E2E_ROOT/cpack.log")"
debs=("$E2E_ROOT"/package/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}

expect_eq "$(dpkg-deb -f "$deb" Package)" petalyx "package name"
expect_eq "$(dpkg-deb -f "$deb" Architecture)" "$(dpkg --print-architecture)" "architecture"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/petalyx ./usr/share/man/man1/petalyx.1.gz ./usr/share/doc/petalyx/README.md \
    ./usr/lib/cups/backend/petalyx-pdf ./usr/share/ppd/petalyx/petalyx-pdf.ppd; do
    grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done
# The scheduler runs a backend that others may execute as its unprivileged user.
expect_eq "$(dpkg-deb -c "$deb" | awk '$6 == "./usr/lib/cups/backend/petalyx-pdf" {print $1, $2}')" \
    "-rwxr-xr-x root/root" "mode and owner of the backend"

removed=0
package_cleanup() {
    [ "$removed" = 0 ] && dpkg -P petalyx >/dev/null 2>&1
    e2e_cleanup
}
trap package_cleanup EXIT
dpkg -i "$deb" >"$E2E_ROOT/dpkg.log" 2>&1 || fail "dpkg -i failed: $(cat "$E2E_ROOT/dpkg.log")"
installed_files=$(dpkg -L petalyx | grep -v '^/\.$')

expect_eq "$(/usr/bin/petalyx --version | head -n 1)" "petalyx $(dpkg-deb -f "$deb" Version)" "installed version"

# Debian's checks of a package: no error and no warning.
command -v lintian >/dev/null || fail "lintian is not installed"
lintian --allow-root --fail-on error,warning "$deb" >"$E2E_ROOT/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$E2E_ROOT/lintian.log")"
# A manual page for each of the five programs.
for program in petalyx tallix annuvo verifax zerobal; do
    man -w "$program" >/dev/null 2>&1 || fail "no manual page for $program"
done

# Every library the program and the backend load comes from a package it depends on.
depends=" $(dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g; s/,/ /g') "
for program in /usr/bin/petalyx /usr/lib/cups/backend/petalyx-pdf; do
    for library in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        path=$(ldd "$program" | awk -v l="$library" '$1 == l {print $3}')
        [ -n "$path" ] || fail "ldd does not find $library"
        real="$(dirname "$path")/$(basename "$(readlink -f "$path")")"
        owner=""
        for candidate in "$path" "$real" "${real#/usr}" "/usr${real#/usr}"; do
            owner=$(dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1) && [ -n "$owner" ] && break
        done
        [ -n "$owner" ] || fail "no package owns $library ($path)"
        [[ "$depends" == *" $owner "* ]] || fail "$library comes from $owner, which the package does not depend on"
    done
done

installed_first_run /usr/bin

dpkg -r petalyx >"$E2E_ROOT/dpkg.log" 2>&1 || fail "dpkg -r failed: $(cat "$E2E_ROOT/dpkg.log")"
removed=1
dpkg -P petalyx >/dev/null 2>&1
[ -e /usr/bin/petalyx ] && fail "/usr/bin/petalyx is still there after removal"
# Purged, nothing of the package is left (folders shared with other packages aside).
while IFS= read -r path; do
    [ -d "$path" ] && [ ! -L "$path" ] && continue
    [ -e "$path" ] || [ -L "$path" ] && fail "$path is still there after purging"
done <<<"$installed_files"
[ -e /usr/share/doc/petalyx ] && fail "/usr/share/doc/petalyx is still there after purging"
dpkg-query -W petalyx >/dev/null 2>&1 && fail "dpkg still knows the package after purging"
echo "PASS: Debian package built, installed, run and removed"
