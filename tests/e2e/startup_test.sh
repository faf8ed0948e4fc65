#!/usr/bin/env bash
# Damaged start-up files, one `main` per row on a real terminal (tmux, 67 x 240): each data
# file that the start-up reads is cut, has a byte flipped, grows to 64 MB, is a folder, or
# cannot be read (`main` then runs as the user nobody). 64 MB: whole copies of the file up to
# at least 64 MB. A refusal names its file and comes in time (its time is printed: at rest
# within 2 s beyond the start-up's own 2 s pause, within 2 s for "main_game.txt", read before
# it); a row that the design accepts reaches "Console ok!". Either way no file of the folder
# is changed, added or removed. A list and a journal holding escape sequences: the refusal
# shows them as escapes and writes none of them.
# Usage: startup_test.sh path/to/main
set -u
program=$(realpath "$1")
socket="pelora-startup-$$-$RANDOM"
work=$(mktemp -d)
source "$(dirname "$0")/tmux_lib.sh"

# Rows run as nobody need to reach the folders and the program: the build may live below a
# folder that other users cannot enter (a home of mode 0700), so they run a copy kept here.
chmod 755 "$work"
mkdir -m 755 "$work/home" "$work/logs" "$work/bin"
cp "$program" "$work/bin/main" && chmod 755 "$work/bin/main"
nobody_ok=0
setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$work/bin/main" 2>/dev/null && nobody_ok=1

# ---- The folder of a good start: every file that the start-up reads, each valid.
good=$work/good
mkdir -p "$good/Archives/old-1.0.0a" "$good/alpha-1.0.0a"
tree_file() {  # a UNIVERSE root with one EVENT child
  printf 'UNIVERSE\n 1\n2024-01-01 00:00:00\n%s\n 1\n 0\n' "$1"
  printf 'EVENT\n 2\n2024-02-01 10:00:00\nMeeting\n 0\n2024-02-01 10:00:00\n 1800.000000000\n'
  printf 'Paris\nTalk\n 0\n'
}
tree_file World > "$good/q-organizer.txt"
tree_file People > "$good/q-person.txt"
printf '\xd2\x04\0\0\0\0\0\0' > "$good/q.balance.balance"
head -c 24 /dev/zero >> "$good/q.balance.balance"
printf '\x10\x27\0\0\0\0\0\0' > "$good/q.balance.main_balance"
head -c 24 /dev/zero >> "$good/q.balance.main_balance"
printf '\x01' > "$good/q.balance.initialized"
printf '\x00' > "$good/q.balance.created"
# The counters agree with the three voices of each file (a lower one is raised at start-up).
for counter in invoice_num outvoice_num main_invoice_num main_outvoice_num; do
  printf '\x03\0\0\0' > "$good/q.balance.$counter"
