#!/usr/bin/env bash
# Drives the command shell of the agency harness in a detached tmux terminal of 67 x 240 with
# TERM=linux and reads the screen back.
# Scenarios: commands (outside command, history, completion, aliases and variables),
# escape (the double escape leaves the quit question alone until a key brings the shell back).
# Usage: shell_test.sh SCENARIO path/to/agency_harness
set -u
scenario=$1
harness=$(realpath "$2")
socket="pelora-shell-$$-$RANDOM"
work=$(mktemp -d)
source "$(dirname "$0")/tmux_lib.sh"
# The prompt: terminal kind, blank usage (no measuring program), UTC time, total, "$" (the
# blank after it is trailing on an empty line, and tmux drops trailing blanks).
prompt='LINUX:      : [0-9]{2}:[0-9]{2}:[0-9]{2}: 0\.00\$'

touch "$work/unique_e2e_file.txt"
on_tmux new-session -d -x 240 -y 67 -c "$work" \
  "env TERM=linux USER=alice HOME='$work' '$harness'" || { echo "FAIL: tmux"; exit 1; }
on_tmux set-option -g remain-on-exit on >/dev/null
wait_for 'Greetings alice!'
wait_for "^$prompt"

case $scenario in
  commands)
    type_text 'echo sum_$((40+2)) > out.txt; cat out.txt'
    enter
    wait_for '^sum_42$'
    keys 1b 5b 41  # up arrow: the line comes back from the history
    wait_for "^$prompt "'echo sum_\$\(\(40\+2\)\) > out\.txt; cat out\.txt'
    keys 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f \
      7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f
    wait_for "^$prompt"'$'
    type_text 'wc -c uniq'
    on_tmux send-keys Tab
    wait_for "^${prompt} wc -c .*unique_e2e_file\.txt"
    enter
    wait_for '^0 .*unique_e2e_file\.txt$'
    type_text 'alias hi="echo from_alias"'
    enter
    type_text 'hi again'
    enter
    wait_for '^from_alias again$'
    type_text 'set v=42'
    enter
    type_text 'put_line v'
    enter
    wait_for '^ 42$'
    type_text 'no_such_program_e2e'
    enter
    wait_for '^Command not found$'
    ;;
  escape)
    type_text 'ab'
    keys 1b 1b  # double escape in the shell
    wait_for 'Realy quit \?'
    # An absence, so a bounded pause: the prompt ticks every second, and no tick may draw
    # over the question.
    sleep 1.2
    (($(screen | grep -c .) == 1)) || fail "something was drawn over the question"
    [[ $(screen | head -1) == "Realy quit ?"* ]] || fail "row 1: [$(screen | head -1)]"
    keys 63     # a plain key brings the shell back and is typed
    wait_for 'Greetings alice!'
    wait_for "^${prompt} abc"
    keys 1b 1b
    wait_for 'Realy quit \?'
    keys 1b 1b
    wait_for 'Agents (ended|still running)'
    screen | grep -q 'Agents ended' || fail "not every agent ended"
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
