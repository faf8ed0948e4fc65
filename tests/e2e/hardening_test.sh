#!/usr/bin/env bash
# Runs `main` in a detached tmux terminal in a fresh directory and hurts it.
# Scenarios:
#   ctrl_c        Ctrl-C, Ctrl-\ and Ctrl-Z in the shell agent are keys: the program goes on.
#   hang_up       tmux kill-session (the terminal closes): the bank line is saved again,
#                 "nimb-logs.txt" written, no temporary file left.
#   terminate     kill -TERM: the same, and the exit status is 0 as after end of input.
#   crash         kill -SEGV: the terminal settings after equal those before.
#   cpu_hangs     a ~/bin/cpu that never returns: "CPU ok!" comes all the same, typed keys
#                 still show, the quit does not wait out the rest after the time-out, and the
#                 program ends with `main`. (How soon "CPU ok!" comes is measured by
#                 bench/main_startup.cpp, BM_Main_Cpu_Hangs.)
#   failing_save  "nimb-logs.txt" cannot be saved: one line names it, the catalogue after it is
#                 still written, the halts come in order, the exit status is not 0.
#   organizer     damaged "q-organizer.txt": cut after a child's name (loads), 300,000 levels
#                 (refused with the file and the line), a count of 2,000,000,000 with two
#                 children (loads); never a crash.
#   screens       a signal while a screen reads its own key (MONEYBOX "Invoice error", STOCKS
#                 "Stocks Error", WOPR "Enter name :", MENU "Arguments :"): `main` ends at
#                 once (the time is printed; the wait is bounded by 10 s), status 0, the
#                 bank line and the log table saved. SIGTERM at each; SIGHUP and SIGINT at
#                 one each.
#   programs      a signal while MENU runs a project's program, or the shell a command, that
#                 never ends and ignores the signal: `main` passes it on, ends the program and
#                 its children after a few seconds, and takes its ordered shut-down (bounded by
#                 15 s), status 0, files saved, the terminal's settings as before. SIGTERM at
#                 each; SIGHUP and SIGINT at one each.
# Usage: hardening_test.sh SCENARIO path/to/main
set -u
scenario=$1
program=$(realpath "$2")
socket="pelora-hard-$$-$RANDOM"
work=$(mktemp -d)
source "$(dirname "$0")/tmux_lib.sh"

gone() { ! kill -0 "$main_pid" 2>/dev/null; }
# Waits (bounded by `limit` seconds) until the check succeeds.
limit=$wait_limit
# Milliseconds since the epoch.
now_ms() { date +%s%3N; }

bank_line=$'Rent\t2024-01-31 09:30:00\t2024-02-01 00:00:00\t-500'
bank_saved=$'Rent\t2024-01-31 09:30:00\t2024-02-01 00:00:00\t-5.00000E+02'

# Ports 1970 and 1988 are the servers' own: another `main` on the machine (another test run)
# may still hold them; wait for them to be free, bounded.
ports_free() { ! ss -ltn 2>/dev/null | grep -qE ':(1970|1988)\b'; }

# The pane runs a shell that records the terminal's settings around `main` and its status.
# `main` is started by a shell that writes its own id to main.pid and then becomes `main`
# (exec): the test knows the process it started by its id, never by its name.
start() {
  rm -f "$work/stty.before" "$work/stty.after" "$work/status" "$work/said.log" "$work/main.pid"
  wait_until "ports 1970 and 1988 free" ports_free
  on_tmux new-session -d -x 240 -y 67 -c "$work" \
    "env TERM=linux HOME='$work' LANG=en_US.UTF-8 sh -c 'stty -g > \"$work/stty.before\"; read go; sh -c \"echo \\\$\\\$ > \\\"$work/main.pid\\\"; exec \\\"$program\\\" -g 67x240\" 2>\"$work/stderr.log\"; echo \$? > \"$work/status.tmp\"; stty -g > \"$work/stty.after\"; mv \"$work/status.tmp\" \"$work/status\"'" \
    || { echo "FAIL: tmux"; exit 1; }
  on_tmux set-option -g remain-on-exit on >/dev/null
  on_tmux pipe-pane -o "cat >> '$work/said.log'"
  wait_until "the pane's shell" test -s "$work/stty.before"
  started_ms=$(now_ms)
  keys 0d
  wait_until "main's process" eval 'main_pid=$(cat "$work/main.pid" 2>/dev/null); [[ -n $main_pid ]]'
}

quit() {
  keys 1b 1b
  wait_until "the quit question" screen_has 'Realy quit \?'
  keys 1b 1b
}

