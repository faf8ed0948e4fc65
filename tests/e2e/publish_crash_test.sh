#!/usr/bin/env bash
# `main` killed with SIGKILL at each step of a product's publication (WOPR "Add product"), then
# started again in the same folder: the product is in "main_game.txt" and on port 1988, the
# item count and the order-model source name it, the stock and the balance hold it, exactly
# when its invoice is in "billed.txt"; and it stays so through the restart's shut-down.
# Scenario "delete" does the same for WOPR's "Del product": the item count and the order-model
# source agree after the restart.
# Scenarios:
#   write, fsync, rename  strace kills `main` as it enters its N-th such call on a file of the
#                         publication, for every N a publication makes (counted first)
#   after                 killed as it enters the cut of the journal, the publication's last
#                         step, and by hand once the publication is done
# Run it in a network namespace of its own (ports 1970 and 1988).
# Usage: publish_crash_test.sh SCENARIO path/to/main VERSION (the program's own, "0.25.0a")
set -u
scenario=$1
main_program=$(realpath "$2")
root="main-$3"
socket="pelora-publish-crash-$$-$RANDOM"
work=$(realpath "$(mktemp -d)")
seed=$(realpath "$(dirname "$0")/../../web/site/qod.ads")
tools=$(mktemp -d)
source "$(dirname "$0")/tmux_lib.sh"
trap 'on_tmux kill-server >/dev/null 2>&1; end_leftovers; rm -rf "$work" "$tools"' EXIT
export TZ=UTC
report() {
  echo "--- files"; ls -la "$work"
  echo "--- output"; said | tail -n 15 | cut -c1-300 | cat -v
  echo "--- errors"; cat "$work/stderr.log" 2>/dev/null
}

funds=10000000  # 100000.00 at hand, in hundredths
# 40 hours at 160.00: 6400.00, a unit price of 819/128 (shown 6.40), so 6398.44 (6398.4375 to
# the cent) and a VAT of 10 % of it to the cent, 639.84: 7038.28.
price=703828
# The folder before a publication: a funded balance, three product items, an empty catalogue,
# the project Shop-1.2.3a (40 hours of work) and the program's own order-model source, as
# run.sh seeds it.
make_world() {
  find "$work" -mindepth 1 -delete
  printf "$(printf '\\x%02x' $((funds & 255)) $((funds >> 8 & 255)) $((funds >> 16 & 255)))" \
    > "$work/q.balance.balance"
  head -c 29 /dev/zero >> "$work/q.balance.balance"
  printf '\003\000\000\000' > "$work/qod.shared.id_count"
  : > "$work/main_game.txt"
  mkdir -p "$work/Shop-1.2.3a" "$work/$root/src/lib"
  printf '1.2.3a\n' > "$work/Shop-1.2.3a/Versions.lst"
  printf 'Shop\nA test shop\ncore\n' > "$work/Shop-1.2.3a/Project.lst"
  printf 'Copyright (C) the tester\n' > "$work/Shop-1.2.3a/Copyright"
  printf 'A shop for all.\n' > "$work/Shop-1.2.3a/Abstract.txt"
  printf 'Shop-1.2.3a  1.44000000000000000E+05\n' > "$work/Projects.lst"
  cp "$seed" "$work/$root/src/lib/qod.ads"
}

# The files a publication writes, and the temporary files their saves go through.
traced=()
for f in q-books.journal billed.txt q.balance.invoice_num q.balance.balance hardstock.txt \
  main_game.txt qod.shared.id_count "$root/src/lib/qod.ads"; do
  traced+=(-P "$work/$f" -P "$(dirname "$work/$f")/.$(basename "$f").tmp")
done
traced+=(-P "$work")  # its entries synced
# The program the pane runs: `main` under strace, killed on entering the N-th call of one
# syscall on those files (per thread: the publication runs on the WOPR agent's thread).
traced_main() {  # SYSCALLS [INJECTION]
  {
    echo '#!/bin/sh'
    printf 'exec strace -f -qq -o %q' "$tools/trace"
    printf ' %q' "${traced[@]}" -e "trace=$1" -e signal=none
    [[ -n ${2:-} ]] && printf ' %q' -e "inject=$2"
    printf ' %q "$@"\n' "$main_program"
  } > "$tools/main"
  chmod +x "$tools/main"
  program=$tools/main
}

