#!/usr/bin/env bash
# The recipe for a sixth program (docs/layout.md, "Adding a sixth program")
# tried on a scratch program NOVAX. Beside a copy of the project in a
# temporary folder (its folders linked, its CMakeLists.txt copied) the test
# writes novax/ as the recipe's steps say and adds novax to the program
# list; a listed folder without its main.cpp stops the configure step; with
# it the program is built on the shared library alone, answers --version and
# --help without a terminal, and on a real terminal (tmux) counts the
# accounts of NAMES.DAT, waits for a key and chains to PETALYX by name, whose
# failure to start (no PETALYX beside it) the handler named at the chaining
# answers.
# Arguments: the source tree and the C++ compiler.
set -u
source_dir=$(cd "${1:?usage: $0 SOURCE_DIR CXX}" && pwd)
compiler=${2:?usage: $0 SOURCE_DIR CXX}
source "$source_dir/tests/e2e/lib.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/petalyx-recipe.XXXXXX") || fail "cannot make a temp folder"
project=$scratch/project
build=$scratch/build
mkdir -p "$project" "$build/bin"
e2e_setup "$build/bin"
trap 'e2e_cleanup; rm -rf "$scratch"' EXIT

# The project as it is, but for the list of programs this test changes.
for entry in "$source_dir"/*; do
    name=$(basename "$entry")
    case "$name" in CMakeLists.txt | build | build-*) continue ;; esac
    ln -s "$entry" "$project/$name"
done
cp "$source_dir/CMakeLists.txt" "$project/CMakeLists.txt"

# 1. novax/novax.h: the context and the steps.
mkdir "$project/novax"
cat >"$project/novax/novax.h" <<'EOF'
// NOVAX, a scratch program: the count of the shop's accounts, then PETALYX.
#pragma once

#include <cstdint>

#include "platform/steps.h"

namespace px {

struct Novax : ProgramContext<Novax> {
    using ProgramContext::ProgramContext;
    std::int64_t accounts = 0;
};
using Next = NextOf<Novax>;
using Step = Next::Step;
Next start_novax(Novax& ctx);

}  // namespace px
EOF

# 2. One source file per screen group: the first step installs the failure
#    handler, files by their names, records through store/records.h, the
#    chaining back named with its own handler.
cat >"$project/novax/count.cpp" <<'EOF'
#include "novax/novax.h"

#include <string>

#include "platform/chaining_failure.h"
#include "store/data_names.h"
#include "store/records.h"

namespace px {

namespace {

Next petalyx_not_started(Novax& ctx) {
    show_chaining_failure(ctx.platform, "PETALYX", ctx.last_failure);
    return Next::exit(chaining_failed_status);
}

Next stopped(Novax& ctx) {
    ctx.screen.print_at(20, 1, "NOVAX STOPPED");
    ctx.platform.wait_key();
    return Next::exit(1);
}

Next show_count(Novax& ctx) {
    ctx.screen.cls();
    ctx.screen.print_at(2, 1, "NOVAX: " + std::to_string(ctx.accounts) + " ACCOUNTS");
    ctx.screen.print_at(4, 1, "PRESS ANY KEY FOR PETALYX");
    ctx.platform.wait_key();
    return Next::chain("PETALYX").on_failure(petalyx_not_started);
}

}  // namespace

Next start_novax(Novax& ctx) {
    ctx.install_handler(stopped);
    const RecordFile names =
        RecordFile::open_existing(ctx.platform.data_file(accounts_file), AccountRecord::size);
    if (names.is_open()) names.scan([&](std::int64_t, std::string_view) { ++ctx.accounts; });
    return Next::to(show_count);
}

}  // namespace px
EOF

# 4. (before 3) novax in PX_PROGRAM_LIST: without its main.cpp the configure
#    step stops and names it.
sed -i 's/^set(PX_PROGRAM_LIST \(.*\))$/set(PX_PROGRAM_LIST \1 novax)/' "$project/CMakeLists.txt"
grep -q '^set(PX_PROGRAM_LIST .* novax)$' "$project/CMakeLists.txt" ||
    fail "the program list of CMakeLists.txt is not where the recipe says"
configure() {
    cmake -S "$project" -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=None \
        -DPETALYX_TESTS=OFF -DPETALYX_WERROR=ON >"$scratch/configure.log" 2>&1
}
if configure; then fail "configured with novax listed but novax/main.cpp missing"; fi
grep -q "The program novax is listed but novax/main.cpp is missing" "$scratch/configure.log" ||
    fail "the configure step did not name the missing main.cpp: $(tail -5 "$scratch/configure.log")"

# 3. novax/main.cpp, as the satellites have it.
cat >"$project/novax/main.cpp" <<'EOF'
// NOVAX: a scratch program started in the shop's data folder.
#include "novax/novax.h"
#include "platform/satellite_main.h"

int main(int argc, char** argv) {
    const px::ProgramInfo program{"novax", "counts the accounts of the shop"};
    return px::run_satellite<px::Novax>(argc, argv, program, "NOVAX", px::start_novax);
}
EOF
rm -rf "$build"/CMakeCache.txt "$build"/CMakeFiles
configure || fail "configure failed: $(tail -20 "$scratch/configure.log")"
cmake --build "$build" --target novax -j 3 >"$scratch/build.log" 2>&1 ||
    fail "novax did not build: $(grep -m5 -E 'error|Error' "$scratch/build.log")"
[ -x "$build/bin/novax" ] || fail "no novax in $build/bin"
[ ! -e "$build/bin/petalyx" ] || fail "PETALYX was built for NOVAX alone"

# The command line without the terminal.
version=$("$build/bin/novax" --version) || fail "novax --version failed"
case "$version" in "novax "*) ;; *) fail "novax --version said: $version" ;; esac
help=$("$build/bin/novax" --help) || fail "novax --help failed"
grep -qF "NOVAX: counts the accounts of the shop." <<<"$help" || fail "novax --help said: $help"
grep -qF "novax --data DIR" <<<"$help" || fail "novax --help has no --data: $help"

# The steps on a real terminal, in a shop of three accounts.
write_config
printf '%*s' $((3 * 129)) '' >"$E2E_DIR/NAMES.DAT"
start novax
wait_for "NOVAX: 3 ACCOUNTS"
wait_for "PRESS ANY KEY FOR PETALYX"
send Enter
wait_for "CANNOT START PETALYX"
send Enter
wait_exit
expect_eq "$E2E_STATUS" 1 "NOVAX's status when PETALYX cannot be started"
echo "the recipe for a sixth program builds and runs NOVAX"
