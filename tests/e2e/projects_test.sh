#!/usr/bin/env bash
# Runs `main` in a detached tmux terminal of 67 x 240 (TERM=linux) in a fresh directory and
# drives the MANAGER agent (F4, ESC "[[D") with exact key bytes.
# Scenarios:
#   boxes     LANG=de_DE.UTF-8, no USER: "Uncknow language ; " once, "-- Hello ", 15 dashes;
#             the Ledger box, the blank box last, the selected box bold, at most 12 boxes;
#             the archive page's hours of work.
#   greeting  LANG=fr_FR.UTF-8, USER=abc: "-- Salut ", 18 dashes, no language complaint;
#             the blank project's box.
#   lang_c, lang_unset  LANG=C or unset: "Uncknow language ; " once and "-- Hello ".
#   archive   the second of three projects archived, then restored; quit and start again.
#   console   DEL on an empty console line returns to the projects page; on the project page
#             it rings BEL.
#   occupied  a non-empty "Archives/Ledger-1.4.12c": archiving changes neither list file.
#   new_project  the name "My Proj" rings at its Enter and is emptied, and Ctrl-T makes
#             nothing; with a good name but no template, tar fails: it rings, leaves no
#             directory and writes nothing on the screen.
#   chosen    the version "1.0.0" rings at its Enter and is emptied, "1.0.0a" typed next makes
#             Ledger-1.0.0a; right after each Ctrl-T the first project, drawn as chosen, is the
#             one Enter opens, Tab opens on its console, and the down arrow moves from.
#   template  the template packed by scripts/make-template.sh into $HOME/.Ada: a project made
#             from it is listed in "Projects.lst" at once; UPGRADE twice of the same project
#             lists the new version once; quit and start again: main starts with both.
# Usage: projects_test.sh SCENARIO path/to/main
set -u
scenario=$1
program=$(realpath "$2")
repository=$(cd "$(dirname "$0")/../.." && pwd)
socket="pelora-projects-$$-$RANDOM"
work=$(mktemp -d)
limit=${PROJECTS_TEST_LIMIT:-120}

