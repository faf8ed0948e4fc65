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
# Waits until the screen holds the pattern (grep -E), at most 15 seconds.
wait_for() {
  local deadline=$((SECONDS + 15))
  until screen | grep -qE -- "$1"; do
    if ((SECONDS >= deadline)); then
      fail "timed out waiting for [$1]"
      screen
      exit 1
    fi
    sleep 0.05
  done
}
