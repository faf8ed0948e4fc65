#!/usr/bin/env bash
# Runs `main` in a detached tmux terminal (TERM=linux) in a fresh directory.
# Scenarios:
#   small    40 x 100: every agent by its function key shows its screen or the line that says
#            what it needs, nothing is drawn beyond the terminal, typing in an ORGANIZER that
#            does not fit creates nothing, and the quit works.
#   narrow   16 x 44: the lines of ORGANIZER and MENU, wider than the terminal, go on at their
#            blanks on the rows below, both figures of the minimum whole; then the quit.
#   launch   67 x 240: a project's program that sleeps is ended by Ctrl-C and MENU comes back
#            with `main` running; Ctrl-C at "Arguments :" cancels the launch; then the quit.
#   trace    67 x 240 and 13 x 164 (LIBRARY's minimum): PLANNING, LIBRARY or MONEYBOX, then
#            LOGS with the first one in the right half: the switch's trace line is drawn over,
#            nothing lands past the last column, nothing scrolls (the top borders stay).
# Usage: screens_test.sh SCENARIO path/to/main
set -u
scenario=$1
program=$(realpath "$2")
socket="pelora-screens-$$-$RANDOM"
work=$(mktemp -d)
limit=120

source "$(dirname "$0")/tmux_lib.sh"
bells() { tr -cd '\a' < "$work/said.log" | wc -c; }
switches() { said | grep -c "Switch wake up global 1"; }
prompts() { said | grep -c "Arguments :"; }
cells() { row "$1" | cut -c"$2"-"$3"; }
cells_are() { [[ $(cells "$1" "$2" "$3") == "$4" ]]; }
# Every cursor address written so far lies inside lines x columns.
inside() {
  local bad
  bad=$(grep -aoE $'\e\\[[0-9]*;[0-9]*H' "$work/said.log" | tr -d '\e[H' |
        awk -F';' -v l="$1" -v c="$2" '($1 != "" && $1 + 0 > l) || ($2 != "" && $2 + 0 > c)' | head -3)
  [[ -z $bad ]] || { fail "cursor beyond $1 x $2: $(tr '\n' ' ' <<<"$bad")"; return 1; }
}

# The function keys of the Linux console, by mode 1 .. 20.
fkeys=("" "1b 5b 5b 41" "1b 5b 5b 42" "1b 5b 5b 43" "1b 5b 5b 44" "1b 5b 5b 45"
       "1b 5b 31 37 7e" "1b 5b 31 38 7e" "1b 5b 31 39 7e" "1b 5b 32 30 7e" "1b 5b 32 31 7e"
       "1b 5b 32 33 7e" "1b 5b 32 34 7e" "1b 5b 32 35 7e" "1b 5b 32 36 7e" "1b 5b 32 38 7e"
       "1b 5b 32 39 7e" "1b 5b 33 31 7e" "1b 5b 33 32 7e" "1b 5b 33 33 7e" "1b 5b 33 34 7e")
names=("" ORGANIZER DIALOG PLANNING MANAGER MONEYBOX ACTIVITY STOCKS BANK LOGS MENU CONTACTS
       LIBRARY MASTER ENGINE COMPUTER WOPR WORKSTATION KESTRUNE PERSON WORLD)

: > "$work/main_game.txt"
case $scenario in
  small)
    lines=40 columns=100
    start_main USER=screentester
    # The agents whose screens need more than 40 x 100; the others draw theirs.
    too_small=" ORGANIZER DIALOG MONEYBOX ACTIVITY STOCKS BANK MENU LIBRARY MASTER ENGINE "
    too_small+="WOPR WORKSTATION PERSON "
    for m in $(seq 1 20); do
      before=$(switches)
      # shellcheck disable=SC2086
      keys ${fkeys[$m]}
      wait_until "the switch to ${names[$m]}" eval '(( $(switches) > before ))'
      if [[ $too_small == *" ${names[$m]} "* ]]; then
        wait_rows "1~^${names[$m]} needs a terminal of [0-9]+ lines and [0-9]+ columns$"
      elif screen_has "needs a terminal of [0-9]+ lines"; then
        fail "${names[$m]} did not draw its screen"
      fi
      inside 40 100 || { screen; break; }
    done
    # ORGANIZER at this size: typed commands reach no agent and create nothing.
    keys ${fkeys[1]}
    wait_rows "1~^ORGANIZER needs a terminal of"
    [[ -e $work/q-organizer.txt ]] && sum=$(cksum < "$work/q-organizer.txt") || sum=none
    rung=$(bells)
    type_text "make universe"
    enter
    wait_until "a bell for every key" eval '(( $(bells) >= rung + 14 ))'
    [[ -e $work/q-organizer.txt ]] && now=$(cksum < "$work/q-organizer.txt") || now=none
    [[ $now == "$sum" ]] || fail "q-organizer.txt changed"
    # The quit: F10, then the double escapes of the MENU (too small too) and of the shell.
    keys ${fkeys[10]}
    wait_rows "1~^MENU needs a terminal of 49 lines and 164 columns$"
    keys 1b 1b
    wait_until "the shell" screen_has '\$ *$'
    quit_from_shell
    inside 40 100
    ;;
  narrow)
    lines=16 columns=44
    start_main USER=screentester
    keys ${fkeys[1]}
    wait_rows "1~^ORGANIZER needs a terminal of 34 lines and$" "2~^232 columns$" "3~^$"
    keys ${fkeys[10]}
    wait_rows "1~^MENU needs a terminal of 49 lines and 164$" "2~^columns$" "3~^$"
    inside 16 44
    keys 1b 1b
    wait_until "the shell" screen_has '\$ *$'
    quit_from_shell
    ;;
  launch)
    project=$work/Foo-1.2.3a
    mkdir -p "$project/bin"
    printf '1.2.3a\n' > "$project/Versions.lst"
    printf 'Foo\nA test project\ncore\n' > "$project/Project.lst"
    printf 'Copyright (C) the tester\n' > "$project/Copyright"
    cat > "$project/bin/Foo" <<'SCRIPT'
