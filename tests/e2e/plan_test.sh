#!/usr/bin/env bash
# Runs plan_demo in a detached tmux terminal of 67 x 240 with TERM=linux, in a folder holding
# the three data sets, and reads the plan window back (rows 3 to 22, columns 120 to 179).
# Usage: plan_test.sh path/to/plan_demo
set -u
demo=$1
socket="pelora-plan-$$-$RANDOM"
work=$(mktemp -d)
source "$(dirname "$0")/tmux_lib.sh"

expect_line() {  # name actual expected
  [[ $2 == "$3" ]] || fail "$1: got [$2], want [$3]"
}
dashes() { printf '%*s' "$1" '' | tr ' ' '-'; }
blanks() { printf '%*s' "$1" ''; }
# Interior line k of the plan window: row 3 + k, inside the borders, trailing blanks removed.
interior() {
  local text
  text=$(row $((3 + $1)))
  text=${text:120:58}
  echo "${text%"${text##*[! ]}"}"
}

mkdir -p "$work/data/sets"
printf 'Books\n2.5\n' >"$work/data/sets/content.txt"
# The second event does not read: it ends the file, so "Later" is never loaded.
printf 'Dentist\n2024-05-02 08:30:00\n90\nBroken\nnot a date\n5\nLater\n2024-05-03 08:00:00\n60\n' \
  >"$work/data/sets/event.txt"
printf 'Sweep\n' >"$work/data/sets/job.txt"

on_tmux new-session -d -x 240 -y 67 -c "$work" \
  "env TERM=linux '$demo' 2>'$work/stderr'; echo \"exit=\$?\"; exec sleep 600" ||
  { echo "FAIL: tmux"; exit 1; }
wait_for 'exit=[0-9]+'

expect_line "status" "$(screen | grep -oE 'exit=[0-9]+')" "exit=0"
screen | grep -q '^plan done' || fail "no [plan done] line"
expect_line "row 2 above the window" "$(row 2)" ""
expect_line "top border" "$(row 3)" "$(blanks 119)+$(dashes 55)[X]+"
expect_line "bottom border" "$(row 22)" "$(blanks 119)+$(dashes 58)+"
for r in $(seq 4 21); do
  line=$(row "$r")
  [[ ${line:119:1} == "|" && ${line:178:1} == "|" && ${#line} -eq 179 ]] ||
    fail "row $r: borders at columns 120 and 179 expected, got [$line]"
done
expect_line "line 1" "$(interior 1)" "Content : Books"
expect_line "line 2" "$(interior 2)" "Price :  2.50000E+00"
expect_line "line 3" "$(interior 3)" "Event : Dentist"
expect_line "line 4" "$(interior 4)" "Event date : 2024-05-02 08:30:00"
expect_line "line 5" "$(interior 5)" "Duration : 00:01:30"
expect_line "line 6" "$(interior 6)" "Job : Sweep"
expect_line "line 7" "$(interior 7)" ""
screen | grep -q Later && fail "the record after the failing one was loaded"
grep -q 'event.txt' "$work/stderr" || fail "no line on standard error for the failing record"

if ((failures > 0)); then
  screen | sed -n '1,25p'
  exit 1
fi
echo "plan test passed"
