# shellcheck shell=bash
# What an installed PETALYX must do, shared by the installation tests; a
# test sources this after ../e2e/lib.sh and e2e_setup.
#
#   installed_first_run /usr/bin
#
# installed_first_run BIN: starts BIN/petalyx in the fresh data folder, with
# a program of the same name in that folder and another one first on PATH;
# it must answer the first-run dialogue, start itself again from BIN (never
# one of the others), reach the main menu and quit with status 0.
installed_first_run() {
    E2E_BIN=$1
    local marker="$E2E_ROOT/wrong-program-started"
    mkdir -p "$E2E_ROOT/elsewhere"
    for decoy in "$E2E_DIR/PETALYX" "$E2E_ROOT/elsewhere/petalyx"; do
        printf '#!/bin/sh\necho "$0" >>"%s"\nexec sleep 3600\n' "$marker" >"$decoy"
        chmod +x "$decoy"
    done
    export PATH="$E2E_ROOT/elsewhere:$PATH"
    start petalyx

    new_shop_here 15
    wait_for "PETALYX VER XX CONFIGURATION PROGRAM" 15
    answer_configuration
    local end=$((SECONDS + 15))
    until screen | grep -qF "Not responsible for loss incurred by use of this program"; do
        [ -e "$marker" ] && fail "the restart ran $(cat "$marker")"
        ((SECONDS <= end)) || fail "no restart after the first-run dialogue"
        sleep 0.1
    done
    send Space
    main_menu
    expect_eq "$(text_at 2 35 10)" "PETAL SHOP" "shop name on the main menu"
    send 8
    wait_for "Do you want to Quit? (Y/N)"
    send y
    wait_exit
    expect_eq "$E2E_STATUS" 0 "exit status"
    [ -s "$E2E_DIR/CONFIG.DAT" ] || fail "no CONFIG.DAT in the data folder"
}
