#!/usr/bin/env bash
# Drives the agency harness in a detached tmux terminal of 67 x 240 with TERM=linux and reads
# the screen back. Scenarios: logs (F9), quit (double escapes), greeting (Shift+F3).
# Usage: agency_test.sh SCENARIO path/to/agency_harness
set -u
scenario=$1
harness=$(realpath "$2")
socket="pelora-agency-$$-$RANDOM"
work=$(mktemp -d)
source "$(dirname "$0")/tmux_lib.sh"

on_tmux new-session -d -x 240 -y 67 -c "$work" \
  "env TERM=linux USER=alice HOME='$work' '$harness'" || { echo "FAIL: tmux"; exit 1; }
on_tmux set-option -g remain-on-exit on >/dev/null
wait_for 'Greetings alice!'

case $scenario in
  logs)
    keys 1b 5b 32 30 7e  # F9
    wait_rows '4~^\| NONE +: +[0-9]+\.[0-9]{2} +\|$' '19~^\| Total +[0-9]+\.[0-9]{2} +\|$'
    ;;
  quit)
    keys 1b 1b  # double escape in the shell
    wait_for 'Realy quit \?'
    [[ $(row 1) == "Realy quit ?"* ]] || fail "row 1: [$(row 1)]"
    (($(screen | grep -c .) == 1)) || fail "the screen was not cleared"
    keys 78  # a plain key cancels
    wait_for 'Greetings alice!'
    screen | grep -q 'Realy quit' && fail "the question stayed on the screen"
    keys 1b 1b
    wait_for 'Realy quit \?'
    keys 1b 1b
    wait_for 'Agents (ended|still running)'
    screen | grep -q 'Agents ended' || fail "not every agent ended"
    ;;
  greeting)
    # The shell's screen already shows the greeting: wait for the three rows of the new one.
    keys 1b 5b 32 38 7e  # Shift+F3
    wait_rows '1~^Switch wake up global 1$' '2~^Computer$' '3~^Greetings alice!$'
    ;;
  *)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac

if ((failures > 0)); then
  screen
  exit 1
fi
echo "PASS: $scenario"
