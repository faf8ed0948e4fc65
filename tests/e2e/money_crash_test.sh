#!/usr/bin/env bash
# `main` killed with SIGKILL while it keeps the books, then started again in the same folder.
# Scenarios:
#   kill      a BANK line and a STOCKS change, then a MONEYBOX invoice: `main` is killed as
#             soon as the invoice is in "billed.txt" (before the page is redrawn); the restart
#             shows the voice, the bank line and the stock, and the files agree.
#   payments  ten times, and on until a kill leaves a booking half made: 32 order clients order
#             and pay over port 1970 while `main` is killed among them; after each restart
#             every outvoice number on file is distinct, the counter is the highest, the
#             balance holds the sums of the voices, the stock lost one unit per voice, every
#             payment that got its priced reply is on file, and a start that found the journal
#             says in one line what it did with it.
#   startup   32 order clients order and pay from before `main` starts until after "Console
#             ok!", with a 100,000-object organizer and an outvoice counter behind its voice
#             file: the voice numbers are 1 .. N each once, the counter N, the balance and the
#             stock agree with the voices, and the priced replies are the outvoices booked.
# Run it in a network namespace of its own (ports 1970 and 1988).
# Usage: money_crash_test.sh SCENARIO path/to/main path/to/money_clients
set -u
scenario=$1
program=$(realpath "$2")
clients=$(realpath "$3")
socket="pelora-money-crash-$$-$RANDOM"
work=$(mktemp -d)
source "$(dirname "$0")/tmux_lib.sh"
export TZ=UTC
report() {
  echo "--- files"; ls -l "$work"
  echo "--- output"; said | tail -n 10 | cut -c1-300 | cat -v
  echo "--- errors"; cat "$work/stderr.log" 2>/dev/null
}

ports_free() { ! ss -ltn 2>/dev/null | grep -qE ':(1970|1988) '; }
# The pid of the `main` that the pane's shell started.
main_pid() {
  local shell
  shell=$(on_tmux display -p '#{pane_pid}') || return 1
  cat "/proc/$shell/task/$shell/children" 2>/dev/null | awk '{print $1}'
}
# SIGKILL to the `main` this test started, by its pid; then its pane records the status.
kill_main() {
  local pid
  pid=$(main_pid)
  [[ -n $pid ]] || { fail "no main to kill"; return; }
  kill -KILL "$pid"
  limit=120 wait_until "the end of the killed main" ended
  [[ $(cat "$work/status") == 137 ]] || fail "killed main ended with $(cat "$work/status")"
}
restart() {
  limit=180 wait_until "ports 1970 and 1988 to be free" ports_free
  start_main
}

# Values of the money files: 64-bit fields of the balance, the counters, stock quantities.
balance_field() { od -An -t d8 -j $((8 * $1)) -N 8 "$work/q.balance.balance" | tr -d ' '; }
counter() {
  if [[ -f $work/q.balance.$1 ]]; then od -An -t d4 -N 4 "$work/q.balance.$1" | tr -d ' '; else echo 0; fi
}
quantity() { od -An -t f4 -j $((88 * ($1 - 1) + 76)) -N 4 "$work/hardstock.txt" | tr -d ' '; }
# The sum in cents of amounts, one a line ("86.50"): one process for all the voices of a file.
sum_cents() { awk '{ s = $1; sub(/\./, "", s); t += s } END { printf "%d\n", t }'; }
# Field N (1 .. 7) of every voice of a voice file.
voice_field() { [[ -f $work/$1 ]] && awk -v n="$2" 'NR % 7 == n % 7' "$work/$1"; }
voices() { voice_field "$1" 1 | grep -c .; }
# Conditions for wait_until, read again at each try.
voices_at_least() { (($(voices "$1") >= $2)); }
quantity_is() { [[ -f $work/hardstock.txt && $(quantity "$1") == "$2" ]]; }

# One 88-byte stock record: number (< 256), name (ASCII), quantity 1.0, no prices.
stock_record() {
  local name=$2 i c
  printf 'NIMBSTCK'
  printf "\\x$(printf %02x "$1")\\x00\\x00\\x00"
  for ((i = 0; i < 32; i++)); do
    c=${name:i:1}
    if [[ -n $c ]]; then printf '%s\x00' "$c"; else printf ' \x00'; fi
  done
  printf '\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00'
}
funded() {  # 1000.00 at hand
  printf '\xa0\x86\x01\x00\x00\x00\x00\x00' > "$work/q.balance.balance"
  head -c 24 /dev/zero >> "$work/q.balance.balance"
}
: > "$work/main_game.txt"

