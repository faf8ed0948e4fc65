# Shared by the tmux-driven end-to-end tests: source it after setting `socket` (a tmux server
# of the test's own) and `work` (a scratch folder removed at exit).
failures=0

on_tmux() { TERM=linux tmux -L "$socket" -f /dev/null "$@"; }
trap 'on_tmux kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
screen() { on_tmux capture-pane -p 2>/dev/null; }
keys() { on_tmux send-keys -H "$@"; }
type_text() { on_tmux send-keys -l "$1"; }
enter() { on_tmux send-keys Enter; }
row() { screen | sed -n "${1}p"; }
# Bound of every wait: generous, since tests run side by side with builds and other tests.
wait_limit=30
# Waits until the screen holds the pattern (grep -E), at most wait_limit seconds. A pattern
# that the screen before the keys also held proves nothing: wait with wait_rows then.
wait_for() {
  local deadline=$((SECONDS + wait_limit))
  until screen | grep -qE -- "$1"; do
    if ((SECONDS >= deadline)); then
      fail "timed out waiting for [$1]"
      screen
      exit 1
    fi
    sleep 0.05
  done
}
# Waits until each given row of one screen capture matches its pattern: "N~regex" (bash =~),
# at most wait_limit seconds. One capture for all rows, so a screen caught half-drawn, or the
# previous screen that already held one of the lines, is waited past rather than judged.
wait_rows() {
  local deadline=$((SECONDS + wait_limit)) pair shot row ok
  for (( ; ; )); do
    shot=$(screen)
    ok=1
    for pair in "$@"; do
      row=$(sed -n "${pair%%~*}p" <<<"$shot")
      [[ $row =~ ${pair#*~} ]] || { ok=0; break; }
    done
    ((ok)) && return 0
    if ((SECONDS >= deadline)); then
      fail "timed out waiting for rows: $*"
      echo "$shot"
      exit 1
    fi
    sleep 0.05
  done
}