# Shift+F4, "Add product", the project Shop 1.2.3a.
publish() {
  keys 1b 5b 32 39 7e
  wait_until "the WOPR menu" screen_has 'W\. O\. P\. R\. menu'
  keys 1b 5b 42 0d
  wait_until "the name prompt" screen_has 'Enter name :'
  type_text Shop; keys 0d
  wait_until "the version prompt" screen_has 'Version :'
  type_text 1.2.3a; keys 0d
}
voices() { [[ -f $work/$1 ]] && awk 'NR % 7 == 1' "$work/$1" | grep -c . || echo 0; }
journal_empty() { [[ ! -s $work/q-books.journal ]]; }
published() { (($(voices billed.txt) == 1)) && journal_empty; }
killed() { ended && [[ $(cat "$work/status") == 137 ]]; }
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# The product names port 1988 serves, one a line.
served() {
  python3 - <<'PY'
import socket, struct
s = socket.create_connection(("127.0.0.1", 1988), timeout=30)
s.sendall(struct.pack("<ii", 1, 8) + b"Products")
data = b""
while True:
    part = s.recv(65536)
    if not part:
        break
    data += part
count, at = struct.unpack_from("<i", data)[0], 4
for _ in range(count):
    names = []
    for _ in range(3):
        first, last = struct.unpack_from("<ii", data, at)
        n = max(0, last - first + 1)
        names.append(data[at + 8:at + 8 + 2 * n].decode("utf-16-le"))
        at += 8 + 2 * n
    at += 24
    print(names[0])
PY
}
# Everything the publication touches agrees with the invoices on file (0 or 1); with
# `served` also port 1988.
check_books() {  # LABEL [served]
  local label=$1 n listed count priced stocked available
  n=$(voices billed.txt)
  [[ $n == 0 || $n == 1 ]] || { fail "$label: $n invoices"; return; }
  listed=$(grep -cx Shop "$work/main_game.txt")
  count=$(od -An -t d4 -N 4 "$work/qod.shared.id_count" | tr -d ' ')
  priced=$(grep -cxF 'Shop=>  6.40,' "$work/$root/src/lib/qod.ads")
  stocked=0
  [[ -f $work/hardstock.txt ]] && stocked=$(tr -d '\000' < "$work/hardstock.txt" | grep -c Shop)
  available=$(od -An -t d8 -N 8 "$work/q.balance.balance" | tr -d ' ')
  [[ $listed == "$n" ]] || fail "$label: $n invoices, $listed products on file"
  [[ $count == $((3 + n)) ]] || fail "$label: $n invoices, item count $count"
  [[ $priced == "$n" ]] || fail "$label: $n invoices, $priced price lines"
  [[ $stocked == "$n" ]] || fail "$label: $n invoices, $stocked stocks"
  [[ $available == $((funds - n * price)) ]] || fail "$label: $n invoices, $available at hand"
  journal_empty || fail "$label: the journal is not empty"
  if [[ ${2:-} == served ]]; then
    local on_port
    on_port=$(served | grep -cx Shop)
    [[ $on_port == "$n" ]] || fail "$label: $n invoices, $on_port products on port 1988"
  fi
  echo "$label: $n invoice(s), the product with them"
}
# A plain restart in the same folder: the books agree, on file and on port 1988, and again
# after its shut-down.
restart_and_check() {
  program=$main_program
  limit=180 wait_until "ports 1970 and 1988 to be free" \
    bash -c '! ss -ltn 2>/dev/null | grep -qE ":(1970|1988) "'
  start_main
  wait_until "the products port" port_open 1988
  check_books "$1" served
  quit_main
  check_books "$1, after the shut-down"
}

# One publication killed as it enters the N-th call of SYSCALL.
killed_round() {  # SYSCALL N
  make_world
  traced_main "$1" "$1:signal=KILL:when=$2"
  start_main
  publish
  limit=180 wait_until "the kill at $1 $2" killed
  restart_and_check "killed at $1 $2"
}

# Sets `calls`: how many calls of SYSCALL the publication's thread makes on its files.
count_calls() {  # SYSCALL
  make_world
  traced_main "$1"
  start_main
  publish
  limit=180 wait_until "the publication" published
  said_holds 'Price is : 6.40$' || fail "the price shown"
  quit_main
  # The first traced call is the publication's; its thread makes all of them (the shut-down's
  # saves come from another).
  local tid
  tid=$(awk 'NR == 1 { print $1 }' "$tools/trace")
  calls=$(grep -cE "^$tid +$1\(" "$tools/trace")
}

