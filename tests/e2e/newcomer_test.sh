#!/usr/bin/env bash
# What a newcomer meets first, checked on a real terminal (tmux, 67 x 240).
# Scenarios:
#   keys_linux  every row of the README's key table: with TERM=linux, the key as the Linux
#               console sends it opens the agent the row names.
#   keys_xterm  the same with the keys as tmux sends them to an xterm-like terminal.
#   run         scripts/run.sh in a fresh HOME: it builds only `main` and `dialog-weights`,
#               reaches the shell, keeps the dialog page under ~/pelora, makes the project
#               template when its maker is there (and a project from it), quits from the
#               ORGANIZER as the README says, and leaves no process behind; it asks for the
#               run set of packages alone, makes an empty "cmd.txt" and seeds the order model's
#               source with its item count; run.sh -h prints main's help and ends.
# Usage: newcomer_test.sh SCENARIO README path/to/main [path/to/dialog-weights]
set -u
scenario=$1
readme=$(realpath "$2")
program=$(realpath "$3")
weights_tool=${4:+$(realpath "$4")}
source_root=$(cd "$(dirname "$readme")" && pwd)
socket="pelora-newcomer-$$-$RANDOM"
work=$(mktemp -d)
export TZ=UTC

source "$(dirname "$0")/tmux_lib.sh"

# The left half of the screen: an agent left behind may be drawn in the right one.
left() { screen | cut -c1-120; }
left_has() { left | grep -qE -- "$1"; }

# What each agent shows at once on this test's data, in the left half of the screen.
declare -A shows=(
  [ORGANIZER]='Home# '
  [DIALOG]='^\|Input '
  [PLANNING]='Name : Dentist'
  [MANAGER]='Project Name :'
  [MONEYBOX]='Moneybox Deal(In|Out)'
  [ACTIVITY]='Voice Num, Acc N , Total HT'
  [STOCKS]='Stocks : Update stock'
  [BANK]='Num op, Label,'
  [LOGS]='^\| NONE +: '
  [MENU]='Main menu'
  [CONTACTS]='Name : Ada'
  [LIBRARY]='Library menu'
  [MASTER]='el = null'
  [ENGINE]='Engine1# '
  [COMPUTER]='^Computer( |$)'
  [WOPR]='W\. O\. P\. R\. menu'
  [WORKSTATION]='^Workstation( |$)'
  [KESTRUNE]='\|-\\-'
  [PERSON]='Obj = null'
  [WORLD]='^World( |$)'
)

