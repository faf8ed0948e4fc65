#!/usr/bin/env bash
# Runs `main` in a detached tmux terminal (TERM=linux) in a fresh directory and drives the
# ORGANIZER (F1) and PERSON (Shift+F7) agents with exact key bytes.
# Scenarios:
#   organizer  67 x 240: a fresh tree ("Obj = null", "# "); MAKE UNIVERSE and MAKE EVENT
#              rewrite q-organizer.txt; a bad date rings and is emptied, the date typed again
#              is taken; a PROFILE's "Born" typed as a bare date rings and is emptied, and with
#              its time part the next fields land in their own places; REMOVE 1 rewrites it;
#              the clock shows the UTC time on row 3 and stops after a switch; the 111th
#              character after "Home# " rings.
#   minimum    ORGANIZER's stated minimum, read from the notice it shows on 6 x 80 (34 x 232):
#              there LIST shows two events, TREE the root and its first child, in ORGANIZER
#              and in PERSON.
#   paging     41 x 240: 25 listed lines page by 10, the bell past each end.
#   numbers    67 x 240: "remove 4294967297" and "switch 99999999999" change nothing; with
#              ".q-organizer.txt.tmp" a directory the save fails: "remove 2" rings, the file
#              and the listing keep the child.
#   person     67 x 240: the balance line; TAB then Ctrl-T settles "q.balance.main_balance";
#              the 112th date character rings; the person tree survives a restart; the halt
#              line once.
# Usage: organizer_test.sh SCENARIO path/to/main
set -u
scenario=$1
program=$(realpath "$2")
socket="pelora-organizer-$$-$RANDOM"
work=$(mktemp -d)
limit=120
lines=67
[[ $scenario == paging ]] && lines=41
[[ $scenario == minimum ]] && lines=6 columns=80

source "$(dirname "$0")/tmux_lib.sh"
bells() { tr -cd '\a' < "$work/said.log" | wc -c; }
size() { wc -c < "$work/said.log"; }
file_has() { grep -qF -- "$2" "$work/$1" 2>/dev/null; }
file_lacks() { [[ -f $work/$1 ]] && ! grep -qF -- "$2" "$work/$1"; }
cells() { row "$1" | cut -c"$2"-"$3"; }
type_line() { type_text "$1"; keys 0d; }
after() { tail -c +$(($1 + 1)) "$work/said.log"; }
grown_past() { (($(size) > $1)); }
rung_after() { after "$1" | grep -qa $'\a'; }
# Waits until the output has grown past `mark` and stopped growing.
settle() {
  local last=-1 now
  wait_until "output past byte $1" grown_past "$1"
  while now=$(size); ((now != last)); do last=$now; sleep 0.2; done
}
# Waits until a bell has rung after `mark` and the output has settled, then answers how many
# rang after `mark`.
bells_after() {
  wait_until "a bell" rung_after "$1"
  settle "$1"
  after "$1" | tr -cd '\a' | wc -c
}

quit() {
  local mark
  mark=$(size)
  keys 1b 5b 32 31 7e  # F10: MENU (under 49 lines it only rings)
  if ((lines >= 49)); then wait_until "the menu" screen_has 'Main menu'; else settle "$mark" >/dev/null; fi
  keys 1b 1b
  wait_until "the shell" screen_has '\$ *$'
  quit_from_shell
}
organizer() {
  keys 1b 5b 5b 41  # F1
  wait_until "the ORGANIZER" screen_has 'Obj = null'
}