done
printf '\x40\0\0\0' > "$good/q.servers.transaction_count"  # the order book's block of 64
voices() {
  local i
  for i in 1 2 3; do
    printf ' %d\n %d\n 10.00\n 2.00\n 12.00\n%-32s\n2024-05-0%d 10:00:00\n' "$i" "$1" "Peer $i" "$i"
  done
}
voices 607 > "$good/billed.txt"
voices 707 > "$good/charged.txt"
voices 607 > "$good/main_billed.txt"
voices 707 > "$good/main_charged.txt"
stock() {  # type word, number, name of 32 UTF-16 characters, quantity 3.0, 10.50, 20.00
  printf 'STOCKREC'
  printf "\\x$(printf %02x "$1")\\0\\0\\0"
  local name=$2 i
  for ((i = 0; i < 32; i++)); do
    if ((i < ${#name})); then printf '%s\0' "${name:i:1}"; else printf ' \0'; fi
  done
  printf '\0\0\x40\x40\x1a\x04\0\0\xd0\x07\0\0'
}
{ stock 1 Disk; stock 2 Screen; stock 3 Cable; } > "$good/hardstock.txt"
{ stock 1 Editor; stock 2 Compiler; } > "$good/softstock.txt"
printf 'Rent\t2024-01-31 09:30:00\t2024-02-01 00:00:00\t-5.00000E+02\n' > "$good/q-bank.txt"
printf 'Pay\t2024-02-28 09:30:00\t2024-03-01 00:00:00\t 1.50000E+03\n' >> "$good/q-bank.txt"
project() {
  printf '%s\n' "$3" > "$1/Versions.lst"
  printf '%s\n%s\n' "$2" "$2" > "$1/Project.lst"
  printf 'nobody\n' > "$1/Copyright"
}
project "$good/alpha-1.0.0a" alpha 1.0.0a
project "$good/Archives/old-1.0.0a" old 1.0.0a
printf 'alpha-1.0.0a  5.00000000000000000E+00\n' > "$good/Projects.lst"
printf 'old-1.0.0a  3.00000000000000000E+00\n' > "$good/Archives/Projects.lst"
{
  printf ' 3.60000000000000000E+03\n 100.00\n'
  for ((i = 1; i < 14; i++)); do printf ' 0.00000000000000000E+00\n 0.00\n'; done
} > "$good/nimb-logs.txt"
for name in alpha beta; do
  printf '%s\nA tool\n%s.html\n 100.00\n 10.00\n 10.00\n 110.00\n' "$name" "$name"
done > "$good/main_game.txt"
chmod -R a+rX "$good"

# The journals that a crash leaves: a good start has none, so each row puts one in place before
# damaging it. The money's: a whole journal of one outvoice (mark, body length, body, FNV-1a
# checksum of the body; numbers in 8 bytes, little-endian).
pending=$work/pending
mkdir "$pending"
le64() {
  local v=$1 i
  for ((i = 0; i < 8; i++)); do printf "\\x$(printf %02x $(((v >> (8 * i)) & 255)))"; done
}
text_field() { le64 "${#1}"; printf '%s' "$1"; }
{
  text_field charged.txt
  printf '\x01'; le64 "$(stat -c %s "$good/charged.txt")"
  text_field "$(printf ' 4\n 707\n 10.00\n 2.00\n 12.00\n%-32s\n2024-05-04 10:00:00' 'Peer 4')"$'\n'
  le64 0
} > "$pending/body"
checksum=-3750763034362895579  # the FNV-1a offset basis, as a signed 64-bit number
for byte in $(od -An -v -tu1 "$pending/body"); do
  checksum=$(((checksum ^ byte) * 1099511628211))
done
{
  printf 'QBOOKS01'
  le64 "$(stat -c %s "$pending/body")"
  cat "$pending/body"
  le64 "$checksum"
} > "$pending/q-books.journal"
rm "$pending/body"
# The project lists': a new project's tree begun, not yet listed.
printf 'made new-1.0.0a\nfrom \nto \nready 0\nprojects -1\narchives -1\n' > "$pending/.projects.journal"
chmod a+r "$pending"/*

# Every entry of a folder with its kind, mode and size, and the checksum of every file.
inventory() {
  (cd "$1" && find . -printf '%p %y %m %s\n' | sort && find . -type f -exec sha256sum {} + | sort)
}

# ---- The damages. Each changes the file $1 in place.
# Cut short at the end, as an interrupted write leaves it: 3 bytes less (half of a tiny file).
cut_file() {
  local size
  size=$(stat -c %s "$1")
  truncate -s $((size > 6 ? size - 3 : size / 2)) "$1"
}
# Three bytes turned into their complement: the one in the middle, the one after the first line
# end (or the second byte), and the last. For text that leaves no UTF-8, for numbers the top
# byte of a value (out of range where the value has a range).
flip_file() {
  local size first offset byte done=" "
  size=$(stat -c %s "$1")
  first=$(grep -abo $'\n' "$1" 2>/dev/null | head -n1 | cut -d: -f1)
  for offset in $((size / 2)) $((${first:-0} + 1)) $((size - 1)); do
    ((offset < size)) && [[ $done != *" $offset "* ]] || continue
    done+="$offset "
    byte=$(od -An -tu1 -j "$offset" -N1 "$1" | tr -d ' ')
    printf "\\x$(printf %02x $((byte ^ 255)))" | dd of="$1" bs=1 seek="$offset" conv=notrunc status=none
  done
}
# The file's own content again and again, whole copies, up to 64 MB.
grow_file() {
  local one
  one=$(mktemp -p "$work")
  cp "$1" "$one"
  while (($(stat -c %s "$1") < 64 * 1024 * 1024)); do cat "$one" "$one" > "$1"; cp "$1" "$one"; done
  rm -f "$one"
}
folder_file() { rm -f "$1"; mkdir "$1"; }
loop_file() { rm -f "$1"; ln -s "$(basename "$1")" "$1"; }  # a link to itself
lock_file() { chmod 000 "$1"; }
eight_file() { printf '\0\0\0\0\0\0\0\x80' > "$1"; }  # 2^63 in 8 bytes, as a 64-bit counter
# The money's journal with a voice file that has a second name outside the folder and holds
# the start of the journal's voice: undoing it would cut the file outside too.
linked_file() {
  printf ' 4\n' >> "$(dirname "$1")/charged.txt"
  ln "$(dirname "$1")/charged.txt" "$work/outside.$rows"
}
# The project lists' journal naming an unlisted project tree that it did not make.
unlisted_file() {
  mkdir "$(dirname "$1")/zeta-1.0.0a"
  project "$(dirname "$1")/zeta-1.0.0a" zeta 1.0.0a
  printf 'made zeta-1.0.0a\nfrom \nto \nready 0\nprojects -1\narchives -1\n' > "$1"
}

# A list or a journal that holds escape sequences (a title, a clear, red; ESC, BEL and the 8-bit
# CSI), each refused at its name by the way it reads.
escape_file() {
  case $(basename "$1") in
    Projects.lst) printf -- '-\e]0;pwned\a\e[2J\e[41m\x9b31mred  5.0E+00\n' > "$1" ;;
    *) printf 'made \e]0;pwned\a\e[2J\e[41m\x9b31mred\nfrom \nto \nready 0\nprojects -1\narchives -1\n' > "$1" ;;
  esac
}

# ---- One row: a copy of the good folder, one file damaged, `main` started in it.
rows=0
# run_row FILE DAMAGE EXPECT: EXPECT is "refused" or "starts".
run_row() {
  local file=$1 damage=$2 expect=$3
  rows=$((rows + 1))
  local label="$file $damage" dir=$work/row$rows log=$work/logs/row$rows
  cp -a "$good" "$dir"
  [[ -e $pending/$file ]] && cp -a "$pending/$file" "$dir/$file"
  "${damage}_file" "$dir/$file"
  inventory "$dir" > "$log.before"
  local as=""
  if [[ $damage == lock ]]; then
    if ((!nobody_ok)); then
      fail "$label: cannot run main as nobody here"
      rm -rf "$dir"
      return
    fi
    as="setpriv --reuid=65534 --regid=65534 --clear-groups"
  fi
  local run=$program
  [[ -n $as ]] && run=$work/bin/main
  # The pane's shell times `main` in milliseconds; the inner shell gives its id to `main`.
  on_tmux new-window -d -n "row$rows" -c "$dir" \
    "env TERM=linux HOME='$work/home' LANG=en_US.UTF-8 TZ=UTC sh -c 'read go; s=\$(date +%s%3N); sh -c \"echo \\\$\\\$ > $log.pid; exec $as $run -g 67x240\" 2>$log.err; rc=\$?; e=\$(date +%s%3N); echo \"\$rc \$((e - s))\" > $log.status.tmp; mv $log.status.tmp $log.status'" \
    || { fail "$label: tmux"; return; }
  on_tmux pipe-pane -t "row$rows" -o "cat >> '$log.out'"
  on_tmux send-keys -t "row$rows" Enter
  local deadline=$((SECONDS + wait_limit)) gap_ms=0
  until [[ -s $log.status ]] || grep -q "Console ok!" "$log.out" 2>/dev/null; do
    if ((SECONDS >= deadline)); then
      fail "$label: neither ended nor started within $wait_limit s"
      tail -n 5 "$log.out" 2>/dev/null | cut -c1-200 | cat -v
      break
    fi
    poll_pause
  done
  if [[ ! -s $log.status ]]; then
    # Started (or hung): ended without a chance to write anything.
    [[ -s $log.pid ]] && kill -KILL "$(cat "$log.pid")" 2>/dev/null
    deadline=$((SECONDS + wait_limit)) gap_ms=0
    until [[ -s $log.status ]] || ((SECONDS >= deadline)); do poll_pause; done
    [[ $expect == starts || $expect == drops ]] || fail "$label: started, a refusal was expected"
  else
    # The start-up's own pause is 2 s; a refusal comes well within 2 s more at rest (the times
    # are printed). The bound is a safety net that a loaded machine does not outlast, yet a
    # start-up that works through a huge file before refusing it (once 7 minutes) still fails.
    local rc ms limit_ms=60000 raised
    read -r rc ms < "$log.status"
    raised=$(grep -a '^raised ' "$log.err" | head -n1)
    if [[ $expect == starts ]]; then
      fail "$label: refused, a start was expected: $raised"
    elif [[ $rc == 0 ]]; then
      fail "$label: ended with status 0"
    else
      # "raised KIND : ...name[:line]: reason", the reason not empty.
      local name=${file//./\\.}
      [[ $raised =~ ^raised\ [A-Z_.]+\ :\ (.*/)?${name}(:[0-9]+)?:\ [^\ ].+$ ]] \
        || fail "$label: the refusal does not name the file: [$raised]"
      ((ms <= limit_ms)) || fail "$label: refused after $ms ms, more than $limit_ms"
      [[ $damage != loop || $raised == *"symbolic links"* ]] ||
        fail "$label: the refusal does not name the link loop: [$raised]"
      printf '%-24s %-7s %5d ms  %s\n' "$file" "$damage" "$ms" "$raised"
    fi
  fi
  on_tmux kill-window -t "row$rows" 2>/dev/null
  inventory "$dir" > "$log.after"
  if [[ $expect == drops ]]; then
    # A journal torn while written is emptied, and the start says so; nothing else changes.
    [[ -f $dir/$file && ! -s $dir/$file ]] || fail "$label: the torn journal was not emptied"
    # Not at the start of a line: an agent may draw on the line before it.
    grep -aqF "$file: torn before any file changed, dropped" "$log.out" \
      || fail "$label: the start did not say that it dropped the journal"
    grep -v "\(^\| \)\./$file\( \|$\)" "$log.before" > "$log.before.rest"
    grep -v "\(^\| \)\./$file\( \|$\)" "$log.after" > "$log.after.rest"
    mv "$log.before.rest" "$log.before"
    mv "$log.after.rest" "$log.after"
  fi
  cmp -s "$log.before" "$log.after" \
    || { fail "$label: the folder changed"; diff "$log.before" "$log.after" | head -n 10; }
  rm -rf "$dir"
}

