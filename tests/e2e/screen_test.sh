#!/usr/bin/env bash
# Runs the window demo in a detached tmux terminal of 67 x 240 with TERM=linux and reads the
# screen back: frame characters where they belong, and the colour of frame, mark and text.
# Usage: screen_test.sh path/to/window_demo
set -u
demo=$1
socket="pelora-screen-$$-$RANDOM"
e=$'\e'
failures=0

on_tmux() { TERM=linux tmux -L "$socket" -f /dev/null "$@"; }
trap 'on_tmux kill-server >/dev/null 2>&1' EXIT

fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
expect_line() {  # name actual expected
  [[ $2 == "$3" ]] || fail "$1: got [$2], want [$3]"
}
expect_in_order() {  # name actual part... : each part literally, in this order
  local name=$1 actual=$2 rest=$2 part
  shift 2
  for part in "$@"; do
    if [[ $rest != *"$part"* ]]; then
      fail "$name: [${part//$e/ESC}] missing or out of order in [${actual//$e/ESC}]"
      return
    fi
    rest=${rest#*"$part"}
  done
}
dashes() { printf '%*s' "$1" '' | tr ' ' '-'; }
blanks() { printf '%*s' "$1" ''; }

on_tmux new-session -d -x 240 -y 67 "env TERM=linux '$demo'" || { echo "FAIL: tmux"; exit 1; }

# Wait for the drawing to finish, within a bounded time.
deadline=$((SECONDS + 120))
until on_tmux capture-pane -p 2>/dev/null | grep -q READY; do
  if ((SECONDS >= deadline)); then
    echo "FAIL: the drawing did not appear"
    on_tmux capture-pane -p
    exit 1
  fi
  sleep 0.1
done

mapfile -t plain < <(on_tmux capture-pane -p)
mapfile -t coloured < <(on_tmux capture-pane -p -e)

# Window of 9 x 70 at line 2, column 3: index i is terminal line i + 1.
expect_line "top border" "${plain[1]}" "  +$(dashes 65)[X]+"
expect_line "blank interior" "${plain[3]}" "  |$(blanks 68)|"
expect_line "bottom border" "${plain[9]}" "  +$(dashes 68)+"
expect_line "text line" "${plain[2]}" "  | Hello from the console windows$(blanks 37)|"
expect_in_order "tabbed text" "${plain[4]}" "  |     Tabbed d"
expect_in_order "refused window" "${plain[6]}" \
  "  | refused: q-ansi-windows:152 instantiated at main:220 " "|"
for i in 63 64 65 66; do
  expect_line "line $((i + 1)) untouched by the refused window" "${plain[$i]:-}" ""
done

# Bold window of 4 x 20 at line 12 with centred text.
expect_line "bold top border" "${plain[11]}" "  +$(dashes 15)[X]+"
expect_line "centred text" "${plain[12]}" "  |      Centre      |"
expect_line "bold bottom border" "${plain[14]}" "  +$(dashes 18)+"

# Colours: frame blue, mark red, text green then yellow; bold frame cyan with a plain magenta
# mark and plain white centred text.
expect_in_order "frame and mark" "${coloured[1]}" "  ${e}[34m+-" "[${e}[31mX${e}[34m]+"
expect_in_order "text colour" "${coloured[2]}" \
  "${e}[34m| ${e}[32mHello from the console windows${e}[34m" "|"
expect_in_order "tabbed text colour" "${coloured[4]}" "${e}[33m" "Tabbed"
expect_in_order "bold frame, plain mark" "${coloured[11]}" \
  "${e}[1m${e}[36m+-" "[${e}[0m${e}[35m" "X${e}[1m${e}[36m]+"
expect_in_order "plain centred text" "${coloured[12]}" \
  "${e}[1m${e}[36m|" "${e}[0m${e}[37m" "Centre${e}[1m${e}[36m" "|"

if ((failures > 0)); then
  printf '%s\n' "${plain[@]:0:16}"
  exit 1
fi
echo "screen test passed"
