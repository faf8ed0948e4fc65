#!/usr/bin/env bash
# The ENGINE and MASTER editors in the program `main`, on a detached tmux terminal of 67 x 240
# with TERM=linux, in a fresh data directory: keys are sent as exact bytes, the screen, the
# program's output (for the bells) and the element files are read back.
#   Shift+F2: MAKE PROGRAM / Demo / plant writes "plant.txt", the prompt and the child totals
#   stand where the layout puts them; three MAKE SYSTEM, LIST, REMOVE 2 lists two children
#   numbered 1 and 2; LOAD of a malformed file rings and changes nothing; LOAD nofile names the
#   next save; a form left open is dropped by a switch away and back.
#   Shift+F1: MASTER loads the tree and PRINTs its current element.
# Usage: editors_test.sh path/to/main
set -u
program=$(realpath "$1")
socket="pelora-editors-$$-$RANDOM"
work=$(mktemp -d)
limit=120  # a ThreadSanitizer build starts slowly

source "$(dirname "$0")/tmux_lib.sh"
bells() { tr -cd '\a' < "$work/said.log" 2>/dev/null | wc -c; }
file_is() { [[ -f $work/$1 ]] && diff -q <(printf '%s\n' "${@:2}") "$work/$1" >/dev/null; }
file_has() { [[ -f $work/$1 ]] && grep -qxF -- "$2" "$work/$1"; }
bells_are() { [[ $(bells) == "$1" ]]; }
# A typed line and its Enter, one key a call so that the editor sees every character.
line() {
  type_text "$1"
  enter
}
# Typed text after the prompt of row 25 (W3 starts at column 3).
prompt_is() { [[ $(row 25 | cut -c3-) =~ ^"$1"\ *\| ]]; }

: > "$work/main_game.txt"
printf 'SYSTEM\n 0\n2024-05-02 08:30:00\nbad\n 0\nt\n 0\n' > "$work/bad.txt"
open_main
started_or_ended() { said_has "Console ok!" || ended; }
wait_until "Console ok!" started_or_ended
if ended; then
  fail "main ended at start-up (status $(cat "$work/status"))"
  cat "$work/stderr.log"; said | tail -20
  exit 1
fi

keys 1b 5b 32 36 7e  # Shift+F2: ENGINE
wait_until "the ENGINE screen" prompt_is "# "
line "MAKE PROGRAM"
wait_until "the element form" screen_has 'Name : '
line "Demo"
line "plant"
wait_until "plant.txt" test -f "$work/plant.txt"
date_line=$(sed -n 3p "$work/plant.txt")
[[ $date_line =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] || fail "date line [$date_line]"
file_is plant.txt PROGRAM " 1" "$date_line" Demo " 0" plant " 0" || fail "plant.txt: $(cat "$work/plant.txt")"
wait_until "the prompt Demo# at row 25, column 3" prompt_is "Demo# "
kinds=(PROGRAM DESCRIPTION LICENSE MAIN LIBRARY AXIOMATIC PRECONDITION AXIOM PREDICATE CONDITION
       COMPONENT ACTION CLASS MACHINE SYSTEM)
rows=()
for i in "${!kinds[@]}"; do
  k=${kinds[$i]}
  rows+=("$((8 + i))~^..  $(printf '%-16s' "$k") : Total  =  0 $k ")
done
wait_rows "${rows[@]}"

for s in s1 s2 s3; do
  line "MAKE SYSTEM"
  line "$s"
  line "line of $s"
done
wait_until "three children saved" file_has plant.txt "line of s3"
line "LIST"
wait_rows "45~^.. 3 SYSTEM s3 "
line "REMOVE 2"
wait_rows "43~^.. 1 SYSTEM s1 " "44~^.. 2 SYSTEM s3 " "45~^.\|  +\|"
wait_rows "22~^..  $(printf '%-16s' SYSTEM) : Total  =  2 SYSTEM "

# A malformed file: the bell, the tree and the file name as they were.
before=$(bells)
line "LOAD bad"
wait_until "the bell of LOAD bad" bells_are $((before + 1))
line "MAKE AXIOM"
line "ax"
line "axiom text"
wait_until "the save into plant.txt" file_has plant.txt "axiom text"
grep -q '^ 3$' <(sed -n 5p "$work/plant.txt") || fail "root child count after LOAD bad: $(sed -n 5p "$work/plant.txt")"

# A missing file names the next save.
line "LOAD nofile"
line "MAKE AXIOM"
line "ax2"
line "second axiom"
wait_until "nofile.txt" file_has nofile.txt "second axiom"
[[ $(head -1 "$work/nofile.txt") == PROGRAM ]] || fail "nofile.txt does not start with the root"

# A form left open is dropped when the editor is suspended and woken again.
line "MAKE SYSTEM"
type_text "zz"
wait_until "the typed name" screen_has 'Name : zz'
keys 1b 5b 32 30 7e  # F9: LOG
wait_until "the LOG agent" screen_has '^\| NONE +: '
keys 1b 5b 32 36 7e  # Shift+F2: ENGINE again
wait_until "the ENGINE screen again" prompt_is "Demo# "
line "LIST"
wait_rows "43~^.. 1 SYSTEM s1 " "44~^.. 2 SYSTEM s3 " "45~^.. 3 AXIOM ax " "46~^.. 4 AXIOM ax2 "
file_has nofile.txt zz && fail "the dropped form made an element"

# MASTER: its own tree, loaded from the file, and PRINT of its current element.
keys 1b 5b 32 35 7e  # Shift+F1: MASTER
wait_until "the MASTER screen" prompt_is "# "
line "LOAD plant"
wait_until "the MASTER prompt" prompt_is "Demo# "
line "SWITCH 1"
wait_until "s1 current" prompt_is "s1# "
line "PRINT"
wait_rows "3~Class : SYSTEM" "5~Name : s1" "9~System : line of s1"

[[ -s $work/stderr.log ]] && { fail "errors reported"; cat "$work/stderr.log"; }
# Out through the MENU and the shell.
keys 1b 5b 32 31 7e  # F10: MENU
wait_until "the MENU agent" screen_has 'MENU'
keys 1b 1b
wait_until "the shell" screen_has '\$ *$'
keys 1b 1b
wait_until "the quit question" screen_has 'Realy quit \?'
keys 1b 1b
wait_until "the end of main" ended
[[ $(cat "$work/status") == 0 ]] || fail "exit status $(cat "$work/status")"

if ((failures > 0)); then
  echo "--- screen"; screen; echo "--- output"; said | tail -40
  exit 1
fi
echo "PASS: editors"