# The key bytes of each key name, as the Linux console sends them.
declare -A linux_keys=(
  [F1]='1b 5b 5b 41' [F2]='1b 5b 5b 42' [F3]='1b 5b 5b 43' [F4]='1b 5b 5b 44'
  [F5]='1b 5b 5b 45' [F6]='1b 5b 31 37 7e' [F7]='1b 5b 31 38 7e' [F8]='1b 5b 31 39 7e'
  [F9]='1b 5b 32 30 7e' [F10]='1b 5b 32 31 7e' [F11]='1b 5b 32 33 7e' [F12]='1b 5b 32 34 7e'
  [Shift+F1]='1b 5b 32 35 7e' [Shift+F2]='1b 5b 32 36 7e' [Shift+F3]='1b 5b 32 38 7e'
  [Shift+F4]='1b 5b 32 39 7e' [Shift+F5]='1b 5b 33 31 7e' [Shift+F6]='1b 5b 33 32 7e'
  [Shift+F7]='1b 5b 33 33 7e' [Shift+F8]='1b 5b 33 34 7e'
)
press() {  # a key name of the README ("F3", "Shift+F2")
  if [[ $scenario == keys_xterm ]]; then
    local name=$1
    [[ $name == Shift+* ]] && name=S-${name#Shift+}
    on_tmux send-keys "$name"
  else
    keys ${linux_keys[$1]}
  fi
}
type_line() { type_text "$1"; keys 0a; }

# The README's key table: "key agent" per row.
table_rows() {
  sed -nE 's/^\| *((Shift\+)?F[0-9]+) *\| *([A-Z]+) *\|.*/\1 \3/p' "$readme"
}

# The organizer's tree: the universe Home holding the event Dentist and the contact Ada.
seed_organizer() {
  local now
  now=$(date -u '+%Y-%m-%d %H:%M:%S')
  {
    printf 'UNIVERSE\n 1\n%s\nHome\n 2\n 0\n' "$now"
    printf 'EVENT\n 1\n%s\nDentist\n 0\n' "$now"
    printf '%s\n 3600.000000000\nRoom\nnote\n 0\n' "$(date -u -d 'now + 1 hour' '+%Y-%m-%d %H:%M:%S')"
    printf 'PROFILE\n 2\n%s\nAda\n 0\n\n1990-05-04 00:00:00\n\n\nada@mail\n 2\n 0\n' "$now"
  } > "$work/q-organizer.txt"
}

# `main` in a pane of its own with the given TERM; as open_main, which fixes TERM=linux.
open_with_term() {
  rm -f "$work/status" "$work/said.log"
  on_tmux new-session -d -x 240 -y 67 -c "$work" \
    "env TERM=$1 HOME='$work' sh -c 'read go; \"$program\" -g 67x240 2>\"$work/stderr.log\"; echo \$? > \"$work/status\"'" \
    || { echo "FAIL: tmux"; exit 1; }
  on_tmux set-option -g remain-on-exit on >/dev/null
  on_tmux pipe-pane -o "cat >> '$work/said.log'"
  keys 0d
  wait_until "Console ok!" said_holds "Console ok!"
  wait_until "the shell prompt" screen_has '\$ *$'
}

# F10, then the three double escapes: the way out the README gives.
quit_as_told() {
  press F10
  wait_until "the main menu" screen_has 'Main menu'
  keys 1b 1b
  wait_until "the shell" screen_has '\$ *$'
  quit_from_shell
}

check_keys() {
  : > "$work/main_game.txt"
  seed_organizer
  if [[ $scenario == keys_xterm ]]; then open_with_term xterm; else open_with_term linux; fi

  # ENGINE gets a tree of its own, so that its screen differs from its twin MASTER's.
  press Shift+F2
  wait_until "the ENGINE" left_has 'el = null'
  type_line "MAKE PROGRAM"
  wait_until "the element form" screen_has 'Name : '
  type_line "Engine1"
  type_line "engine1"
  wait_until "the ENGINE's tree" left_has 'Engine1# '

  local rows key agent other shot
  rows=$(table_rows)
  [[ $(wc -l <<<"$rows") == 20 ]] || fail "the key table has $(wc -l <<<"$rows") rows, not 20"
  [[ -z $(cut -d' ' -f1 <<<"$rows" | sort | uniq -d) ]] || fail "a key listed twice"
  [[ -z $(cut -d' ' -f2 <<<"$rows" | sort | uniq -d) ]] || fail "an agent listed twice"
  # Each screen is checked to hold its own agent's text and no other's, so the next key's
  # agent text can only come from that key's switch.
  while read -r key agent; do
    [[ -n ${shows[$agent]:-} ]] || { fail "README names an unknown agent $agent"; continue; }
    [[ -n ${linux_keys[$key]:-} ]] || { fail "README names an unknown key $key"; continue; }
    press "$key"
    wait_until "$key to open $agent" left_has "${shows[$agent]}"
    echo "$key: $agent ($SECONDS s)"
    shot=$(left)
    for other in "${!shows[@]}"; do
      [[ $other == "$agent" ]] && continue
      grep -qE -- "${shows[$other]}" <<<"$shot" && fail "$key shows $other's [${shows[$other]}] beside $agent's"
    done
  done <<<"$rows"
  quit_as_told
}

# The paths run.sh is told about, as a repository of the test's own: run.sh and its helpers
# copied, the build tree's two programs linked, and a cmake that only records its calls.
make_repository() {
  repo=$work/repo
  mkdir -p "$repo/scripts" "$repo/build/src/main" "$repo/build/tools/dialog-weights" "$work/bin"
  cp "$source_root/scripts/run.sh" "$repo/scripts/run.sh"
  mkdir -p "$repo/web"
  cp -r "$source_root/web/site" "$repo/web/"
  if [[ -x $source_root/scripts/make-template.sh ]]; then
    cp "$source_root/scripts/make-template.sh" "$repo/scripts/"
    [[ -d $source_root/template ]] && cp -r "$source_root/template" "$repo/"
  fi
  printf '#!/bin/sh\necho "installed $*" >> "%s/deps.log"\n' "$work" > "$repo/scripts/install-deps.sh"
  printf '#!/bin/sh\necho "$*" >> "%s/cmake.log"\n' "$work" > "$work/bin/cmake"
  chmod +x "$repo/scripts/install-deps.sh" "$work/bin/cmake"
  ln -s "$program" "$repo/build/src/main/main"
  ln -s "$weights_tool" "$repo/build/tools/dialog-weights/dialog-weights"
}

# A file's identity and state, or "absent".
state_of() { stat -c '%i %s %Y' "$1" 2>/dev/null || echo absent; }
# The live processes of a session (an ended one waiting for its parent to reap it is none).
session_members() { ps -e -o pid=,sid=,stat= | awk -v s="$1" '$2 == s && $3 !~ /^Z/ {print $1}'; }
no_session_left() { [[ -z $(session_members "$1") ]]; }

check_run() {
  make_repository
  home=$work/home
  mkdir -p "$home"
  local machine_page=/var/www/html/dialog.html before pane main_pid pelora=$home/pelora
  before=$(state_of "$machine_page")

  rm -f "$work/status" "$work/said.log"
  on_tmux new-session -d -x 240 -y 67 -c "$home" \
    "env -u PELORA_WEB_ROOT -u PELORA_DIALOG_PAGE -u PELORA_HOME PELORA_SITE_CONF='$work/no-site.conf' TERM=linux HOME='$home' PATH='$work/bin:$PATH' sh -c 'read go; \"$repo/scripts/run.sh\" 2>\"$work/stderr.log\"; echo \$? > \"$work/status\"'" \
    || { echo "FAIL: tmux"; exit 1; }
  on_tmux set-option -g remain-on-exit on >/dev/null
  on_tmux pipe-pane -o "cat >> '$work/said.log'"
  pane=$(on_tmux list-panes -F '#{pane_pid}')
  keys 0d
  wait_until "Console ok!" said_holds "Console ok!"
  wait_until "the shell prompt" screen_has '^LINUX:.*\$ *$'

  [[ -s $work/deps.log ]] || fail "run.sh did not install what is missing"
  [[ $(cat "$work/deps.log") == "installed run" ]] ||
    fail "run.sh did not ask for the run set alone: $(cat "$work/deps.log")"
  grep -v -- '--build' "$work/cmake.log" | grep -q -- '-DPELORA_TESTS=OFF' ||
    fail "run.sh configures the tests, which need the test set"
  grep -qE -- '--build .* --target main dialog-weights$' "$work/cmake.log" ||
    fail "run.sh did not build main and dialog-weights: $(cat "$work/cmake.log")"
  grep -v -- '--build' "$work/cmake.log" | grep -qE -- '-S .* -B ' || fail "run.sh did not configure"
  grep -- '--build' "$work/cmake.log" | grep -qv -- '--target' && fail "run.sh built everything"
  for f in main_game.txt data/glossary.txt data/samples_set.txt ixaran.wgt2 qod.shared.id_count \
    "main-$("$program" -v 2>/dev/null | grep -xE '[0-9]+\.[0-9]+\.[0-9]+[a-z]')/src/lib/qod.ads"; do
    [[ -e $pelora/$f ]] || fail "~/pelora/$f not seeded"
  done
  [[ -f $pelora/cmd.txt && ! -s $pelora/cmd.txt ]] || fail "no empty cmd.txt in the new ~/pelora"

  # `main` took run.sh's place (exec), works in ~/pelora, and has no child of its own left (a
  # finished one would show as defunct).
  local p
  main_pid=
  for p in $(session_members "$pane"); do
    [[ $(readlink "/proc/$p/exe") == "$program" ]] && main_pid=$p
  done
  [[ -n $main_pid ]] || { fail "no main in the pane's session"; exit 1; }
  [[ $(ps -o comm= -p "$(ps -o ppid= -p "$main_pid")") != run.sh ]] || fail "run.sh waits for main"
  [[ $(readlink "/proc/$main_pid/cwd") == "$pelora" ]] || fail "main does not work in ~/pelora"
  [[ -z $(ps -o pid=,stat=,args= --ppid "$main_pid") ]] ||
    fail "main has children: $(ps -o pid=,stat=,args= --ppid "$main_pid")"

  # A dialog turn: its page in ~/pelora/www, nothing in the machine's web root.
  keys ${linux_keys[F2]}
  wait_until "the DIALOG" left_has "${shows[DIALOG]}"
  type_text "hello you."
  keys 0d
  limit=180 wait_until "the dialog page" grep -qF "hello you." "$pelora/www/dialog.html"
  said_holds "Error during page writing" && fail "the dialog could not write its page"
  [[ $(state_of "$machine_page") == "$before" ]] || fail "$machine_page was written"

  # The project template, made by its maker when it is there.
  if [[ -x $repo/scripts/make-template.sh ]]; then
    [[ -s $home/.Ada/Torvane-6.4.0.tar.gz ]] || fail "no template made"
    [[ -s $pelora/.Ada/Torvane-6.4.0.tar.gz ]] || fail "the template is not where MANAGER looks"
    keys ${linux_keys[F4]}
    wait_until "the MANAGER" left_has "${shows[MANAGER]}"
    keys 0a  # Enter on the blank project: the new-project form
    wait_until "the new-project form" screen_has 'Abstract  : '
    for field in "A first project" demo 1.0.0a me; do type_line "$field"; done
    keys 14  # Ctrl-T
    limit=300 wait_until "the project tree" test -d "$pelora/demo-1.0.0a"
    wait_until "the project listed" screen_has 'Project Name : demo '
  else
    echo "note: scripts/make-template.sh is not in this tree: no template, no project made"
    [[ -e $home/.Ada || -e $pelora/.Ada ]] && fail "a template appeared without its maker"
  fi

  # The way out the README gives, from the ORGANIZER.
  keys ${linux_keys[F1]}
  wait_until "the ORGANIZER" left_has 'Obj = null'
  quit_as_told
  local deadline=$((SECONDS + 60))
  until no_session_left "$pane" || ((SECONDS >= deadline)); do sleep 0.1; done
  no_session_left "$pane" ||
    fail "left running: $(ps -o pid=,stat=,args= -p "$(session_members "$pane" | paste -sd,)")"
  if [[ -x $repo/scripts/make-template.sh ]]; then
    grep -q '^demo-1.0.0a' "$pelora/Projects.lst" || fail "Projects.lst does not list demo"
  fi

  # run.sh -h: main's help, then the end; no agency is started.
  local out=$work/help.out
  HOME=$work/home2 PATH="$work/bin:$PATH" timeout 180 "$repo/scripts/run.sh" -h </dev/null >"$out" 2>&1
  local status=$?
  [[ $status == 0 ]] || fail "run.sh -h ended with $status"
  grep -qxF "Help: Pelora [ Options [ Parameters ] ]" "$out" || fail "no help: $(head -5 "$out")"
  grep -q "Console ok!" "$out" && fail "run.sh -h started the agency"
  return 0
}

case $scenario in
  keys_linux | keys_xterm) check_keys ;;
  run) check_run ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "newcomer $scenario: passed"
