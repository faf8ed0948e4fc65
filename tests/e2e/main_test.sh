#!/usr/bin/env bash
# Runs the program `main` in a detached tmux terminal of 67 x 240 in a fresh directory, sends
# keys as exact bytes and reads back both the screen and everything the program wrote.
# Scenarios:
#   linux      TERM=linux: start-up lines in order, "Archives", a typed line reaches the shell,
#              F-keys switch agents, a plain key cancels the quit question, the quit and its
#              shut-down lines and files.
#   no_catalog without "main_game.txt" the start-up stops, non-zero, within seconds.
#   fvwm       TERM=xterm-256color: ESC O P switches to ORGANIZER; quit.
#   tsan       start and quit; nothing may be reported by ThreadSanitizer (when main is a
#              ThreadSanitizer build) and the exit status is 0.
#   home_end_xterm, home_end_screen  TERM=xterm or screen: every Home and End sequence (and
#              tmux's own Home and End keys) in MANAGER moves the selection to the first or
#              the last project, and in a MONEYBOX field types nothing; the agent stays.
#   stray_keys TERM=xterm: Esc Esc, Esc Esc, F1 sent at once, and Esc Esc, then F1 to confirm:
#              `main` ends and a `read` run right after it in the pane finds no byte left.
#   esc_keys   TERM=xterm: Esc pressed alone, then F2, opens DIALOG from the shell and from
#              MENU; Ctrl-F1, Alt-F2, Ctrl-F9 and Alt-F12 (as bytes, and tmux's own C-F1 and
#              M-F2) type nothing into a MONEYBOX field and switch nothing.
# Usage: main_test.sh SCENARIO path/to/main
set -u
scenario=$1
program=$(realpath "$2")
socket="pelora-main-$$-$RANDOM"
work=$(mktemp -d)
limit=120
[[ $scenario == tsan ]] && limit=300

source "$(dirname "$0")/tmux_lib.sh"
# Each of the given texts as it occurs in the output, in order of occurrence.
# A line counts when it is the text, or ends with it after screen drawing (an escape sequence)
# that an agent wrote without a line end; a plain line that merely ends with it does not.
lines_among() {
  said | awk -v texts="$(printf '%s\n' "$@")" '
    BEGIN { n = split(texts, t, "\n") }
    { for (i = 1; i <= n; i++) {
        if (t[i] == "") continue
        tail = substr($0, length($0) - length(t[i]) + 1)
        if ($0 == t[i] || (index($0, "\033") > 0 && tail == t[i])) { print t[i]; break }
      } }'
}

# The pane waits for one Enter, so that the output is recorded from the first line on.
# With `after` set, that bash script runs in the pane once `main` has ended.
start() {
  local term=$1
  on_tmux new-session -d -x 240 -y 67 -c "$work" \
    "env TERM='$term' HOME='$work' TSAN_OPTIONS='halt_on_error=1 exitcode=66' sh -c 'read go; \"$program\" -g 67x240 2>\"$work/stderr.log\"; echo \$? > \"$work/status\"${after:+; bash \"$after\"}'" \
    || { echo "FAIL: tmux"; exit 1; }
  on_tmux set-option -g remain-on-exit on >/dev/null
  on_tmux pipe-pane -o "cat >> '$work/said.log'"
  keys 0d
}

# No byte sent to the pane is left unread in its terminal.
tty_drained() {
  python3 - "$(on_tmux display-message -p '#{pane_tty}')" <<'PY'
import fcntl, os, struct, sys, termios
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
waiting = struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]
sys.exit(waiting != 0)
PY
}

check_shut_down() {
  [[ $(cat "$work/status") == 0 ]] || fail "exit status $(cat "$work/status")"
  local expected=("Halting CPU process..." "CPU process halted." "Halting message box"
                  "Message box halted" "Halting Servers" "End of Ctrl_C_Process")
  [[ $(lines_among "${expected[@]}") == "$(printf '%s\n' "${expected[@]}")" ]] ||
    fail "shut-down lines: $(lines_among "${expected[@]}" | tr '\n' '|')"
  for f in Projects.lst Archives/Projects.lst nimb-logs.txt main_game.txt; do
    [[ -f $work/$f ]] || fail "$f not written"
  done
  # Both project lists are saved even when empty, so that a removed project stays removed.
  [[ -s $work/Archives/Projects.lst ]] && fail "Archives/Projects.lst not empty"
  for f in q-bank.txt hardstock.txt softstock.txt; do
    [[ -e $work/$f ]] && fail "$f written"
  done
  [[ -s $work/main_game.txt ]] && fail "main_game.txt not empty"
  [[ -s $work/stderr.log ]] && { fail "errors reported"; cat "$work/stderr.log"; }
}

