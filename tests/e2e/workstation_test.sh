#!/usr/bin/env bash
# Runs `main` in a detached tmux terminal (TERM=linux) in a fresh directory, switches to the
# WORKSTATION agent with Shift+F5, reads the screen back, then quits and checks the halt lines.
# Scenarios:
#   data     67 x 240 with data sets: title, greeting, the work window's frame, and objects of
#            the data sets in the work window; the ordered halt lines; exit status 0.
#   no_data  67 x 240 without data sets: the same screen and halt; nothing on standard error.
#   small    main -g 40x200: the one line that says what it needs, no window; exit 0.
# Usage: workstation_test.sh SCENARIO path/to/main
set -u
scenario=$1
program=$(realpath "$2")
socket="pelora-ws-$$-$RANDOM"
work=$(mktemp -d)
limit=120

source "$(dirname "$0")/tmux_lib.sh"
lines_among() { said | grep -aoF -f <(printf "%s\n" "$@"); }

lines=67 columns=240
[[ $scenario == small ]] && lines=40 columns=200
: > "$work/main_game.txt"
if [[ $scenario == data ]]; then
  mkdir -p "$work/data/sets"
  printf 'Books\n2.5\nTapes\n4\n' > "$work/data/sets/content.txt"
  printf 'Dentist\n2024-05-02 08:30:00\n90\n' > "$work/data/sets/event.txt"
  printf 'Sweep\nCook\n' > "$work/data/sets/job.txt"
fi

open_main USER=pelora_tester
wait_until "Console ok!" said_has "Console ok!"

keys 1b 5b 33 31 7e  # Shift+F5: TERMINATOR
started=$SECONDS
if [[ $scenario == small ]]; then
  wait_until "the too-small line" eval \
    '[[ $(row 1) == "WORKSTATION needs a terminal of 42 lines and 239 columns" ]]'
  sleep 1  # the refresh and the sub-threads have had their turns: still no window
  screen | grep -q -- '+--' && fail "a window was drawn on a terminal too small"
  [[ -z $(screen | sed 1d | tr -d ' \n') ]] || fail "more than the one line on a terminal too small"
else
  # Rows judged on one whole capture: a loaded machine may show a row half drawn.
  wait_rows '1~^Workstation$' '2~^Greetings pelora_tester!$'
  wait_rows '42~^ {119}\+-{58}\+$' '23~^ {119}\+-{55}\[X\]\+$'
  # Drawn by the agent's own first turns (1 s periods), not by a later event: the bound leaves a
  # loaded machine its time.
  ((SECONDS - started <= 30)) || fail "the work window took $((SECONDS - started)) s"
  if [[ $scenario == data ]]; then
    wait_until "a data-set object in the work window" eval \
      'screen | sed -n "24,41p" | cut -c121-178 | grep -qE "^(Content : (Books|Tapes)|Job : (Sweep|Cook))"'
  fi
fi

# Back to the shell through the MENU, then the quit.
keys 1b 5b 32 31 7e  # F10: MENU (which may draw little on a small terminal)
wait_until "the MENU agent" eval '[[ $(row 1) != Workstation && $(row 1) != WORKSTATION* ]]'
keys 1b 1b
wait_until "the shell" screen_has '\$ *$'
keys 1b 1b
wait_until "the quit question" screen_has 'Realy quit \?'
keys 1b 1b
wait_until "the end of main" ended

[[ $(cat "$work/status") == 0 ]] || fail "exit status $(cat "$work/status")"
expected=("Halting Workstation... Arf" "Selector halting" "Station halting" "Work halting"
          "Astart halting" "Planning halting" "Workstation process halted")
[[ $(lines_among "${expected[@]}") == "$(printf '%s\n' "${expected[@]}")" ]] ||
  fail "halt lines: $(lines_among "${expected[@]}" | tr '\n' '|')"
[[ $(said | grep -c 'Astar task halted\.') == 1 ]] || fail "Astar task halted. not once"
after_work=$(said | sed -n '/Work halting/,$p')
grep -q 'Astar task halted\.' <<<"$after_work" || fail "Astar task halted. before Work halting"
[[ -s $work/stderr.log ]] && { fail "errors reported"; cat "$work/stderr.log"; }

if ((failures > 0)); then
  screen | sed -n '1,45p'
  exit 1
fi
echo "workstation test ($scenario) passed"