# The books on file agree: outvoice numbers distinct and the counter at the highest; the
# receivable and collected VAT the sums of the outvoices; one unit of stock per outvoice.
check_outvoices() {
  local round=$1 numbers count highest ttc tva
  numbers=$(voice_field charged.txt 1 | tr -d ' ')
  count=$(voices charged.txt)
  [[ $(sort -n <<<"$numbers" | uniq -d) == "" ]] || fail "round $round: a number twice"
  highest=$(sort -n <<<"$numbers" | tail -1)
  [[ $(counter outvoice_num) == "${highest:-0}" ]] ||
    fail "round $round: counter $(counter outvoice_num), highest ${highest:-0}"
  ttc=$(voice_field charged.txt 5 | sum_cents)
  tva=$(voice_field charged.txt 4 | sum_cents)
  [[ $(balance_field 1) == "$ttc" ]] || fail "round $round: receivable $(balance_field 1), voices $ttc"
  [[ $(balance_field 2) == "$tva" ]] || fail "round $round: collected $(balance_field 2), voices $tva"
  [[ $(balance_field 0) == 100000 ]] || fail "round $round: money at hand $(balance_field 0)"
  [[ $(quantity 1) == "$((1000 - count))" ]] ||
    fail "round $round: stock $(quantity 1) after $count outvoices"
  [[ $(grep -c -v '^ 707$' < <(voice_field charged.txt 2)) == 0 ]] ||
    fail "round $round: an outvoice not on account 707"
  echo "round $round: $count outvoices agree"
}

# The payments answered in a round (the clients' count) are all among the outvoices that the
# round added; `before` is the count at the round's start.
check_answered() {
  local round=$1 answered added
  answered=$(cat "$work/clients.out")
  added=$(($(voices charged.txt) - before))
  ((answered <= added)) || fail "round $round: $answered payments answered, $added on file"
  echo "round $round: $answered payments answered, $added on file"
  total_answered=$((total_answered + answered))
}

# Little-endian integers of 8 and 4 bytes.
le_bytes() {
  local value=$1 size=$2 i
  for ((i = 0; i < size; i++)); do printf "\\x$(printf %02x $(((value >> (8 * i)) & 255)))"; done
}
# An organizer tree of $1 objects: a root, 100 events, the rest spread under them.
organizer_tree() {
  awk -v count="$1" 'BEGIN {
    events = 100; contents = count - 1 - events
    printf "UNIVERSE\n 1\n2024-05-02 08:30:00\nUniverse\n %d\n 0\n", events
    for (e = 0; e < events; e++) {
      under = int(contents / events) + (e < contents % events ? 1 : 0)
      printf "EVENT\n %d\n2024-05-02 08:30:00\nEvent %d\n %d\n", e + 1, e, under
      printf "2024-05-02 08:30:00\n 0.000000000\n\n\n 0\n"
      for (i = 0; i < under; i++)
        printf "CONTENT\n %d\n2024-05-02 08:30:00\nItem %d\n 0\nnote\n 0.00\n 0\n", i + 1, e + i * events
    }
  }'
}

