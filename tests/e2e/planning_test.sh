#!/usr/bin/env bash
# Runs `main` in a detached tmux terminal (67 x 240, TERM=linux) in a fresh directory holding a
# fixture organizer tree, and drives the PLANNING, CONTACTS, LIBRARY and PERSON agents.
# Scenarios:
#   planning  F3: the agenda opens at the object in progress (one ended before it); a
#             Projects.lst of two lines written after start-up; Enter prints "Loading
#             Projects.lst..", the empty line and "Done.", MANAGER draws and answers Enter by
#             opening the first project.
#   contacts  F11: contacts b, a, ab shown as a, ab, b.
#   library   F12: RENT Dune to bob rewrites q-organizer.txt; LIST shows bob; after a restart
#             LIST still shows Dune; BACK by bob puts it back on the shelf in the file.
#   library_empty  F12 with no contacts: RENT, Enter on Dune, Enter rings once and the menu
#             moves again (Down, Up, Enter opens the shelf).
#   person    Shift+F7: the date panel lists the voice of main_billed.txt dated today and
#             leaves out the one of last week.
# Usage: planning_test.sh SCENARIO path/to/main
set -u
scenario=$1
program=$(realpath "$2")
socket="pelora-planning-$$-$RANDOM"
work=$(mktemp -d)
limit=120
lines=67

source "$(dirname "$0")/tmux_lib.sh"
report() {
  echo "--- output"; said | tail -5 | cut -c1-300; cat "$work/stderr.log" 2>/dev/null
  echo "--- files"; (cd "$work" && find . -newer Projects.lst 2>/dev/null | head -20)
}
row_has() { row "$1" | grep -qE -- "$2"; }
size() { wc -c < "$work/said.log"; }
exists() { [[ -e $work/$1 ]]; }
# The lent-to number of the medium titled $1 in q-organizer.txt (4 lines below its title).
lent_to() { grep -A4 -x -- "$1" "$work/q-organizer.txt" 2>/dev/null | sed -n 5p | tr -d ' '; }
lent_is() { [[ $(lent_to "$1") == "$2" ]]; }


utc() { date -u -d "$1" '+%Y-%m-%d %H:%M:%S'; }
head_lines() {  # kind, number, name, child count
  printf '%s\n %s\n%s\n%s\n %s\n' "$1" "$2" "$(utc now)" "$3" "$4"
}
event() {  # number, name, begin, seconds
  head_lines EVENT "$1" "$2" 0
  printf '%s\n %s.000000000\nRoom\nnote %s\n 0\n' "$(utc "$3")" "$4" "$2"
}
profile() {  # number, name, own number
  head_lines PROFILE "$1" "$2" 0
  printf '\n1990-05-04 00:00:00\n\n\n%s@mail\n %s\n 0\n' "$2" "$3"
}
book() {  # number, title, lent to
  printf 'BOOK\n %s\n1970-01-01 00:00:00\n%s\n 0\nAuthor of %s\nEd\n %s\n 0\n' "$1" "$2" "$2" "$3"
}
project_dir() {  # directory, name, version
  mkdir -p "$work/$1"
  printf '%s\n' "$3" > "$work/$1/Versions.lst"
  printf '%s\nmain\n' "$2" > "$work/$1/Project.lst"
  printf '(c) tester\n' > "$work/$1/Copyright"
}