: > "$work/main_game.txt"
case $scenario in
  organizer)
    start_main
    organizer
    [[ $(cells 28 3 4) == "# " ]] || fail "prompt: [$(cells 28 3 4)]"
    type_line "make universe"
    type_line "Home"
    wait_until "the universe saved" file_has q-organizer.txt Home
    wait_until "the prompt" screen_has '\|Home# '
    type_line "make event"
    type_line "Dentist"
    type_text "2024-02-30 10:00:00"
    mark=$(size)
    keys 0d
    [[ $(bells_after "$mark") == 1 ]] || fail "no bell for a bad date"
    [[ $(cells 13 62 90) =~ ^"Date : "\ *$ ]] || fail "the refused date still shown: [$(cells 13 62 90)]"
    type_line "2024-05-01 14:30:00"
    type_line "45"
    type_line "Room 2"
    type_line "weekly"
    wait_until "the event saved" file_has q-organizer.txt Dentist
    file_has q-organizer.txt "2024-05-01 14:30:00" || fail "event date not saved"
    file_has q-organizer.txt "2024-02-30" && fail "the refused date saved"
    # A PROFILE's "Born" as a bare date: refused and emptied; then the whole date.
    type_line "make profile"
    type_line "Ada"
    type_text "1990-01-01"
    mark=$(size)
    keys 0d
    [[ $(bells_after "$mark") == 1 ]] || fail "no bell for a bare date"
    [[ $(cells 13 62 90) =~ ^"Born : "\ *$ ]] || fail "the refused date still shown: [$(cells 13 62 90)]"
    type_line "1990-01-01 00:00:00"
    type_line "Street"
    type_line "555"
    type_line "ada@example.org"
    wait_until "the profile saved" file_has q-organizer.txt ada@example.org
    for line in "1990-01-01 00:00:00" Street 555 ada@example.org; do
      grep -qxF -- "$line" "$work/q-organizer.txt" || fail "no line [$line] in q-organizer.txt"
    done
    file_has q-organizer.txt "1990-01-011990" && fail "the fields were appended to the date"
    type_line "remove 2"
    wait_until "the profile removed" file_lacks q-organizer.txt ada@example.org
    type_line "remove 1"
    wait_until "the event removed" file_lacks q-organizer.txt Dentist
    # The clock: row 3, columns 52-70, the UTC time (it may lag a loaded machine's capture by a
    # few seconds, and be ahead of it by a second's rounding at most).
    wait_until "a tick" screen_has '^\|\| +[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}'
    shown=$(cells 3 52 70)
    diff=$(( $(date -u +%s) - $(date -u -d "$shown" +%s 2>/dev/null || echo 0) ))
    ((diff >= -1 && diff <= 5)) || fail "clock shows [$shown], $diff s off"
    type_text "$(printf 'x%.0s' $(seq 110))"
    mark=$(size)
    type_text "x"
    [[ $(bells_after "$mark") == 1 ]] || fail "no bell for the 111th character"
    keys 1b 5b 32 30 7e  # F9: LOG, the organizer's clock stops
    wait_until "the LOG" screen_has 'NONE +: '
    mark=$(size)
    sleep 2.5
    tail -c +$((mark + 1)) "$work/said.log" | grep -q $'\e\[s' && fail "the clock ticked after the switch"
    quit
    ;;
  paging)
    start_main
    organizer
    type_line "make universe"
    type_line "Home"
    for i in $(seq 25); do type_line "make universe"; type_line "U$i"; done
    wait_until "25 children" file_has q-organizer.txt U25
    type_line "list"
    wait_until "the list" screen_has '^\|\| 1 UNIVERSE U1 '
    keys 1b 5b 36 7e  # Page Down
    wait_until "lines 11-20" screen_has '^\|\| 11 UNIVERSE U11 '
    keys 1b 5b 36 7e
    wait_until "lines 21-25" screen_has '^\|\| 21 UNIVERSE U21 '
    screen_has 'U25 ' || fail "line 25 not shown"
    mark=$(size)
    keys 1b 5b 36 7e
    [[ $(bells_after "$mark") == 1 ]] || fail "no bell past the end"
    keys 1b 5b 35 7e  # Page Up
    wait_until "back to 11-20" screen_has '^\|\| 11 UNIVERSE U11 '
    keys 1b 5b 35 7e
    wait_until "back to 1-10" screen_has '^\|\| 1 UNIVERSE U1 '
    mark=$(size)
    keys 1b 5b 35 7e
    [[ $(bells_after "$mark") == 1 ]] || fail "no bell before the start"
    quit
    ;;
  minimum)
    start_main
    keys 1b 5b 5b 41  # F1
    wait_until "the notice" screen_has '^ORGANIZER needs a terminal of [0-9]+ lines and [0-9]+ columns'
    [[ $(row 1) =~ ([0-9]+)\ lines\ and\ ([0-9]+)\ columns ]] || fail "notice: $(row 1)"
    need_lines=${BASH_REMATCH[1]} need_columns=${BASH_REMATCH[2]}
    keys 1b 5b 33 33 7e  # Shift+F7: PERSON states the same
    wait_until "PERSON's notice" screen_has "^PERSON needs a terminal of $need_lines lines and $need_columns columns"
    quit
    lines=$need_lines columns=$need_columns
    start_main
    for agent in organizer person; do
      if [[ $agent == organizer ]]; then
        organizer
      else
        keys 1b 5b 33 33 7e  # Shift+F7: ENTREPRISE
        wait_until "the PERSON" screen_has 'Capital :'
      fi
      screen_has 'needs a terminal' && fail "$agent: not at its minimum: $(row 1)"
      type_line "make universe"
      type_line "Home"
      for name in Dentist Barber; do
        type_line "make event"
        type_line "$name"
        type_line "2024-05-01 14:30:00"
        type_line "45"
        type_line "Room 2"
        type_line "weekly"
      done
      file=q-organizer.txt
      [[ $agent == person ]] && file=q-person.txt
      wait_until "$agent: two events saved" file_has $file Barber
      type_line "list"
      wait_rows '31~^\|\| 1 EVENT Dentist ' '32~^\|\| 2 EVENT Barber '
      type_line "tree"
      wait_rows '31~^\|\| \+  1 UNIVERSE Home ' '33~^\|\|  \+  1 EVENT Dentist '
    done
    quit
    ;;
  numbers)
    start_main
    organizer
    for name in Home A B; do type_line "make universe"; type_line "$name"; done
    wait_until "two children saved" file_has q-organizer.txt B
    type_line "list"
    wait_until "the list" screen_has '^\|\| 2 UNIVERSE B '
    saved=$(cat "$work/q-organizer.txt")
    mark=$(size)
    type_line "remove 4294967297"
    type_line "switch 99999999999"
    settle "$mark" >/dev/null
    [[ $(cat "$work/q-organizer.txt") == "$saved" ]] || fail "a number past the children changed the file"
    [[ $(cells 28 3 8) == "Home# " ]] || fail "prompt after switch: [$(cells 28 3 8)]"
    screen_has '^\|\| 1 UNIVERSE A ' || fail "child 1 gone from the list"
    type_line "list"
    wait_until "the list again" screen_has '^\|\| 2 UNIVERSE B '
    # The save cannot make its temporary file: the removal is taken back with the bell.
    mkdir -p "$work/.q-organizer.txt.tmp/keep"
    mark=$(size)
    type_line "remove 2"
    [[ $(bells_after "$mark") == 1 ]] || fail "no bell for the failed save"
    [[ $(cat "$work/q-organizer.txt") == "$saved" ]] || fail "the file changed"
    type_line "list"
    wait_until "the child still listed" screen_has '^\|\| 2 UNIVERSE B '
    rm -r "$work/.q-organizer.txt.tmp"
    type_line "remove 2"
    wait_until "the child removed" file_lacks q-organizer.txt B
    quit
    ;;
  person)
    # Available 1000.00, Receivable 240.00, TVA collected 40.00, deductible 20.00: four
    # little-endian 64-bit counts of hundredths.
    printf '%016x%016x%016x%016x' 100000 24000 4000 2000 |
      sed -E 's/(..)(..)(..)(..)(..)(..)(..)(..)/\\x\8\\x\7\\x\6\\x\5\\x\4\\x\3\\x\2\\x\1/g' |
      xargs -0 printf > "$work/q.balance.main_balance"
    start_main
    keys 1b 5b 33 33 7e  # Shift+F7: ENTREPRISE
    wait_until "the balance line" screen_has 'Capital :  1000.00, Material : 240.00'
    [[ $(cells 63 122 132) == " Capital : " ]] || fail "balance line at [$(cells 63 100 140)]"
    type_line "make universe"
    type_line "Mine"
    wait_until "the person tree saved" file_has q-person.txt Mine
    keys 09     # TAB: the dates view
    keys 14     # Ctrl-T
    wait_until "the settled line" screen_has ' Capital :  1220.00, Material : 0.00, TVA In : 0.00, TVA Out : 0.00'
    [[ $(od -An -td8 "$work/q.balance.main_balance" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//') == "122000 0 0 0" ]] ||
      fail "balance file: $(od -An -td8 "$work/q.balance.main_balance" | tr -s ' \n' ' ')"
    type_text "$(printf '9%.0s' $(seq 111))"
    mark=$(size)
    type_text "9"
    [[ $(bells_after "$mark") == 1 ]] || fail "no bell for the 112th date character"
    keys 09     # TAB: back to the command line
    quit
    [[ $(said | grep -c "Person process halted") == 1 ]] || fail "halt line count"
    start_main       # a restart keeps the person tree
    keys 1b 5b 33 33 7e
    wait_until "the person view" screen_has 'Capital :'
    type_line "make universe"
    type_line "Again"
    wait_until "the tree saved again" file_has q-person.txt Again
    file_has q-person.txt Mine || fail "the person tree was lost on restart"
    quit
    ;;
  *)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac

if ((failures > 0)); then
  echo "--- screen"; screen; echo "--- output"; said | tail -5 | cut -c1-300
  exit 1
fi
echo "PASS: $scenario"