#!/bin/sh
echo $$ > started.txt
sleep 60
echo done > finished.txt
SCRIPT
    chmod +x "$project/bin/Foo"
    printf 'Foo-1.2.3a  3.60000000000000000E+03\n' > "$work/Projects.lst"
    start_main USER=screentester
    keys 1b 5b 32 31 7e  # F10
    wait_until "the main menu" cells_are 4 53 61 "Main menu"
    keys 0d
    wait_until "the projects menu" cells_are 4 53 65 "Projects menu"
    keys 1b 5b 42  # Down to the project
    keys 0d
    wait_until "the arguments prompt" eval '(( $(prompts) >= 1 ))'
    type_text "x"
    keys 0d
    wait_until "the program running" test -s "$project/started.txt"
    child=$(cat "$project/started.txt")
    keys 03  # Ctrl-C: the program's, not main's
    wait_until "the program ended" eval '! kill -0 "$child" 2>/dev/null'
    wait_until "the projects menu again" eval 'screen | grep -q "Projects menu" && ! screen_has "Arguments :x"'
    ended && fail "main ended with the program"
    [[ -e $project/finished.txt ]] && fail "the program was not interrupted"
    # Ctrl-C at the prompt: no launch, the menu drawn again.
    rm -f "$project/started.txt"
    keys 0d
    wait_until "the arguments prompt again" eval '(( $(prompts) >= 2 ))'
    keys 03
    wait_until "the menu redrawn" eval 'screen | grep -q "Projects menu" && ! screen_has "Arguments :"'
    [[ -e $project/started.txt ]] && fail "the program ran after Ctrl-C at the prompt"
    ended && fail "main ended at the prompt's Ctrl-C"
    keys 1b 5b 41  # Up to "Main menu": the keys are read raw again
    keys 0d
    wait_until "the main menu again" cells_are 4 53 61 "Main menu"
    keys 1b 1b
    wait_until "the shell" screen_has '\$ *$'
    quit_from_shell
    ;;
  trace)
    no_trace() {
      screen_has 'Sw|wake up|global 1' && fail "$1: the switch trace is on the screen"
      inside "$lines" "$columns"
    }
    # Two framed windows side by side on the top row: nothing scrolled them away.
    two_tops='1~^\+-+\[X\]\+\+-+\[X\]\+ *$'
    # $1: function key of the agent to leave for LOGS; $2: the top row LOGS then shows.
    then_logs() {
      local before
      before=$(switches)
      # shellcheck disable=SC2086
      keys ${fkeys[$1]}
      wait_until "the switch to ${names[$1]}" eval '(( $(switches) > before ))'
      before=$(switches)
      # shellcheck disable=SC2086
      keys ${fkeys[9]}
      wait_until "the switch to LOGS" eval '(( $(switches) > before ))'
      wait_rows "$2"
      no_trace "${names[$1]} then LOGS at $lines x $columns"
    }
    lines=67 columns=240
    start_main USER=screentester
    for m in 3 12 5; do then_logs "$m" "$two_tops"; done
    quit_main
    inside 67 240

    lines=13 columns=164
    start_main USER=screentester
    # LOGS needs 20 lines: its line alone on the cleared screen, at the top.
    for m in 3 12 5; do then_logs "$m" '1~^LOGS needs a terminal of 20 lines and 50 columns$'; done
    # LIBRARY in the right half of its own minimum, PLANNING on the left.
    keys ${fkeys[12]}
    wait_rows '1~Library menu|\[X\]'
    before=$(switches)
    keys ${fkeys[3]}
    wait_until "the switch to PLANNING" eval '(( $(switches) > before ))'
    wait_rows "$two_tops" '13~^ *\+-+\+ *$'
    no_trace "LIBRARY then PLANNING at 13 x 164"
    keys ${fkeys[10]}
    wait_rows "1~^MENU needs a terminal of 49 lines and 164 columns$"
    keys 1b 1b
    wait_until "the shell" screen_has '\$ *$'
    quit_from_shell
    ;;
  *)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac

if ((failures > 0)); then
  echo "--- screen"; screen; report
  exit 1
fi
echo "PASS: $scenario"