: > "$work/main_game.txt"
case $scenario in
  planning)
    {
      head_lines UNIVERSE 1 Home 3
      printf ' 0\n'
      event 1 Ended "now - 3 hours" 3600
      event 2 Future "now + 5 hours" 3600
      event 3 Current "now - 10 minutes" 7200
    } > "$work/q-organizer.txt"
    start_main LANG=C
    keys 1b 5b 5b 43  # F3
    wait_until "the agenda" row_has 3 '^\|\|Name : Current'
    row_has 6 '^\|\|define : note Current' || fail "define line: [$(row 6)]"
    row_has 9 '^\|\|Name : Future' || fail "second object: [$(row 9)]"
    keys 1b 5b 41  # Up: the ended object comes in
    wait_until "the ended object" row_has 3 '^\|\|Name : Ended'
    project_dir Ledger-1.4.12c Ledger 1.4.12c
    project_dir Atlas-0.1.0a Atlas 0.1.0a
    printf 'Ledger-1.4.12c  3.60000000000000000E+03\nAtlas-0.1.0a  0.00000000000000000E+00\n' > "$work/Projects.lst"
    mark=$(size)
    keys 0d
    wait_until "Done." said_holds "Done."
    tail -c +$((mark + 1)) "$work/said.log" | tr -d '\r' | grep -q $'Loading Projects.lst..\n\nDone.' ||
      fail "the three lines"
    wait_until "the MANAGER" screen_has 'Ledger'
    keys 0d  # MANAGER opens its first project
    wait_until "the project opened" screen_has "^\\|Name      : Ledger"
    exists vorn.versions.start_date || fail "no session start written"
    quit_main
    ;;
  contacts)
    {
      head_lines UNIVERSE 1 Home 3
      printf ' 0\n'
      profile 1 b 1
      profile 2 a 2
      profile 3 ab 3
    } > "$work/q-organizer.txt"
    start_main LANG=C
    keys 1b 5b 32 33 7e  # F11
    wait_until "the contacts" row_has 3 '^\|\|Name : a *\|'
    row_has 10 '^\|\|Name : ab *\|' || fail "second contact: [$(row 10)]"
    row_has 17 '^\|\|Name : b *\|' || fail "third contact: [$(row 17)]"
    row_has 7 '^\|\|Email : a@mail' || fail "email: [$(row 7)]"
    quit_main
    ;;
  library_empty)
    {
      head_lines UNIVERSE 1 Home 1
      printf ' 0\n'
      book 1 Dune 0
    } > "$work/q-organizer.txt"
    start_main LANG=C
    keys 1b 5b 32 34 7e  # F12
    wait_until "the library menu" screen_has 'Library menu'
    keys 0d  # RENT
    wait_until "the shelf" row_has 3 '^\|\|Title : Dune'
    keys 0d  # Dune: no one to lend it to
    wait_until "the empty contacts" row_has 3 '^\| {100,}\|'
    mark=$(size)
    keys 0d
    wait_until "the menu back" screen_has 'Library menu'
    rung() { [[ $(tail -c +$((mark + 1)) "$work/said.log" | tr -cd '\a' | wc -c) == 1 ]]; }
    wait_until "one bell" rung
    keys 1b 5b 42 1b 5b 41 0d  # Down, Up, Enter: RENT again
    wait_until "the shelf again" row_has 3 '^\|\|Title : Dune'
    lent_is Dune 0 || fail "Dune was lent"
    quit_main
    ;;
  library)
    {
      head_lines UNIVERSE 1 Home 4
      printf ' 0\n'
      book 1 Dune 0
      book 2 Emma 0
      profile 3 amy 5
      profile 4 bob 3
    } > "$work/q-organizer.txt"
    start_main LANG=C
    keys 1b 5b 32 34 7e  # F12
    wait_until "the library menu" screen_has 'Library menu'
    keys 0d  # RENT
    wait_until "the shelf" row_has 3 '^\|\|Title : Dune'
    keys 0d  # Dune
    wait_until "the contacts" row_has 3 '^\|\|Name : amy'
    keys 1b 5b 42  # Down
    wait_until "bob" row_has 3 '^\|\|Name : bob'
    keys 0d
    wait_until "the loan saved" lent_is Dune 3
    wait_until "the menu again" screen_has 'Library menu'
    keys 1b 5b 42 1b 5b 42 0d  # LIST
    wait_until "the lent media" row_has 3 '^\|\|Title : Dune'
    keys 0d
    wait_until "the borrower" row_has 3 '^\|\|Name : bob'
    quit_main
    start_main LANG=C  # the loan survives a restart
    keys 1b 5b 32 34 7e
    wait_until "the library menu" screen_has 'Library menu'
    keys 1b 5b 42 1b 5b 42 0d  # LIST
    wait_until "the lent media after the restart" row_has 3 '^\|\|Title : Dune'
    keys 0d
    wait_until "the borrower" row_has 3 '^\|\|Name : bob'
    keys 1b 5b 41  # Up: BACK
    wait_until "the menu" screen_has 'Library menu'
    keys 0d  # BACK: the contacts
    wait_until "the contacts" row_has 3 '^\|\|Name : amy'
    keys 1b 5b 42
    wait_until "bob" row_has 3 '^\|\|Name : bob'
    keys 0d  # bob: the lent media
    wait_until "the lent media" row_has 3 '^\|\|Title : Dune'
    keys 0d  # Dune comes back
    wait_until "the return saved" lent_is Dune 0
    lent_is Emma 0 || fail "Emma changed"
    quit_main
    ;;
  person)
    voice() { printf ' %s\n %s\n %s\n %s\n %s\n%-32s\n%s\n' "$1" "$2" "$3" "$4" "$5" "Peer $1" "$6"; }
    voice 1 607 100.00 20.00 120.00 "$(utc 'now - 7 days')" > "$work/main_billed.txt"
    voice 2 607 10.00 2.00 12.00 "$(utc 'now - 2 hours')" >> "$work/main_billed.txt"
    start_main LANG=C
    keys 1b 5b 33 33 7e  # Shift+F7: ENTREPRISE
    wait_until "the listed voice" screen_has 'Peer 2'
    screen_has 'Peer 1' && fail "a voice of last week is listed"
    screen_has 'Deal  in HT  :  110.00' || fail "start totals"
    quit_main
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