# One tmux server for all rows: a first window that stays.
on_tmux new-session -d -x 240 -y 67 -c "$work" "sleep 100000" || { echo "FAIL: tmux"; exit 1; }

# The good folder itself starts, and its start-up writes nothing either.
good_file() { :; }
run_row main_game.txt good starts

# FILE  cut  flip  grow  (folder and lock are refused for every file). What the design takes:
# a tree cut inside its last object, and the trees or log lines after the first whole one; a
# stock record cut short, and stock fields as stored; any number of bank lines. "drops": the
# money's journal torn (its checksum fails) is emptied and the start goes on; grown, it is
# whole yet more than one booking, and refused.
table=(
  "q-organizer.txt        starts  refused starts"
  "q-person.txt           starts  refused starts"
  "q.balance.balance      refused refused refused"
  "q.balance.initialized  refused refused refused"
  "q.balance.main_balance refused refused refused"
  "q.balance.created      refused refused refused"
  "q.balance.invoice_num  refused refused refused"
  "q.balance.outvoice_num refused refused refused"
  "q.servers.transaction_count refused refused refused"
  "q-books.journal        drops   drops   refused"
  "billed.txt             refused refused refused"
  "charged.txt            refused refused refused"
  "main_billed.txt        refused refused refused"
  "main_charged.txt       refused refused refused"
  "hardstock.txt          starts  starts  refused"
  "softstock.txt          starts  starts  refused"
  "q-bank.txt             refused refused starts"
  "Projects.lst           refused refused refused"
  "Archives/Projects.lst  refused refused refused"
  ".projects.journal      refused refused refused"
  "nimb-logs.txt          refused refused starts"
  "main_game.txt          refused refused refused"
)
for line in "${table[@]}"; do
  read -r file cut flip grow <<<"$line"
  run_row "$file" cut "$cut"
  run_row "$file" flip "$flip"
  run_row "$file" grow "$grow"
  run_row "$file" folder refused
  run_row "$file" lock refused
done

# A counter of 8 bytes is refused, not read as its first 4.
run_row q.servers.transaction_count eight refused

# The catalogue, read first, as a link to itself: named as a loop, not as a missing file.
run_row main_game.txt loop refused
# Journals that would change what is not theirs: refused, the file outside unchanged too.
run_row q-books.journal linked refused
{ cat "$good/charged.txt"; printf ' 4\n'; } | cmp -s - "$work/outside.$rows" \
  || fail "q-books.journal linked: the file outside the folder changed"
run_row .projects.journal unlisted refused
# The refusal quotes the file's bytes as escapes: not one control character of them is written.
for file in Projects.lst .projects.journal; do
  run_row "$file" escape refused
  err=$work/logs/row$rows.err
  LC_ALL=C grep -aq $'[\x01-\x09\x0b-\x1f\x7f\x80-\x9f]' "$err" &&
    fail "$file escape: control characters written: [$(cat -v "$err")]"
  grep -aqF '\x1B]0;pwned\x07\x1B[2J\x1B[41m\x9B31mred' "$err" ||
    fail "$file escape: the bytes not shown as escapes: [$(cat -v "$err")]"
done

echo "$rows rows, $failures failures"
((failures == 0))