case $scenario in
  linux | tsan)
    : > "$work/main_game.txt"
    start linux
    wait_until "Console ok!" said_has "Console ok!"
    expected=("Going to set parameters..." "Going to make Agence..." "Step 0" "Step 1"
              "Going to Term initialization..." "Going to restore Organizer..."
              "Going to set App.Initialized..." "initialized" "Going to restore Billed..."
              "Going to restore Charged..." "Going to set App.Initialized..."
              "Going to restore Billed..." "Going to restore Charged..." "Loading stocks..."
              "Done." "CPU ok!" "Console ok!")
    [[ $(lines_among "${expected[@]}") == "$(printf '%s\n' "${expected[@]}")" ]] ||
      fail "start-up lines: $(lines_among "${expected[@]}" | tr '\n' '|')"
    said | grep -q "Loading Projects.lst" && fail "projects announced without a file"
    [[ -d $work/Archives ]] || fail "Archives not made"
    if [[ $scenario == linux ]]; then
      # A line typed into the shell runs there.
      keys 65 63 68 6f 20 70 65 6c 6f 72 61 5f 24 28 28 36 2a 37 29 29 0d  # echo pelora_$((6*7))
      wait_until "the shell's answer" screen_has '^pelora_42'
      keys 1b 5b 32 30 7e  # F9: LOG
      wait_until "the LOG agent" screen_has '^\| NONE +: '
      keys 1b 5b 32 38 7e  # Shift+F3: AGENT
      # The line comes before the switch; the shell's screen also greets: wait for both.
      wait_until "the Maj+F3 line" said_holds ' -- Maj+F3'
      wait_until "the AGENT agent" screen_has 'Switch wake up global 1'
      wait_until "the AGENT agent" screen_has '^Greetings '
      # The switch clears the screen and wakes LOG, a half-screen agent, in the right half; the
      # COMPUTER agent's lines go to the left, LOG's table staying on their rows.
      screen_has '^Computer( |$)' || fail "no Computer line"
      screen | cut -c121- | grep -qE '^\| NONE +: ' || fail "LOG not in the right half"
      screen | cut -c1-120 | grep -qE '^\| NONE +: ' && fail "LOG left in the left half"

      keys 1b 5b 32 31 7e  # F10: MENU
      wait_until "the MENU agent" screen_has 'MENU'
      keys 1b 1b            # back to the shell
      wait_until "the shell" screen_has '\$ *$'
      # Asked to quit, a plain key cancels: the shell comes back with the key typed into it.
      keys 1b 1b
      wait_until "the quit question" screen_has 'Realy quit \?'
      keys 71                # q
      wait_until "the shell again" screen_has '\$ q$'
      screen_has 'Realy quit' && fail "the question stayed after a plain key"
      keys 7f                # erased
      wait_until "the key erased" screen_has '\$ *$'
    fi
    quit_from_shell
    check_shut_down
    ;;
  no_catalog)
    start linux
    wait_until "the end of main" ended
    said_has "Products file : main_game.txt : not found." || fail "no not-found line"
    said_has "Step 1" || fail "no Step 1"
    [[ $(cat "$work/status") != 0 ]] || fail "exit status 0"
    [[ -e $work/main_game.txt ]] && fail "main_game.txt made"
    ;;
  fvwm)
    : > "$work/main_game.txt"
    start xterm-256color
    wait_until "Console ok!" said_has "Console ok!"
    wait_until "the shell prompt" screen_has '^FVWM:'
    keys 1b 4f 50  # ESC O P: F1 of the fvwm terminal
    wait_until "the ORGANIZER agent" screen_has 'Obj = null'
    keys 1b 5b 32 31 7e  # F10: MENU
    wait_until "the MENU agent" screen_has 'MENU'
    keys 1b 1b
    wait_until "the shell" screen_has '^FVWM:'
    quit_from_shell
    check_shut_down
    ;;
  home_end_xterm | home_end_screen)
    : > "$work/main_game.txt"
    mkdir -p "$work/Ledger-1.4.12c"
    printf '1.4.12c\n' > "$work/Ledger-1.4.12c/Versions.lst"
    printf 'Ledger\nLedger\n' > "$work/Ledger-1.4.12c/Project.lst"
    printf 'nobody\n' > "$work/Ledger-1.4.12c/Copyright"
    printf 'Ledger-1.4.12c  3.60000000000000000E+03\n' > "$work/Projects.lst"
    start "${scenario#home_end_}"
    wait_until "Console ok!" said_has "Console ok!"
    wait_until "the shell prompt" screen_has '^FVWM:'
    # The top rows of the Ledger box and of the blank project's box, bold when selected.
    bold_row() { on_tmux capture-pane -e -p 2>/dev/null | sed -n "${1}p" | grep -qF $'\e[1m'; }
    selected() {  # 7 or 12
      local other=$((19 - $1))
      bold_row "$1" && ! bold_row "$other"
    }
    keys 1b 4f 53  # F4: MANAGER
    wait_until "the projects page" screen_has '^\|\|Project Name : Ledger '
    wait_until "Ledger selected" selected 7
    ends=("1b 5b 34 7e" "1b 5b 38 7e" "1b 4f 46" "1b 5b 46" End)
    homes=("1b 5b 31 7e" "1b 5b 37 7e" "1b 4f 48" "1b 5b 48" Home)
    for i in "${!ends[@]}"; do
      # shellcheck disable=SC2086
      if [[ ${ends[i]} == End ]]; then on_tmux send-keys End; else keys ${ends[i]}; fi
      wait_until "End (${ends[i]}): the blank project selected" selected 12
      # shellcheck disable=SC2086
      if [[ ${homes[i]} == Home ]]; then on_tmux send-keys Home; else keys ${homes[i]}; fi
      wait_until "Home (${homes[i]}): Ledger selected" selected 7
    done
    screen_has 'Moneybox' && fail "End left MANAGER"
    keys 1b 5b 31 35 7e  # F5: MONEYBOX, its Name field
    wait_until "the DEAL_IN page" screen_has 'Moneybox DealIn'
    for i in "${!ends[@]}"; do
      # shellcheck disable=SC2086
      if [[ ${ends[i]} == End ]]; then on_tmux send-keys End Home; else keys ${ends[i]} ${homes[i]}; fi
    done
    type_text "Zq"
    wait_until "the typed name" screen_has 'Zq'
    screen_has '[0-9~]Zq|~' && fail "Home or End typed into the field"
    screen_has 'Moneybox DealIn' || fail "Home or End left MONEYBOX"
    keys 1b 5b 32 31 7e  # F10: MENU
    wait_until "the MENU agent" screen_has 'Main menu'
    keys 1b 1b
    wait_until "the shell" screen_has '^FVWM:'
    quit_from_shell
    ;;
  stray_keys)
    : > "$work/main_game.txt"
    # Run right after `main` in the same pane: whatever `main` left unread would be read here.
    after=$work/after.sh
    cat > "$after" <<SCRIPT
