# Shared by the tmux-driven end-to-end tests: source it after setting `socket` (a tmux server
# of the test's own) and `work` (a scratch folder removed at exit). A pane that runs `main`
# records its output in $work/said.log (pipe-pane), its standard error in $work/stderr.log
# and its exit status in $work/status.
failures=0

on_tmux() { TERM=linux tmux -L "$socket" -f /dev/null "$@"; }
# Ends this test's tmux server and waits until its process is gone (or a zombie): a client
# started while the old server is still going away can reach it and fail.
end_tmux() {
  local pid state deadline=$((SECONDS + 60))
  pid=$(on_tmux display-message -p '#{pid}' 2>/dev/null) || pid=
  on_tmux kill-server >/dev/null 2>&1
  [[ $pid =~ ^[0-9]+$ ]] || return 0
  while state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null) && [[ ${state%% *} != Z ]]; do
    if ((SECONDS >= deadline)); then
      echo "tmux server $pid still there after its kill"
      return 0
    fi
    pause 0.02
  done
}
# A `main` that the end of its tmux server did not stop (one killed during its start-up) must
# not outlive the test and hold the ports: whatever still works in the scratch folder ends.
end_leftovers() {
  local p cwd
  for p in /proc/[0-9]*; do
    [[ ${p#/proc/} == "$$" || ${p#/proc/} == "$BASHPID" ]] && continue
    cwd=$(readlink "$p/cwd" 2>/dev/null) || continue
    [[ $cwd == "$work" || $cwd == "$work"/* ]] && kill -KILL "${p#/proc/}" 2>/dev/null
  done
}
trap 'on_tmux kill-server >/dev/null 2>&1; end_leftovers; rm -rf "$work"' EXIT

# Sleeps without a process of its own: a read on a pipe that nobody writes, timed out. Tests
# poll side by side, and the processes of their polls cost the processors more than the
# programs under test.
exec {pause_fd}<> <(:)
pause() { read -r -t "$1" -u "$pause_fd" _ || true; }
# The pause between two polls of a wait, `gap_ms` (set by the wait to 0 at its start): 20 ms
# at first, then 10 ms longer each time up to a quarter of a second, so that a quick answer is
# seen at once and a long wait polls a few times a second.
poll_pause() {
  gap_ms=$((gap_ms < 20 ? 20 : gap_ms < 250 ? gap_ms + 10 : 250))
  local seconds
  printf -v seconds '%d.%03d' $((gap_ms / 1000)) $((gap_ms % 1000))
  pause "$seconds"
}

fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
screen() { on_tmux capture-pane -p 2>/dev/null; }
keys() { on_tmux send-keys -H "$@"; }
type_text() { on_tmux send-keys -l "$1"; }
enter() { on_tmux send-keys Enter; }
row() { screen | sed -n "${1}p"; }
# Bound of every wait: a safety net, not a measure. Tests run side by side with builds and
# other tests, on as few as two busy cores.
wait_limit=120
# Waits until the screen holds the pattern (grep -E), at most wait_limit seconds. A pattern
# that the screen before the keys also held proves nothing: wait with wait_rows then.
wait_for() {
  local deadline=$((SECONDS + wait_limit))
  local gap_ms=0
  until screen | grep -qE -- "$1"; do
    if ((SECONDS >= deadline)); then
      fail "timed out waiting for [$1]"
      screen
      exit 1
    fi
    poll_pause
  done
}
# Waits until each given row of one screen capture matches its pattern: "N~regex" (bash =~),
# at most wait_limit seconds. One capture for all rows, so a screen caught half-drawn, or the
# previous screen that already held one of the lines, is waited past rather than judged.
wait_rows() {
  local deadline=$((SECONDS + wait_limit)) pair shot row ok
  local gap_ms=0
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
    poll_pause
  done
}

# The order model's source and its item count in $work, as run.sh seeds them under the
# program's own version: WOPR reads its items there.
seed_order_model() {
  local version
  version=$(cd "$work" && "$program" -v 2>/dev/null | grep -xE '[0-9]+\.[0-9]+\.[0-9]+[a-z]')
  printf '\003\000\000\000' > "$work/qod.shared.id_count"
  mkdir -p "$work/main-$version/src/lib"
  cp "$(dirname "${BASH_SOURCE[0]}")/../../web/site/qod.ads" "$work/main-$version/src/lib/qod.ads"
}

# What the program wrote so far, line ends without CR.
said() { tr -d '\r' < "$work/said.log" 2>/dev/null; }
said_has() { said | grep -qxF -- "$1"; }
said_holds() { said | grep -qF -- "$1"; }  # agents may draw on the line before
screen_has() { screen | grep -qE -- "$1"; }
ended() { [[ -s $work/status ]]; }
# What a failed wait shows after the screen; a script may define its own.
report() {
  echo "--- output"; said | tail -n 30 | cut -c1-300 | cat -v
  echo "--- errors"; cat "$work/stderr.log" 2>/dev/null
}
# Waits until the command succeeds, at most `limit` seconds when the script sets it, else
# wait_limit.
wait_until() {
  local what=$1; shift
  local deadline=$((SECONDS + ${limit:-$wait_limit}))
  local gap_ms=0
  until "$@"; do
    if ((SECONDS >= deadline)); then
      fail "timed out waiting for $what"
      echo "--- screen"; screen; report
      exit 1
    fi
    poll_pause
  done
}

# Runs `program` in a fresh pane of `lines` x `columns` (67 x 240 unless the script sets them)
# working in $work, with TERM=linux, HOME=$work and the given `env` words before them
# ("LANG=C", "-u USER"). The pane waits for one Enter before it runs the program, so that
# said.log holds the output from its first line; the exit status goes to $work/status.
open_main() {
  local rows=${lines:-67} cols=${columns:-240}
  rm -f "$work/status" "$work/said.log"
  end_tmux
  on_tmux new-session -d -x "$cols" -y "$rows" -c "$work" \
    "env $* TERM=linux HOME='$work' sh -c 'read go; \"$program\" -g ${rows}x${cols} 2>\"$work/stderr.log\"; echo \$? > \"$work/status\"'" \
    || { echo "FAIL: tmux"; exit 1; }
  on_tmux set-option -g remain-on-exit on >/dev/null
  on_tmux pipe-pane -o "cat >> '$work/said.log'"
  keys 0d
}
# open_main, then waits for the shell's prompt.
start_main() {
  open_main "$@"
  wait_until "Console ok!" said_holds "Console ok!"
  wait_until "the shell prompt" screen_has '\$ *$'
}
# From the shell: the quit question, then the end of `main`, with status 0 and nothing on its
# standard error.
quit_from_shell() {
  keys 1b 1b
  wait_until "the quit question" screen_has 'Realy quit \?'
  keys 1b 1b
  wait_until "the end of main" ended
  [[ $(cat "$work/status") == 0 ]] || fail "exit status $(cat "$work/status")"
  [[ -s $work/stderr.log ]] && { fail "errors reported"; cat "$work/stderr.log"; }
  return 0
}
# F10 to the MENU, whose double escape goes back to the shell; then quit_from_shell.
quit_main() {
  keys 1b 5b 32 31 7e
  wait_until "the main menu" screen_has 'Main menu'
  keys 1b 1b
  wait_until "the shell" screen_has '\$ *$'
  quit_from_shell
}