# WOPR's "Del product": the three items of the seeded source, their price lines at lines
# 31 .. 33.
make_delete_world() { make_world; }
# Shift+F4, "Del product", slot 6 (NIMBTRADE).
delete_item() {
  keys 1b 5b 32 39 7e
  wait_until "the WOPR menu" screen_has 'W\. O\. P\. R\. menu'
  keys 1b 5b 42 1b 5b 42 0d
  wait_until "the item prompt" screen_has 'Enter numb :'
  type_text 6; keys 0d
}
item_count() { od -An -t d4 -N 4 "$work/qod.shared.id_count" | tr -d ' '; }
deleted() { [[ $(item_count) == 2 ]] && journal_empty; }
# The item count and the source agree: 3 with NIMBTRADE's price line and the enumeration line
# untouched, or 2 with neither.
check_items() {  # LABEL
  local label=$1 count trade line5 lines source=$work/$root/src/lib/qod.ads
  count=$(item_count)
  trade=$(grep -cxF 'NIMBTRADE=>  78.70,' "$source")
  line5=$(sed -n 5p "$source")
  lines=$(wc -l < "$source")
  case $count in
    3) [[ $trade == 1 && $line5 == "$(sed -n 5p "$seed")" && $lines == $(wc -l < "$seed") ]] ||
         fail "$label: count 3, a source of $lines lines, $trade NIMBTRADE line(s), line 5: $line5" ;;
    2) [[ $trade == 0 && $lines == $(($(wc -l < "$seed") - 1)) && $line5 == 'type Id_Range is (Name, Email, Address, Phone, Nimbrunner, NIMBHOST, Null_Item, Objectif, Motivations, Objet, arguments);' ]] ||
         fail "$label: count 2, a source of $lines lines, $trade NIMBTRADE line(s), line 5: $line5" ;;
    *) fail "$label: item count $count" ;;
  esac
  journal_empty || fail "$label: the journal is not empty"
  [[ ! -e $work/billed.txt ]] || fail "$label: billed.txt made by a deletion, which books no voice"
  echo "$label: item count $count, the source with it"
}
# A plain restart in the same folder: count and source agree, and again after its shut-down.
restart_and_check_items() {
  program=$main_program
  limit=180 wait_until "ports 1970 and 1988 to be free" \
    bash -c '! ss -ltn 2>/dev/null | grep -qE ":(1970|1988) "'
  start_main
  check_items "$1"
  quit_main
  check_items "$1, after the shut-down"
}
# Sets `calls`: how many calls of SYSCALL the deletion's thread makes on its files.
count_delete_calls() {  # SYSCALL
  make_delete_world
  traced_main "$1"
  start_main
  delete_item
  limit=180 wait_until "the deletion" deleted
  wait_until "the list again" said_holds ' 6 NIMBHOST'
  keys 04
  wait_until "the WOPR menu again" screen_has 'Upgrade version'
  quit_main
  check_items "deleted"
  local tid
  tid=$(awk 'NR == 1 { print $1 }' "$tools/trace")
  calls=$(grep -cE "^$tid +$1\(" "$tools/trace")
}
delete_round() {  # SYSCALL N
  make_delete_world
  traced_main "$1" "$1:signal=KILL:when=$2"
  start_main
  delete_item
  limit=180 wait_until "the kill at $1 $2" killed
  restart_and_check_items "deletion killed at $1 $2"
}

case $scenario in
  delete)
    for call in write fsync rename; do
      count_delete_calls "$call"
      echo "the deletion makes $calls $call calls"
      ((calls >= 2)) || fail "only $calls $call calls"
      for ((n = 1; n <= calls; n++)); do delete_round "$call" "$n"; done
    done
    ;;
  write | fsync | rename)
    count_calls "$scenario"
    echo "the publication makes $calls ${scenario} calls"
    ((calls >= 3)) || fail "only $calls $scenario calls"
    for ((n = 1; n <= calls; n++)); do killed_round "$scenario" "$n"; done
    ;;
  after)
    killed_round ftruncate 1
    make_world
    program=$main_program
    start_main
    publish
    limit=180 wait_until "the publication" published
    shell=$(on_tmux display -p '#{pane_pid}')
    kill -KILL "$(awk '{print $1}' "/proc/$shell/task/$shell/children")"
    limit=120 wait_until "the end of the killed main" killed
    restart_and_check "killed after the publication"
    [[ $(voices billed.txt) == 1 ]] || fail "the publication lost"
    ;;
  *)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "publish crash $scenario: ok"