# After a shut-down asked from outside: the bank line saved again, the log table written,
# nothing left behind.
check_saved() {
  [[ $(cat "$work/q-bank.txt") == "$bank_saved" ]] || fail "q-bank.txt: [$(cat "$work/q-bank.txt")]"
  [[ -f $work/nimb-logs.txt ]] || fail "nimb-logs.txt not written"
  [[ -f $work/main_game.txt ]] || fail "main_game.txt gone"
  ls -A "$work" | grep -q '\.tmp$' && fail "temporary files left: $(ls -A "$work" | grep '\.tmp$')"
}

# Starts `main` afresh on the project Foo-1.2.3a and the bank line, up to its shell ($label
# names the case).
start_on_foo() {
  : > "$work/main_game.txt"
  printf 'Foo-1.2.3a  3.60000000000000000E+03\n' > "$work/Projects.lst"
  printf '%s\n' "$bank_line" > "$work/q-bank.txt"
  start
  wait_until "Console ok! ($label)" said_has "Console ok!"
  wait_until "the shell prompt ($label)" screen_has '^LINUX:'
}
# Sends $signal to `main`: it ends within $1 seconds by its ordered shut-down, with status 0,
# nothing on its standard error and its files saved.
signal_ends_in_order() {
  local sent_ms
  sent_ms=$(now_ms)
  kill "-$signal" "$main_pid"
  limit=$1 wait_until "the end of main ($label)" ended
  echo "$label: ended $(($(now_ms) - sent_ms)) ms after the signal"
  [[ $(cat "$work/status") == 0 ]] || fail "$label: exit status $(cat "$work/status")"
  [[ -s $work/stderr.log ]] && fail "$label: errors [$(cat "$work/stderr.log")]"
  said_has "Halting Servers" || fail "$label: no ordered shut-down"
  check_saved
}