if read -r -s -t 2 -n 1 key; then printf 'pending %q\n' "\$key"; else echo none; fi > "$work/pending"
SCRIPT
    # Esc Esc, Esc Esc and F1 sent at once; then Esc Esc, and F1 to confirm.
    for confirm in "1b 1b 1b 1b 1b 4f 50" "1b 4f 50"; do
      end_tmux
      rm -f "$work/status" "$work/said.log" "$work/pending"
      start xterm
      wait_until "Console ok!" said_has "Console ok!"
      wait_until "the shell prompt" screen_has '^FVWM:'
      if [[ $confirm == "1b 4f 50" ]]; then
        keys 1b 1b
        wait_until "the quit question" screen_has 'Realy quit \?'
      fi
      # shellcheck disable=SC2086
      keys $confirm
      wait_until "the end of main" ended
      wait_until "the read after main" test -s "$work/pending"
      [[ $(cat "$work/pending") == none ]] || fail "after [$confirm]: $(cat "$work/pending")"
      check_shut_down
    done
    ;;
  esc_keys)
    : > "$work/main_game.txt"
    start xterm
    wait_until "Console ok!" said_has "Console ok!"
    wait_until "the shell prompt" screen_has '^FVWM:'
    # A lone Esc press: the pause parts it from the next key, as a user's hands do. It counts
    # from the moment `main` has read the Esc, which a loaded machine may delay.
    lone_esc() { keys 1b; wait_until "main to read the Esc" tty_drained; sleep 0.4; }
    lone_esc
    keys 1b 4f 51  # F2
    wait_until "DIALOG after Esc, F2 from the shell" screen_has 'two esc to quit'
    keys 1b 5b 32 31 7e  # F10: MENU
    wait_until "the MENU agent" screen_has 'Main menu'
    lone_esc
    keys 1b 4f 51
    wait_until "DIALOG after Esc, F2 from MENU" screen_has 'two esc to quit'
    screen_has 'Main menu' && fail "MENU left on the screen"
    keys 1b 5b 31 35 7e  # F5: MONEYBOX, its Name field
    wait_until "the DEAL_IN page" screen_has 'Moneybox DealIn'
    keys 1b 5b 31 3b 35 50  # Ctrl-F1
    keys 1b 5b 31 3b 33 51  # Alt-F2
    keys 1b 5b 32 30 3b 35 7e  # Ctrl-F9
    keys 1b 5b 32 34 3b 33 7e  # Alt-F12
    on_tmux send-keys C-F1 M-F2
    type_text "Zq"
    wait_until "the typed name" screen_has 'Zq'
    screen_has '^\|Name      : Zq +\|' || fail "the field holds more: $(screen | grep '^|Name ')"
    screen_has 'Moneybox DealIn' || fail "a modified key left MONEYBOX"
    # Back to the shell: nothing was typed there either.
    keys 1b 5b 32 31 7e
    wait_until "the MENU agent" screen_has 'Main menu'
    keys 1b 1b
    wait_until "the shell" screen_has '^FVWM:'
    screen_has 'OQ|PQ' && fail "keys typed into the shell"
    quit_from_shell
    check_shut_down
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