case $scenario in
  kill)
    funded
    stock_record 1 Disk > "$work/hardstock.txt"
    start_main
    keys 1b 5b 31 39 7e  # F8
    wait_until "the BANK page" screen_has 'Num op, Label,'
    type_text "Rent, 2:-450"
    keys 0a
    wait_until "the bank line on file" grep -q '^Rent' "$work/q-bank.txt"
    keys 1b 5b 31 38 7e  # F7
    wait_until "the STOCKS page" screen_has 'Stocks : Update stock'
    keys 09  # the hardware page
    wait_until "the hardware page" screen_has 'Hardware Stocks : Update stock'
    type_text Disk; keys 0a; type_text 5; keys 0a
    wait_until "the stock on file" quantity_is 1 6
    keys 1b 5b 5b 45  # F5
    wait_until "the DEAL_IN page" screen_has 'Moneybox DealIn'
    for field in Disk 10.50 3 20; do type_text "$field"; keys 0a; done
    wait_rows '60~Total TTC :  37\.80'
    keys 14  # Ctrl-T
    limit=120 wait_until "the invoice in billed.txt" voices_at_least billed.txt 1
    kill_main

    restart
    [[ $(counter invoice_num) == 1 ]] || fail "invoice counter $(counter invoice_num)"
    [[ $(balance_field 0) == 96220 && $(balance_field 3) == 630 ]] ||
      fail "balance $(balance_field 0) $(balance_field 3)"
    [[ $(quantity 1) == 9 ]] || fail "stock $(quantity 1) on file"
    keys 1b 5b 31 37 7e  # F6: the voice
    wait_rows '16~^\|\| 1 +\|\| 607 +\|\| 31\.50'
    keys 1b 5b 31 38 7e  # F7: the stock, bought 3 and added 5
    wait_until "the STOCKS page" screen_has 'Stocks : Update stock'
    keys 09
    wait_rows '15~^\|\| 1 +\|\|Disk .*\| 9\.00000E\+00'
    keys 1b 5b 31 39 7e  # F8: the bank line
    wait_rows '4~^ 1 +Rent ' '64~Total : -4\.50000E\+02'
    quit_main
    ;;
  payments)
    funded
    stock_record 1 NIMBTRADE > "$work/hardstock.txt"
    printf '\x00\x00\x7a\x44' | dd of="$work/hardstock.txt" bs=1 seek=76 conv=notrunc 2>/dev/null  # 1000.0
    printf 'qodweb\n%s\n' "$(printf secret | sha1sum | cut -d' ' -f1)" > "$work/qod-account.txt"
    chmod 600 "$work/qod-account.txt"
    : > "$work/cmd.txt"
    total_answered=0
    # Ten rounds at least, and on until a kill has left a booking half made: the start after
    # it finishes or undoes that booking and says so in one line.
    journal_seen=0
    # Not at the start of a line: an agent may draw on the line before it.
    recovered='q-books\.journal: (outvoice [0-9]+ (finished|undone) in charged\.txt|torn before any file changed, dropped)$'
    for ((round = 1; round <= 10 || (!journal_seen && round <= 60); round++)); do
      restart
      ((round > 1)) && check_answered "$((round - 1))"
      if ((round > 1)) && [[ -n $pending_journal ]]; then
        journal_seen=1
        if ! said | grep -qE "$recovered"; then
          fail "round $round: the start after a kill that left a journal ($pending_journal bytes) did not say what it recovered"
          said | grep -a 'journal' | cut -c1-160 | cat -v
        fi
        said | grep -oE "$recovered" | head -n 1
      elif said | grep -q 'q-books\.journal: '; then
        fail "round $round: a recovery line without a journal"
      fi
      check_outvoices "$round"
      before=$(voices charged.txt)
      "$clients" 32 50 60 > "$work/clients.out" &
      client=$!
      # Killed among the payments: once a few more outvoices are on file.
      limit=180 wait_until "payments in round $round" \
        voices_at_least charged.txt $((before + 5 + round % 10))
      kill_main
      pending_journal=""
      [[ -s $work/q-books.journal ]] && pending_journal=$(stat -c %s "$work/q-books.journal")
      wait "$client"
    done
    ((journal_seen)) || fail "no kill in $((round - 1)) rounds left a journal"
    restart
    check_answered "$((round - 1))"
    if [[ -n $pending_journal ]]; then
      said | grep -qE "$recovered" \
        || fail "final: the start after a kill that left a journal did not say what it recovered"
    fi
    check_outvoices final
    ((total_answered > 0)) || fail "no payment answered in ten rounds"
    quit_main
    ;;
  startup)
    # Five NIMBTRADE payments on file and in the balance and the stock; the counter says 2.
    for n in 1 2 3 4 5; do
      printf ' %d\n 707\n 78.69\n 7.81\n 86.50\n%32s\n2024-05-01 10:00:00\n' "$n" ''
    done > "$work/charged.txt"
    le_bytes 2 4 > "$work/q.balance.outvoice_num"
    { le_bytes 100000 8; le_bytes $((5 * 8650)) 8; le_bytes $((5 * 781)) 8; le_bytes 0 8; } \
      > "$work/q.balance.balance"
    stock_record 1 NIMBTRADE > "$work/hardstock.txt"
    printf '\x00\xc0\x78\x44' | dd of="$work/hardstock.txt" bs=1 seek=76 conv=notrunc 2>/dev/null  # 995.0
    printf 'qodweb\n%s\n' "$(printf secret | sha1sum | cut -d' ' -f1)" > "$work/qod-account.txt"
    chmod 600 "$work/qod-account.txt"
    : > "$work/cmd.txt"
    organizer_tree 100000 > "$work/q-organizer.txt"
    [[ $(grep -cxE 'UNIVERSE|EVENT|CONTENT' "$work/q-organizer.txt") == 100000 ]] ||
      fail "the organizer file does not hold 100000 objects"
    # The clients call before `main` listens, and go on after "Console ok!".
    "$clients" 32 1000000 300 "$work/stop" > "$work/clients.out" &
    client=$!
    # "Console ok!" alone: the payments' console lines may scroll the shell's prompt away.
    limit=180 wait_until "ports 1970 and 1988 to be free" ports_free
    open_main
    wait_until "Console ok!" said_holds "Console ok!"
    at_console=$(voices charged.txt)
    limit=180 wait_until "payments after Console ok!" voices_at_least charged.txt $((at_console + 64))
    touch "$work/stop"
    wait "$client"
    count=$(voices charged.txt)
    echo "$at_console outvoices at the prompt, $count in all"
    [[ $(voice_field charged.txt 1 | tr -d ' ') == $(seq 1 "$count") ]] ||
      fail "voice numbers not 1 .. $count each once: $(voice_field charged.txt 1 | tr -d ' ' | tr '\n' ' ' | cut -c1-120)"
    check_outvoices startup
    [[ $(cat "$work/clients.out") == $((count - 5)) ]] ||
      fail "$(cat "$work/clients.out") priced replies, $((count - 5)) outvoices booked"
    quit_main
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
echo "money crash $scenario: ok"
