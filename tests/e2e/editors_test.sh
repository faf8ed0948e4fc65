#!/usr/bin/env bash
# The ENGINE and MASTER editors in the program `main`, on a detached tmux terminal of 67 x 240
# with TERM=linux, in a fresh data directory: keys are sent as exact bytes, the screen, the
# program's output (for the bells) and the element files are read back.
#   Shift+F2: MAKE PROGRAM / Demo / plant writes "plant.txt", the prompt and the child totals
#   stand where the layout puts them; three MAKE SYSTEM, LIST, REMOVE 2 lists two children
#   numbered 1 and 2; LOAD of a malformed file rings and changes nothing; LOAD nofile names the
#   next save; a form left open is dropped by a switch away and back.
#   A DESCRIPTION of 45 characters typed in the form prints cut to W6 with its attribute in
#   W7; attribute names "k=v" and "my size" ring and are not kept; LOAD of another file into
#   the tree reads its element and the next save leaves that file as it was.
#   Shift+F1: MAKE PROGRAM named "qod-account" beside "qod-account.txt" rings and leaves the
#   file byte for byte; MASTER loads the tree and PRINTs its current element.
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
printf 'SYSTEM\n 1\n2024-05-02 08:30:00\nOther\n 0\nother text\n 0\n' > "$work/other.txt"
cp "$work/other.txt" "$work/other.orig"
printf 'alice:0123456789abcdef\n' > "$work/qod-account.txt"
cp "$work/qod-account.txt" "$work/qod-account.orig"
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

# A 45-character text typed in the form prints cut to W6 (57 columns inside), the attributes
# drawn after it in W7.
desc=abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHI
line "MAKE DESCRIPTION"
line "d"
line "$desc"
wait_until "the description saved" file_has nofile.txt "$desc"
line "SWITCH 5"
wait_until "d current" prompt_is "d# "
line "ATTRIBUTE"
line "size"
line "12"
wait_until "the attribute saved" file_has nofile.txt "size= 12"
before=$(bells)
line "PRINT 0"
wait_rows "9~^.{60}\|Description : ${desc:0:43}\|" "13~^.{60}\|size= 12 " "3~^.{60}\| Class : DESCRIPTION"
bells_are "$before" || fail "PRINT of the description rang"

# Attribute names that would read back otherwise are refused at the form.
line "ATTRIBUTE"
line "k=v"
wait_until "k=v refused" bells_are $((before + 1))
keys 01  # Ctrl-A: the name field again, empty
line "my size"
wait_until "my size refused" bells_are $((before + 2))
keys 01
line "ok"
line "1"
wait_until "the plain name saved" file_has nofile.txt "ok= 1"
grep -qE '^(k=v|my size)' "$work/nofile.txt" && fail "a refused name was saved"
line "PARENT"
wait_until "the root current" prompt_is "Demo# "

# LOAD into the tree reads the other file's element; the editor keeps saving to its own file.
line "LOAD other"
wait_until "the loaded element in the document" screen_has 'other text'
line "MAKE AXIOM"
line "a3"
line "third"
wait_until "the save after LOAD" file_has nofile.txt "third"
file_has nofile.txt "Other" || fail "the loaded element was not saved with the tree"
cmp -s "$work/other.txt" "$work/other.orig" || fail "other.txt was written over: $(cat "$work/other.txt")"

# MASTER: a PROGRAM may not take the name of an existing file.
keys 1b 5b 32 35 7e  # Shift+F1: MASTER
wait_until "the MASTER screen" prompt_is "# "
before=$(bells)
line "MAKE PROGRAM"
line "Acc"
line "qod-account"
wait_until "the refused PROGRAM" bells_are $((before + 1))
cmp -s "$work/qod-account.txt" "$work/qod-account.orig" || fail "qod-account.txt changed"
prompt_is "# " || fail "a tree was made: $(row 25)"

# MASTER: its own tree, loaded from the file, and PRINT of its current element.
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