source "$(dirname "$0")/tmux_lib.sh"
# The program is ended with its pane: a `main` left behind would keep ports 1970 and 1988.
cleanup() {
  local pane pids
  pane=$(on_tmux list-panes -F '#{pane_pid}' 2>/dev/null)
  [[ -n $pane ]] && pids=$(ps -o pid= --ppid "$pane") && [[ -n $pids ]] && kill $pids 2>/dev/null
  on_tmux kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
# Screen row r with its colours and attributes as escape sequences.
styled_row() { on_tmux capture-pane -e -p 2>/dev/null | sed -n "${1}p"; }

# A project directory (in "Archives" when $3 is "archived").
project() {
  local dir=$work/${3:+Archives/}$1-$2
  mkdir -p "$dir"
  printf '%s\n' "$2" > "$dir/Versions.lst"
  printf '%s\n%s\n' "$1" "$1" > "$dir/Project.lst"
  printf 'nobody\n' > "$dir/Copyright"
}

# $1: the environment of the program (env arguments).

manager() {
  keys 1b 5b 5b 44  # F4
  wait_until "the projects page" screen_has '^\|\|Project Name : '
}


bells() { said | tr -cd '\a' | wc -c; }
# From the projects page: End (the blank project), then line feed: the new-project form.
open_form() {
  keys 1b 5b 34 7e 0a
  wait_until "the new-project form" screen_has '^\|Abstract  : '
}
# Types the five fields of the form (Abstract, Name, Version, Author, one Library line).
fill_form() {
  local text
  for text in "$@"; do
    type_text "$text"
    keys 0a
  done
}

ledger_line='Ledger-1.4.12c  3.60000000000000000E+03'
: > "$work/main_game.txt"
mkdir -p "$work/Archives"
case $scenario in
  boxes)
    project Ledger 1.4.12c
    list="$ledger_line"$'\n'
    for i in $(seq 2 13); do
      project "P$i" 1.0.0a
      list+="P$i-1.0.0a  0.00000000000000000E+00"$'\n'
    done
    printf '%s' "$list" > "$work/Projects.lst"
    project Day 1.0.0a archived
    project Short 1.0.0a archived
    project Hour 1.0.0a archived
    printf 'Day-1.0.0a 86400\nShort-1.0.0a 3599\nHour-1.0.0a 3600\n' > "$work/Archives/Projects.lst"
    start_main -u USER -u LANG "LANG=de_DE.UTF-8"
    [[ $(said | grep -c 'Uncknow language ; ') == 1 ]] || fail "the language complaint is not said once"
    manager
    wait_rows '8~^\|\|Project Name : Ledger +\|\|' '9~^\|\|Version      : 1\.4\.12c +\|\|' \
              '10~^\|\|Project path :  +\|\|'
    wait_rows '2~^\|-{15} Project name  : Ledger ' '3~^\|-- Hello  !  -- Elapsed       :  1 hours ' \
              '4~^\|-{15} '
    # 13 projects and the blank one: 12 boxes, the last at line 62.
    wait_rows '63~^\|\|Project Name : P12 ' '58~^\|\|Project Name : P11 '
    screen_has 'P13' && fail "a thirteenth box"
    [[ $(styled_row 7) == *$'\e[1m'* ]] || fail "the selected box is not bold: $(styled_row 7 | cat -v)"
    [[ $(styled_row 12) == *$'\e[1m'* ]] && fail "an unselected box is bold"
    keys 1b 5b 34 7e  # End: the blank project, then the archive page from it
    keys 09
    wait_rows '8~^\|\|Project Name : Day ' '10~^\|\|Elapsed      :  24 hours ' \
              '15~^\|\|Elapsed      :  0 hours ' '20~^\|\|Elapsed      :  1 hours '
    quit_main
    ;;
  lang_c | lang_unset)
    project Ledger 1.4.12c
    printf '%s\n' "$ledger_line" > "$work/Projects.lst"
    if [[ $scenario == lang_c ]]; then start_main -u USER -u LANG LANG=C; else start_main -u USER -u LANG; fi
    [[ $(said | grep -c 'Uncknow language ; ') == 1 ]] || fail "the language complaint is not said once"
    manager
    wait_rows '2~^\|-{15} Project name  : Ledger ' '3~^\|-- Hello  !  -- Elapsed       :  1 hours '
    quit_main
    ;;
  greeting)
    project Ledger 1.4.12c
    printf '%s\n' "$ledger_line" > "$work/Projects.lst"
    start_main -u USER -u LANG "LANG=fr_FR.UTF-8 USER=abc"
    said | grep -q 'Uncknow language' && fail "French taken for an unknown language"
    manager
    wait_rows '2~^\|-{18} Project name  : Ledger ' '3~^\|-- Salut abc !  -- Elapsed       :  1 hours ' \
              '4~^\|-{18} '
    wait_rows '13~^\|\|Project Name :  +\|\|' '14~^\|\|Version      : 0\.0\.0a +\|\|' \
              '15~^\|\|Project path :  +\|\|'
    quit_main
    ;;
  archive)
    for name in Alpha Ledger Gamma; do project "$name" 1.4.12c; done
    printf 'Alpha-1.4.12c 60\n%s\nGamma-1.4.12c 120\n' "$ledger_line" > "$work/Projects.lst"
    start_main -u USER -u LANG "LANG=en_US.UTF-8"
    manager
    keys 1b 5b 42  # Down: Ledger
    wait_rows '2~Project name  : Ledger '
    keys 7f
    wait_rows '2~Project name  : Alpha ' '13~^\|\|Project Name : Gamma '
    [[ -d $work/Archives/Ledger-1.4.12c && ! -e $work/Ledger-1.4.12c ]] || fail "Ledger not moved"
    [[ $(cat "$work/Projects.lst") == $'Alpha-1.4.12c  6.00000000000000000E+01\nGamma-1.4.12c  1.20000000000000000E+02' ]] ||
      fail "Projects.lst: $(tr '\n' '|' < "$work/Projects.lst")"
    [[ $(cat "$work/Archives/Projects.lst") == "$ledger_line" ]] ||
      fail "Archives/Projects.lst: $(cat "$work/Archives/Projects.lst")"
    keys 1b 5b 34 7e 09  # End, Tab: the archive page
    wait_rows '8~^\|\|Project Name : Ledger ' '10~^\|\|Elapsed      :  1 hours '
    keys 09  # restore
    wait_rows '8~^\|\|Project Name : Ledger '  '13~^\|\|Project Name : Alpha '
    [[ -d $work/Ledger-1.4.12c && ! -e $work/Archives/Ledger-1.4.12c ]] || fail "Ledger not back"
    [[ $(head -1 "$work/Projects.lst") == "$ledger_line" ]] || fail "Ledger not first in Projects.lst"
    [[ -f $work/Archives/Projects.lst && ! -s $work/Archives/Projects.lst ]] ||
      fail "the emptied archive list not saved empty"
    quit_main
    start_main -u USER -u LANG "LANG=en_US.UTF-8"
    manager
    wait_rows '8~^\|\|Project Name : Ledger '
    quit_main
    ;;
  console)
    project Ledger 1.4.12c
    printf '%s\n' "$ledger_line" > "$work/Projects.lst"
    start_main -u USER -u LANG "LANG=en_US.UTF-8"
    manager
    keys 09  # Tab: Ledger on its console
    wait_until "the console" screen_has '^\|Command   :'
    screen_has 'Project Name' && fail "the projects page is still shown"
    keys 7f  # DEL on an empty line: the session ends, back to the projects page
    wait_rows '8~^\|\|Project Name : Ledger '
    keys 0a  # line feed: the project page
    wait_until "the project page" screen_has '^\|Name      : Ledger'
    bells=$(said | tr -cd '\a' | wc -c)
    keys 7f  # DEL on an empty line of the project page rings
    wait_until "the bell" eval '(( $(said | tr -cd "\a" | wc -c) == bells + 1 ))'
    screen_has '^\|Name      : Ledger' || fail "the project page was left"
    keys 12  # Ctrl+R: back to the projects page
    wait_rows '8~^\|\|Project Name : Ledger '
    quit_main
    ;;
  occupied)
    for name in Alpha Ledger Gamma; do project "$name" 1.4.12c; done
    project Ledger 1.4.12c archived
    printf 'Alpha-1.4.12c  6.00000000000000000E+01\n%s\nGamma-1.4.12c  1.20000000000000000E+02\n' \
      "$ledger_line" > "$work/Projects.lst"
    printf '' > "$work/Archives/Projects.lst"
    cp "$work/Projects.lst" "$work/projects.before"
    cp "$work/Archives/Projects.lst" "$work/archives.before"
    start_main -u USER -u LANG "LANG=en_US.UTF-8"
    manager
    keys 1b 5b 42  # Down: Ledger
    wait_rows '2~Project name  : Ledger '
    keys 7f 1b 5b 42  # DEL, then Down: once Gamma is selected, DEL was served
    wait_rows '2~Project name  : Gamma '
    cmp -s "$work/Projects.lst" "$work/projects.before" || fail "Projects.lst changed"
    cmp -s "$work/Archives/Projects.lst" "$work/archives.before" || fail "Archives/Projects.lst changed"
    [[ -d $work/Ledger-1.4.12c ]] || fail "Ledger moved"
    quit_main
    ;;
  new_project)
    start_main -u USER -u LANG "LANG=en_US.UTF-8"
    manager
    open_form
    fill_form "A ledger"
    type_text "My Proj"
    before=$(bells)
    keys 0a
    wait_until "the bell of the refused name" eval '(( $(bells) == before + 1 ))'
    wait_rows '5~^\|Name      :  +\|'  # emptied, still the field typed
    keys 14  # Ctrl-T on the empty name
    wait_until "the bell of Ctrl-T" eval '(( $(bells) == before + 2 ))'
    screen_has '^\|Name      : ' || fail "the form was left"
    [[ -z $(find "$work" -maxdepth 1 -name '*1.0.0a*') ]] || fail "a tree was made: $(ls "$work")"
    [[ -s $work/Projects.lst ]] && fail "Projects.lst written: $(cat "$work/Projects.lst")"
    # A good name, but no template to unpack.
    keys 1  # Ctrl-A: a fresh form
    fill_form "A ledger" "Ledger" "1.4.12c" "nobody"
    before=$(bells)
    keys 14
    wait_until "the bell of the failed tar" eval '(( $(bells) == before + 1 ))'
    [[ -e $work/Ledger-1.4.12c ]] && fail "the tree of a failed tar was left"
    said | grep -qiE 'tar:|cannot open' && fail "tar wrote over the screen"
    grep -qi 'tar' "$work/nimb-spawn.stdout" || fail "tar's complaint is not in nimb-spawn.stdout"
    keys 12  # Ctrl-R: leave the form
    wait_rows '8~^\|\|Project Name :  +\|\|'
    quit_main
    ;;
  chosen)
    bash "$repository/scripts/make-template.sh" "$work/.Ada/Torvane-6.4.0.tar.gz" || fail "make-template.sh"
    start_main -u USER -u LANG "LANG=en_US.UTF-8"
    manager
    open_form
    fill_form "A ledger" "Ledger"
    type_text "1.0.0"
    before=$(bells)
    keys 0a
    wait_until "the bell of the version without its letter" eval '(( $(bells) == before + 1 ))'
    wait_rows '60~^\|Version   :  +\|'  # emptied, still the field typed
    fill_form "1.0.0a" "nobody" "Core"
    keys 14  # Ctrl-T
    wait_rows '2~Project name  : Ledger ' '8~^\|\|Project Name : Ledger ' '9~^\|\|Version      : 1\.0\.0a '
    [[ $(cat "$work/Projects.lst") == 'Ledger-1.0.0a  0.00000000000000000E+00' ]] ||
      fail "Projects.lst: $(cat "$work/Projects.lst")"
    [[ $(styled_row 7) == *$'\e[1m'* ]] || fail "Ledger's box is not drawn chosen"
    keys 0a  # Enter: the chosen project's page
    wait_until "Ledger's page" screen_has '^\|Name      : Ledger'
    keys 12  # Ctrl-R: back to the projects page
    wait_rows '8~^\|\|Project Name : Ledger '
    open_form
    fill_form "An abacus" "Abacus" "1.0.0a" "nobody"
    keys 14
    wait_rows '2~Project name  : Ledger ' '13~^\|\|Project Name : Abacus '
    keys 09  # Tab: the chosen project, Ledger, on its console
    wait_until "Ledger's console" screen_has '^\|\|Library name : Core'
    keys 7f  # DEL on the empty line: back to the projects page
    wait_rows '8~^\|\|Project Name : Ledger ' '13~^\|\|Project Name : Abacus '
    open_form
    fill_form "A cedar" "Cedar" "1.0.0a" "nobody"
    keys 14
    wait_rows '2~Project name  : Ledger ' '18~^\|\|Project Name : Cedar '
    keys 1b 5b 42  # Down: from Ledger to Abacus
    wait_rows '2~Project name  : Abacus '
    keys 0a
    wait_until "Abacus's page" screen_has '^\|Name      : Abacus'
    keys 12
    wait_rows '8~^\|\|Project Name : Ledger '
    quit_main
    ;;
  template)
    bash "$repository/scripts/make-template.sh" "$work/.Ada/Torvane-6.4.0.tar.gz" || fail "make-template.sh"
    printf 'mine' > "$work/kept.tar.gz"  # an existing DEST is never replaced
    bash "$repository/scripts/make-template.sh" "$work/kept.tar.gz" 2>/dev/null
    [[ $(cat "$work/kept.tar.gz") == mine ]] || fail "make-template.sh replaced an existing file"
    mkdir -p "$work/bin"
    printf '#!/bin/sh\nexit 0\n' > "$work/bin/emacs"  # the editor sessions end at once
    chmod +x "$work/bin/emacs"
    env="LANG=en_US.UTF-8 PATH=$work/bin:$PATH"
    start_main -u USER -u LANG "$env"
    manager
    open_form
    fill_form "A ledger" "Ledger" "1.4.12c" "nobody" "Core"
    keys 14  # Ctrl-T
    wait_rows '8~^\|\|Project Name : Ledger ' '9~^\|\|Version      : 1\.4\.12c '
    [[ $(cat "$work/Projects.lst") == 'Ledger-1.4.12c  0.00000000000000000E+00' ]] ||
      fail "Projects.lst before quitting: $(cat "$work/Projects.lst")"
    [[ -f $work/Ledger-1.4.12c/Ledger/Ledger/src/Ledger.adb && -f $work/Ledger-1.4.12c/doc/man/man1/Ledger.1.gz ]] ||
      fail "the template's make did not prepare the tree: $(cd "$work/Ledger-1.4.12c" && find . | sort)"
    said | grep -q 'ready' && fail "make wrote over the screen"
    grep -q 'Ledger-1.4.12c: ready' "$work/nimb-spawn.stdout" || fail "make's output is not in nimb-spawn.stdout"
    # UPGRADE on the console, twice from the same project: the second finds its tree made.
    for time in first second; do
      before=$(bells)
      keys 1b 5b 31 7e  # Home: the first project
      wait_rows '2~Project name  : Ledger '
      keys 09  # Tab: the first project, Ledger-1.4.12c, on its console
      wait_until "the console" screen_has '^\|Command   :'
      type_text "upgrade"
      keys 0a
      if [[ $time == first ]]; then
        wait_rows '8~^\|\|Project Name : Ledger ' '13~^\|\|Project Name : Ledger '
        listed=$(cat "$work/Projects.lst")
        [[ $(wc -l < "$work/Projects.lst") == 2 && $(sed -n 2p "$work/Projects.lst") == Ledger-* ]] ||
          fail "the first upgrade's list: $listed"
        new=$(sed -n 2p "$work/Projects.lst" | cut -d' ' -f1)
        [[ -f $work/$new/Versions.lst && $new != Ledger-1.4.12c ]] || fail "no tree $new"
      else
        wait_until "the bell of the second upgrade" eval '(( $(bells) > before ))'
        keys 7f 7f 7f 7f 7f 7f 7f 7f  # the line, then DEL on the empty line: the projects page
        wait_rows '8~^\|\|Project Name : Ledger '
      fi
    done
    [[ $(cat "$work/Projects.lst") == "$listed" ]] || fail "the second upgrade changed the list: $(cat "$work/Projects.lst")"
    [[ -e $work/$new/Ledger-1.4.12c ]] && fail "the second upgrade copied into $new"
    quit_main
    start_main -u USER -u LANG "$env"
    manager
    wait_rows '8~^\|\|Project Name : Ledger ' '9~^\|\|Version      : 1\.4\.12c ' '13~^\|\|Project Name : Ledger '
    quit_main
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
