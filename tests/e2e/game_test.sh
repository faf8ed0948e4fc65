#!/usr/bin/env bash
# Plays the Kestrune game (Shift+F6) of `main` in a detached tmux terminal of 67 x 240 with
# TERM=linux, sending keys as exact bytes and reading back the screen and every byte written.
# Scenarios:
#   play  the fighter's start and its limits, a shot, an invader, leaving and coming back,
#         the halt lines at quit and the exit status.
#   tsan  a start, a minute of play with shots and invaders, and a quit: nothing may be
#         reported by ThreadSanitizer (when main is a ThreadSanitizer build), status 0.
# Usage: game_test.sh SCENARIO path/to/main
set -u
scenario=$1
program=$(realpath "$2")
socket="pelora-game-$$-$RANDOM"
work=$(mktemp -d)
limit=120
[[ $scenario == tsan ]] && limit=300

source "$(dirname "$0")/tmux_lib.sh"
# The fighter "|-\-" at column 4 of screen row $1.
fighter_at() { [[ $(row "$1") == '   |-\-'* ]]; }
# How many fighter sprites were written so far.
fighters_drawn() { said | grep -oF -- '|-\-' | wc -l; }
# Columns at which a weapon was drawn on line $1, in order (ESC [ line ; column H -).
weapon_columns() { said | grep -aoE -- $'\e'"\[0*$1;0*([0-9]+)H-" | sed -E 's/.*;0*([0-9]+)H-/\1/'; }
# Columns of the invaders' top lines drawn, in order.
invader_columns() { said | grep -aoE -- $'\e''\[[0-9]+;0*([0-9]+)H __ ' | sed -E 's/.*;0*([0-9]+)H.*/\1/'; }
up() { for ((i = 0; i < $1; i++)); do keys 1b 5b 41; done; }
down() { for ((i = 0; i < $1; i++)); do keys 1b 5b 42; done; }

: > "$work/main_game.txt"
open_main "TSAN_OPTIONS='halt_on_error=1 exitcode=66'"
wait_until "Console ok!" said_has "Console ok!"
wait_until "the shell prompt" screen_has '^LINUX:'

keys 1b 5b 33 32 7e  # Shift+F6: the game
wait_until "the fighter on line 33" fighter_at 33

case $scenario in
  play)
    up 40
    wait_until "the fighter on line 4" fighter_at 4
    down 80
    wait_until "the fighter on line 64" fighter_at 64
    up 1
    wait_until "the fighter on line 63" fighter_at 63
    keys 20  # a shot
    wait_until "a weapon moving right on line 63" eval '(($(weapon_columns 63 | sort -un | wc -l) >= 3))'
    columns=$(weapon_columns 63)
    first=$(head -1 <<< "$columns")
    # Armed at column 8; its own thread may step it once before the first tick draws it.
    ((first == 8 || first == 9)) || fail "first weapon column $first"
    [[ $columns == "$(sort -n <<< "$columns")" ]] ||
      fail "the weapon went left: $(tr '\n' ' ' <<< "$columns")"
    # The first invader, about 5 s after the game woke, one frame step from column 236.
    wait_until "an invader" eval '[[ -n $(invader_columns) ]]'
    first=$(invader_columns | head -1)
    ((first >= 230 && first <= 236)) || fail "first invader at column $first"
    # Leaving the game stops its frames; coming back, the fighter is where it was.
    keys 1b 5b 32 30 7e  # F9: LOG
    wait_until "the LOG agent" screen_has '^\| NONE +: '
    before=$(fighters_drawn)
    sleep 0.5  # an absence: ten frame periods
    (($(fighters_drawn) == before)) || fail "frames drawn while the game was left"
    keys 1b 5b 33 32 7e
    wait_until "frames again" eval '(($(fighters_drawn) > before))'
    wait_until "the fighter back on line 63" fighter_at 63
    ;;
  tsan)
    # A minute of play: the fighter sweeps up and down, firing all the way.
    deadline=$((SECONDS + 60))
    while ((SECONDS < deadline)); do
      for ((n = 0; n < 10; n++)); do keys 1b 5b 41 20; done
      sleep 0.5
      for ((n = 0; n < 10; n++)); do keys 1b 5b 42 20; done
      sleep 0.5
    done
    (($(invader_columns | wc -l) > 0)) || fail "no invader drawn"
    (($(said | grep -aoE -- $'\e''\[[0-9]+;[0-9]+H-' | wc -l) > 0)) || fail "no weapon drawn"
    ;;
  *)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac

# Quit: through the MENU back to the shell, then the two double escapes.
keys 1b 5b 32 31 7e  # F10: MENU
wait_until "the MENU agent" screen_has 'MENU'
keys 1b 1b
wait_until "the shell" screen_has '^LINUX:'
keys 1b 1b
wait_until "the quit question" screen_has 'Realy quit \?'
keys 1b 1b
wait_until "the end of main" ended
[[ $(cat "$work/status") == 0 ]] || fail "exit status $(cat "$work/status")"
expected=("Halting Ground" "Halting Fighter" "Halting inviders" "Kestrune process halted")
[[ $(said | grep -oF -f <(printf "%s\n" "${expected[@]}")) == "$(printf '%s\n' "${expected[@]}")" ]] ||
  fail "halt lines: $(said | grep -oF -f <(printf "%s\n" "${expected[@]}") | tr '\n' '|')"
[[ -s $work/stderr.log ]] && { fail "errors reported"; head -50 "$work/stderr.log"; }

if ((failures > 0)); then
  echo "--- screen"; screen; echo "--- output"; said | tail -c 2000 | cat -v
  exit 1
fi
echo "PASS: $scenario"
