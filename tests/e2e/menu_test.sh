#!/usr/bin/env bash
# Runs `main` in a detached tmux terminal of 67 x 240 (TERM=linux) in a fresh directory and
# drives the MENU agent (F10) with exact key bytes.
# Scenarios:
#   agents   the main menu's place on the screen; Down to "AGENT" and Enter hands the screen
#            to the COMPUTER agent without the console's switch line.
#   project  "Projects.lst" names Foo-1.2.3a, a full project directory whose bin/Foo records
#            its arguments and directory; the projects menu runs it with the typed arguments
#            (escape sequences typed among them type nothing) inside its directory; the
#            shut-down files stay in main's own directory.
# Usage: menu_test.sh SCENARIO path/to/main
set -u
scenario=$1
program=$(realpath "$2")
socket="pelora-menu-$$-$RANDOM"
work=$(mktemp -d)
limit=120

source "$(dirname "$0")/tmux_lib.sh"
# Columns c1..c2 of screen row r.
cells() { row "$1" | cut -c"$2"-"$3"; }
cells_are() { [[ $(cells "$1" "$2" "$3") == "$4" ]]; }
switch_lines() { said | grep -cF "Switch wake up global 1"; }


main_menu() {
  keys 1b 5b 32 31 7e  # F10
  wait_until "the main menu" cells_are 4 53 61 "Main menu"
}

quit() {
  main_menu
  keys 1b 1b  # from the MENU: back to the shell
  wait_until "the shell" screen_has '\$ *$'
  quit_from_shell
}

: > "$work/main_game.txt"
case $scenario in
  agents)
    start_main USER=menutester
    main_menu
    cells_are 8 53 65 "Projects menu" || fail "item 1: [$(cells 8 53 65)]"
    cells_are 10 53 61 "ORGANIZER" || fail "item 2: [$(cells 10 53 61)]"
    cells_are 48 53 59 "PROCESS" || fail "item 21: [$(cells 48 53 59)]"
    [[ $(cells 1 1 1) == "+" && $(cells 1 120 120) == "+" ]] || fail "frame of the left half"
    before=$(switch_lines)
    for _ in $(seq 15); do keys 1b 5b 42; done  # Down to item 16, AGENT
    wait_until "AGENT highlighted" said_holds $'\e[01;37m\e[38;53HAGENT'
    mark=$(said | wc -c)
    keys 0d
    # No screen is cleared: the agent writes its lines where the menu left the cursor.
    since() { said | tail -c +$((mark + 1)); }
    wait_until "the COMPUTER agent" eval 'since | grep -qE "Computer$"'
    wait_until "the greeting" eval 'since | grep -qxF "Greetings menutester!"'
    [[ $(switch_lines) == "$before" ]] || fail "the hand-over went through the console's switch"
    quit
    ;;
  project)
    project=$work/Foo-1.2.3a
    mkdir -p "$project/bin"
    printf '1.2.3a\n' > "$project/Versions.lst"
    printf 'Foo\nA test project\ncore\n' > "$project/Project.lst"
    printf 'Copyright (C) the tester\n' > "$project/Copyright"
    cat > "$project/bin/Foo" <<'SCRIPT'
#!/bin/sh
{ printf 'arg:%s\n' "$@"; printf 'dir:%s\n' "$(pwd)"; } > ran.txt
SCRIPT
    chmod +x "$project/bin/Foo"
    printf 'Foo-1.2.3a  3.60000000000000000E+03\n' > "$work/Projects.lst"
    start_main USER=menutester
    main_menu
    keys 0d  # item 1: the projects menu
    wait_until "the projects menu" cells_are 4 53 65 "Projects menu"
    cells_are 8 53 61 "Main menu" || fail "projects item 1: [$(cells 8 53 61)]"
    cells_are 10 53 62 "Foo-1.2.3a" || fail "projects item 2: [$(cells 10 53 62)]"
    keys 1b 5b 42  # Down
    keys 0d
    wait_until "the program line" said_has "Program name : Foo-1.2.3a/bin/Foo"
    wait_until "the arguments prompt" said_holds "Arguments :"
    # Up, F1 of either terminal kind and Home between the words type nothing.
    type_text "x"
    keys 1b 5b 41 1b 4f 50 1b 5b 5b 41 1b 5b 31 7e
    type_text " y"
    wait_until "the typed arguments echoed" screen_has 'Arguments :x y'
    keys 0d
    wait_until "the program's record" test -s "$project/ran.txt"
    expected=$(printf 'arg:x\narg:y\ndir:%s\n' "$(realpath "$project")")
    [[ $(cat "$project/ran.txt") == "$expected" ]] || fail "ran with: $(tr '\n' '|' < "$project/ran.txt")"
    wait_until "the projects menu again" cells_are 4 53 65 "Projects menu"
    keys 1b 5b 41  # Up to "Main menu": the keys are read raw again
    keys 0d
    wait_until "the main menu again" cells_are 4 53 61 "Main menu"
    quit
    for f in Projects.lst nimb-logs.txt main_game.txt; do
      [[ -f $work/$f ]] || fail "$f not written in main's directory"
      [[ -e $project/$f ]] && fail "$f written in the project's directory"
    done
    ;;
  *)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac

if ((failures > 0)); then
  echo "--- screen"; screen; echo "--- output"; said | tail -60
  exit 1
fi
echo "PASS: $scenario"