case $scenario in
  ctrl_c)
    : > "$work/main_game.txt"
    start
    wait_until "Console ok!" said_has "Console ok!"
    wait_until "the shell prompt" screen_has '^LINUX:'
    keys 03 1c 1a  # Ctrl-C, Ctrl-\, Ctrl-Z
    type_text 'echo still_$((20+1))'
    enter
    wait_until "the shell's answer" screen_has '^still_21$'
    gone && fail "main ended"
    quit
    wait_until "the end of main" ended
    [[ $(cat "$work/status") == 0 ]] || fail "exit status $(cat "$work/status")"
    ;;
  hang_up | terminate)
    : > "$work/main_game.txt"
    printf '%s\n' "$bank_line" > "$work/q-bank.txt"
    start
    wait_until "Console ok!" said_has "Console ok!"
    wait_until "the shell prompt" screen_has '^LINUX:'
    if [[ $scenario == hang_up ]]; then
      on_tmux kill-session
      wait_until "the end of main" gone
    else
      kill -TERM "$main_pid"
      wait_until "the end of main" ended
      [[ $(cat "$work/status") == 0 ]] || fail "exit status $(cat "$work/status")"
      for line in "Halting CPU process..." "CPU process halted." "Halting message box" \
                  "Halting Servers"; do
        said_has "$line" || fail "no line [$line]"
      done
    fi
    check_saved
    ;;
  crash)
    : > "$work/main_game.txt"
    start
    wait_until "Console ok!" said_has "Console ok!"
    wait_until "the shell prompt" screen_has '^LINUX:'
    kill -SEGV "$main_pid"
    wait_until "the end of main" ended
    [[ $(cat "$work/status") == 139 ]] || fail "exit status $(cat "$work/status"), not SIGSEGV's"
    [[ $(cat "$work/stty.after") == "$(cat "$work/stty.before")" ]] ||
      fail "terminal settings: [$(cat "$work/stty.before")] became [$(cat "$work/stty.after")]"
    ;;
  cpu_hangs)
    : > "$work/main_game.txt"
    mkdir -p "$work/bin"
    # The measuring program records its id (it becomes the sleep), so that the test can tell
    # whether that very process outlived `main`.
    printf '#!/bin/sh\necho $$ > "$HOME/cpu.pid"\nexec sleep 100000\n' > "$work/bin/cpu"
    chmod +x "$work/bin/cpu"
    start
    # The program sleeps for days: "CPU ok!" at all shows that the measure gave up on it.
    wait_until "CPU ok!" said_holds "CPU ok!"
    echo "CPU ok! after $(($(now_ms) - started_ms)) ms"
    wait_until "the shell prompt" screen_has '^LINUX:'
    type_text 'typed_through'
    wait_until "the typed keys" screen_has 'typed_through$'
    keys 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f 7f
    quit
    quit_ms=$(now_ms)
    # Well within the 30 s rest that follows the time-out: the quit does not wait it out.
    limit=20 wait_until "the end of main before the rest is over" ended
    echo "quit took $(($(now_ms) - quit_ms)) ms"
    [[ $(cat "$work/status") == 0 ]] || fail "exit status $(cat "$work/status")"
    cpu_pid=$(cat "$work/cpu.pid" 2>/dev/null)
    [[ -n $cpu_pid ]] || fail "the measuring program never ran"
    if [[ -n $cpu_pid ]] && kill -0 "$cpu_pid" 2>/dev/null; then
      fail "the measuring program still runs"
      kill -KILL "$cpu_pid"
    fi
    ;;
  failing_save)
    : > "$work/main_game.txt"
    printf '%s\n' "$bank_line" > "$work/q-bank.txt"
    mkdir "$work/.nimb-logs.txt.tmp"  # the log table's temporary name is taken by a folder
    start
    wait_until "Console ok!" said_has "Console ok!"
    wait_until "the shell prompt" screen_has '^LINUX:'
    rm -f "$work/main_game.txt"        # so that its rewrite shows
    quit
    wait_until "the end of main" ended
    [[ $(cat "$work/status") != 0 ]] || fail "exit status 0"
    grep -q '^main: nimb-logs.txt not saved: ' "$work/stderr.log" ||
      fail "no line names the file: [$(cat "$work/stderr.log")]"
    (($(wc -l < "$work/stderr.log") == 1)) || fail "more than one line: [$(cat "$work/stderr.log")]"
    [[ -f $work/main_game.txt ]] || fail "main_game.txt, saved after, not written"
    [[ $(cat "$work/q-bank.txt") == "$bank_saved" ]] || fail "q-bank.txt, saved before, not written"
    expected=("Halting CPU process..." "CPU process halted." "Halting message box"
              "Message box halted" "Halting Servers" "End of Ctrl_C_Process")
    [[ $(said | grep -oxF -f <(printf "%s\n" "${expected[@]}")) == "$(printf '%s\n' "${expected[@]}")" ]] ||
      fail "halts: $(said | grep -oxF -f <(printf "%s\n" "${expected[@]}") | tr '\n' '|')"
    ;;
  organizer)
    object() { printf 'UNIVERSE\n 1\n2024-05-02 08:30:00\n%s\n %s\n 0\n' "$1" "$2"; }
    run_with() {  # name: runs main on the organizer file made by the caller, then quits
      : > "$work/main_game.txt"
      start
      wait_until "Console ok! or the end ($1)" eval 'said_has "Console ok!" || ended'
      if ! ended; then
        wait_until "the shell prompt ($1)" screen_has '^LINUX:'
        quit
        wait_until "the end of main ($1)" ended
      fi
      end_tmux
      local status; status=$(cat "$work/status")
      ((status < 128)) || fail "$1: killed by a signal (status $status)"
    }
    # Cut right after a child's name.
    { object R 2; printf 'UNIVERSE\n 1\n2024-05-02 08:30:00\nA'; } > "$work/q-organizer.txt"
    run_with cut
    [[ $(cat "$work/status") == 0 ]] || fail "cut: status $(cat "$work/status"): $(cat "$work/stderr.log")"
    # A count of 2,000,000,000 with two children.
    { object R 2000000000; object A 0; object B 0; } > "$work/q-organizer.txt"
    run_with count
    [[ $(cat "$work/status") == 0 ]] || fail "count: status $(cat "$work/status"): $(cat "$work/stderr.log")"
    # 300,000 levels deep.
    awk 'BEGIN { for (i = 0; i < 300000; i++) printf "UNIVERSE\n 1\n2024-05-02 08:30:00\nn\n 1\n 0\n" }' \
      > "$work/q-organizer.txt"
    run_with deep
    [[ $(cat "$work/status") != 0 ]] || fail "deep: not refused"
    grep -qE 'q-organizer\.txt:[0-9]+: objects nested deeper than [0-9]+ levels' "$work/stderr.log" ||
      fail "deep: no file and line: [$(cat "$work/stderr.log")]"
    ;;
  screens)
    # The ways to each screen, from the shell of a fresh start (TERM=linux key sequences).
    to_invoice_error() {  # F5, a purchase with no money at hand, Ctrl-T
      keys 1b 5b 5b 45
      wait_until "the DEAL_IN page" screen_has 'Moneybox DealIn'
      local field
      for field in Disk 10.50 3 20; do type_text "$field"; keys 0a; done
      wait_until "the total" screen_has 'Total TTC :  37\.80'
      keys 14
    }
    to_stocks_error() {  # F7, a stock that does not exist
      keys 1b 5b 31 38 7e
      wait_until "the STOCKS page" screen_has 'Stocks : Update stock'
      type_text Disk; keys 0a; type_text 5; keys 0a
    }
    to_enter_name() {  # Shift+F4, "Add product"
      keys 1b 5b 32 39 7e
      wait_until "the WOPR menu" screen_has 'W\. O\. P\. R\. menu'
      keys 1b 5b 42 0d
    }
    to_arguments() {  # F10, the projects menu, the project Foo
      keys 1b 5b 32 31 7e
      wait_until "the main menu" screen_has 'Main menu'
      keys 0d
      wait_until "the projects menu" screen_has 'Foo-1\.2\.3a'
      keys 1b 5b 42 0d
    }
    project=$work/Foo-1.2.3a
    mkdir -p "$project/bin"
    printf '1.2.3a\n' > "$project/Versions.lst"
    printf 'Foo\nA test project\ncore\n' > "$project/Project.lst"
    printf 'Copyright (C) the tester\n' > "$project/Copyright"
    printf '#!/bin/sh\ntouch ran\n' > "$project/bin/Foo"
    chmod +x "$project/bin/Foo"
    # way | what the screen shows | signal
    table=(
      "to_invoice_error|^Press any key to continue|TERM"
      "to_stocks_error|^Stocks Error$|TERM"
      "to_enter_name|Enter name :|TERM"
      "to_arguments|Arguments :|TERM"
      "to_invoice_error|^Press any key to continue|HUP"
      "to_enter_name|Enter name :|INT"
    )
    for entry in "${table[@]}"; do
      IFS='|' read -r way shown signal <<<"$entry"
      label="$way SIG$signal"
      end_tmux
      find "$work" -mindepth 1 -maxdepth 1 ! -name Foo-1.2.3a -exec rm -rf {} +
      seed_order_model
      start_on_foo
      "$way"
      wait_until "the screen ($label)" screen_has "$shown"
      signal_ends_in_order 60
      [[ -e $project/ran ]] && fail "$label: the program ran"
    done
    ;;
  programs)
    # The program ignores the three signals, as does the child it leaves in its group; both
    # record their ids, so that the test can tell whether those very processes outlived `main`.
    never_ends='trap "" TERM HUP INT; sh -c "sleep 100000" & echo "$$ $!" > "$HOME/ran.pids"; while :; do sleep 1; done'
    project=$work/Foo-1.2.3a
    mkdir -p "$project/bin"
    printf '1.2.3a\n' > "$project/Versions.lst"
    printf 'Foo\nA test project\ncore\n' > "$project/Project.lst"
    printf 'Copyright (C) the tester\n' > "$project/Copyright"
    printf '#!/bin/sh\n%s\n' "$never_ends" > "$project/bin/Foo"
    chmod +x "$project/bin/Foo"
    mkdir -p "$work/bin"
    printf '#!/bin/sh\n%s\n' "$never_ends" > "$work/bin/neverend"
    chmod +x "$work/bin/neverend"
    from_menu() {  # F10, the projects menu, the project Foo, no arguments
      keys 1b 5b 32 31 7e
      wait_until "the main menu" screen_has 'Main menu'
      keys 0d
      wait_until "the projects menu" screen_has 'Foo-1\.2\.3a'
      keys 1b 5b 42 0d
      wait_until "the arguments prompt" screen_has 'Arguments :'
      keys 0d
    }
    from_shell() {
      type_text "$work/bin/neverend"
      enter
    }
    # way | signal
    table=("from_menu|TERM" "from_shell|TERM" "from_menu|HUP" "from_shell|INT")
    for entry in "${table[@]}"; do
      IFS='|' read -r way signal <<<"$entry"
      label="$way SIG$signal"
      end_tmux
      find "$work" -mindepth 1 -maxdepth 1 ! -name Foo-1.2.3a ! -name bin -exec rm -rf {} +
      start_on_foo
      "$way"
      wait_until "the program ($label)" test -s "$work/ran.pids"
      read -r ran_pid child_pid < "$work/ran.pids"
      signal_ends_in_order 30
      [[ $(cat "$work/stty.after") == "$(cat "$work/stty.before")" ]] ||
        fail "$label: terminal settings: [$(cat "$work/stty.before")] became [$(cat "$work/stty.after")]"
      for pid in "$ran_pid" "$child_pid"; do
        # Gone, or ended and not yet reaped by whoever took it over.
        state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null)
        if [[ -n $state && ${state%% *} != Z ]]; then
          fail "$label: process $pid of the program still runs"
          kill -KILL "$pid"
        fi
      done
    done
    ;;
  *)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac

if ((failures > 0)); then
  echo "--- screen"; screen; echo "--- output"; said | tail -40; echo "--- errors"
  cat "$work/stderr.log" 2>/dev/null
  exit 1
fi
echo "PASS: $scenario"
