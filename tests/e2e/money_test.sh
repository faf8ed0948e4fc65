#!/usr/bin/env bash
# Runs `main` in a detached tmux terminal of 67 x 240 (TERM=linux) in a fresh directory and
# drives the MONEYBOX agent (F5, ESC "[[E") with exact key bytes.
# Scenarios:
#   row       the README's line, Disk, 10.50 x 3 at 20: the table row and "Total TTC :  37.80";
#             validated, "billed.txt" keeps 31.50, 6.30 and 37.80.
#   refused   a first start (no capital): a purchase validated with Ctrl-T shows the refusal
#             until a key (an F-key, taken whole), rings, stays on the page; nothing written.
#   setup     TAB, Capital 10000 x 1 at 0, Ctrl-T: the balance, the counter and charged.txt;
#             after quitting, softstock.txt of 88 bytes naming Capital.
#   paging    a voice of 34 lines (Page 33): Home, Page down, Page down, Page up.
#   previous  F6 then F5: a validated invoice redraws ACTIVITY from column 121 with the new
#             voice; F7 then F5: a validated invoice redraws STOCKS with the new stock.
#   activity  F6: the header, the list from the day before a typed date, settling with Ctrl-T,
#             the date input bounded to C / 2 - 9 characters.
#   stocks    F7: the software page and header, "abc" as a quantity gives "Stocks Error", a
#             33rd name character is refused, Ctrl-E 7 removes stock 7 (0, 99999 and an
#             unknown number remove nothing), the file 88 bytes shorter after quitting.
#   stocks_readme  a first start: "Disk" "5" ends on "Stocks Error", whose F-key leaves no
#             character in the form; the README's way: the capital sale, then "Capital" "5".
#   stocks_paging  -g 39x240 (P = 20), 30 stocks: page down 21 .. 30, then no rows, page up 11.
#   amounts   a price "1,5" names its field and why under "Invoice error"; 1.005 as a price and
#             10.005 as a rate on 100.00 are 1.01 and 10.01, on the page and in "billed.txt".
#   fulldisk  in a 2 MB file system of its own that fills up before Ctrl-T: the error screen
#             names the file and "No space left on device", nothing is written; with room again
#             the same Ctrl-T books the invoice once. Needs a mount namespace (root), else skipped.
#   bank      F8: an empty ledger's status lines, "Rent, 2:-450" saved at shut-down; with more
#             operations than the window holds the header stays on line 2.
# Usage: money_test.sh SCENARIO path/to/main
set -u
scenario=$1
program=$(realpath "$2")
# fulldisk mounts a small file system: in a mount namespace of its own, so no one else sees it.
if [[ $scenario == fulldisk && -z ${MONEY_TEST_NAMESPACE:-} ]]; then
  unshare -m true 2>/dev/null || { echo "money fulldisk: skipped, no mount namespace"; exit 77; }
  MONEY_TEST_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
fi
socket="pelora-money-$$-$RANDOM"
work=$(mktemp -d)
data=$work  # the folder `main` works in

source "$(dirname "$0")/tmux_lib.sh"
hex() { xxd -p -c 32 "$data/$1" 2>/dev/null; }

geometry=67x240
# Other test runs on this machine may hold the servers' ports for a while: wait for them.
ports_free() { ! ss -ltn 2>/dev/null | grep -qE ':(1970|1988) '; }
start() {
  local saved=$wait_limit
  wait_limit=180
  wait_until "ports 1970 and 1988 to be free" ports_free
  wait_limit=$saved
  [[ -f $data/main_game.txt ]] || : > "$data/main_game.txt"  # the catalogue must exist
  on_tmux new-session -d -x 240 -y 67 -c "$data" \
    "env TERM=linux HOME='$work' sh -c 'read go; \"$program\" -g $geometry 2>\"$work/stderr.log\"; echo \$? > \"$work/status\"'" \
    || { echo "FAIL: tmux"; exit 1; }
  on_tmux set-option -g remain-on-exit on >/dev/null
  on_tmux pipe-pane -o "cat >> '$work/said.log'"
  keys 0d
  wait_until "Console ok!" said_has "Console ok!"
  wait_until "the shell prompt" screen_has '\$ *$'
}


moneybox() {
  keys 1b 5b 5b 45  # F5
  wait_until "the DEAL_IN page" screen_has 'Moneybox DealIn'
}

# One line typed into the form: name, price, quantity, rate, each closed by a line feed.
add_line() {
  local field
  for field in "$@"; do
    type_text "$field"
    keys 0a
  done
}

# The money folder starts with 1000.00 at hand unless a scenario needs the set-up state.
funded() {
  printf '\xa0\x86\x01\x00\x00\x00\x00\x00' > "$data/q.balance.balance"
  head -c 24 /dev/zero >> "$data/q.balance.balance"
}

# One voice of the voice file: number, account, HT, TVA, TTC, date (UTC).
voice() {
  printf ' %s\n %s\n %s\n %s\n %s\n%-32s\n%s\n' "$1" "$2" "$3" "$4" "$5" "Peer $1" "$6"
}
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
activity() {
  keys 1b 5b 31 37 7e  # F6
  wait_until "the ACTIVITY page" screen_has 'Voice Num, Acc N , Total HT'
}
stocks() {
  keys 1b 5b 31 38 7e  # F7
  wait_until "the STOCKS page" screen_has 'Stocks : Update stock'
}

case $scenario in
  row)
    funded
    start
    moneybox
    add_line Disk 10.50 3 20
    wait_rows '22~^\|\| 1 +\|\|Disk +\|\| 10\.50 +\|\| 3\.00000E\+00\|\| 31\.50 +\|\| 20\.00 +\|\| 6\.30 +\|\| 37\.80 +\|' \
              '58~Total HT  :  31\.50' '59~Total TVA :  6\.30' '60~Total TTC :  37\.80'
    keys 14  # Ctrl-T
    wait_rows '60~Total TTC :  0\.00' '63~ Capital :  962\.20, Material : 0\.00, TVA In : 0\.00, TVA Out : 6\.30'
    mapfile -t voice < "$work/billed.txt"
    [[ ${#voice[@]} == 7 && ${voice[0]} == " 1" && ${voice[1]} == " 607" &&
       ${voice[2]} == " 31.50" && ${voice[3]} == " 6.30" && ${voice[4]} == " 37.80" ]] ||
      { fail "billed.txt"; cat "$work/billed.txt"; }
    quit_main
    ;;
  refused)
    start
    moneybox
    add_line Disk 10.50 3 20
    wait_rows '60~Total TTC :  37\.80'
    : > "$work/said.log"
    keys 14  # Ctrl-T
    wait_rows '1~^Invoice error' '2~^ 0\.00< 37\.80' '3~^Press any key to continue'
    said_holds $'\a' || fail "no bell"
    keys 1b 5b 5b 45  # F5, closing the screen as one key
    wait_rows '22~^\|\| 1 +\|\|Disk +\|\| 10\.50 ' '60~Total TTC :  37\.80' \
              '63~ Capital :  0\.00, Material : 0\.00'
    type_text Q  # the name field holds what is typed now, nothing of the F-key before it
    wait_rows '4~^\|Name      : Q +\|'
    [[ -e $work/billed.txt || -e $work/q.balance.invoice_num ]] && fail "an invoice was written"
    quit_main
    ;;
  amounts)
    funded
    start
    moneybox
    add_line Disk 1,5 1 0
    wait_rows '1~^Invoice error$' '2~^Price HT "1,5": not a number$' '3~^Press any key to continue$'
    keys 20
    wait_rows '4~^\|Name      :  +\|$' '60~Total TTC :  0\.00'
    add_line Disk 1.005 1 0
    add_line Net 100.00 1 10.005
    wait_rows '22~^\|\| 1 +\|\|Disk +\|\| 1\.01 +\|\| 1\.00000E\+00\|\| 1\.01 +\|\| 0\.00 ' \
              '23~^\|\| 2 +\|\|Net +\|\| 100\.00 +\|.*\|\| 10\.01 +\|\| 10\.01 +\|\| 110\.01 +\|' \
              '60~Total TTC :  111\.02'
    keys 14  # Ctrl-T
    wait_rows '60~Total TTC :  0\.00'
    mapfile -t voice < "$data/billed.txt"
    [[ ${#voice[@]} == 7 && ${voice[2]} == " 101.01" && ${voice[3]} == " 10.01" &&
       ${voice[4]} == " 111.02" ]] || { fail "billed.txt"; cat "$data/billed.txt"; }
    quit_main
    ;;
  fulldisk)
    data=$work/disk
    mkdir "$data"
    mount -t tmpfs -o size=2m tmpfs "$data" ||
      { echo "money fulldisk: skipped, cannot mount a file system"; exit 77; }
    trap 'on_tmux kill-server >/dev/null 2>&1; end_leftovers; umount -l "$data"; rm -rf "$work"' EXIT
    funded
    start
    moneybox
    add_line Disk 10.50 3 20
    wait_rows '60~Total TTC :  37\.80'
    balance=$(hex q.balance.balance)
    # Every page of the file system taken: the next write of any file fails.
    dd if=/dev/zero of="$data/filler" bs=4096 2>/dev/null
    : > "$work/said.log"
    keys 14  # Ctrl-T
    wait_rows '1~^Invoice error$' "2~^cannot [a-z]+ $data/[^ ]+: No space left on device\$" \
              '3~^Press any key to continue$'
    said_holds $'\a' || fail "no bell"
    [[ -e $data/billed.txt || -e $data/q.balance.invoice_num ]] && fail "an invoice was written"
    [[ $(hex q.balance.balance) == "$balance" ]] || fail "balance changed"
    rm "$data/filler"
    keys 20
    wait_rows '22~^\|\| 1 +\|\|Disk ' '60~Total TTC :  37\.80'
    keys 14  # the same Ctrl-T, with room
    wait_rows '60~Total TTC :  0\.00' '63~ Capital :  962\.20'
    mapfile -t voice < "$data/billed.txt"
    [[ ${#voice[@]} == 7 && ${voice[0]} == " 1" && ${voice[4]} == " 37.80" ]] ||
      { fail "billed.txt"; cat "$data/billed.txt"; }
    quit_main
    ;;
  setup)
    start
    moneybox
    keys 09
    wait_until "the DEAL_OUT page" screen_has 'Moneybox DealOut'
    add_line Capital 10000 1 0
    wait_rows '60~Total TTC :  10000\.00'
    keys 14  # Ctrl-T
    wait_rows '63~ Capital :  10000\.00, Material : 0\.00, TVA In : 0\.00, TVA Out : 0\.00' '60~Total TTC :  0\.00'
    [[ $(hex q.balance.balance) == 40420f0000000000$(printf '0%.0s' {1..48}) ]] ||
      fail "balance $(hex q.balance.balance)"
    [[ $(hex q.balance.outvoice_num) == 01000000 ]] || fail "counter $(hex q.balance.outvoice_num)"
    mapfile -t voice < "$work/charged.txt"
    [[ ${#voice[@]} == 7 && ${voice[0]} == " 1" && ${voice[1]} == " 10" &&
       ${voice[2]} == " 10000.00" && ${voice[3]} == " 0.00" && ${voice[4]} == " 10000.00" &&
       ${voice[5]} == "                                " &&
       ${voice[6]} =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] ||
      { fail "charged.txt"; cat "$work/charged.txt"; }
    quit_main
    [[ $(stat -c %s "$work/softstock.txt" 2>/dev/null) == 88 ]] || fail "softstock.txt size"
    [[ $(xxd -p -s 12 -l 14 "$work/softstock.txt") == 4300610070006900740061006c00 ]] ||
      fail "softstock.txt name $(xxd -p -s 12 -l 14 "$work/softstock.txt")"
    ;;
  paging)
    funded
    start
    moneybox
    for n in $(seq 1 34); do add_line "L$n" 1 1 0; done
    wait_rows '60~Total TTC :  34\.00'
    keys 1b 5b 31 7e  # Home
    wait_rows '22~^\|\| 1 +\|\|L1 ' '54~^\|\| 33 +\|\|L33 '
    keys 1b 5b 36 7e  # Page down: only the last line, on the first row
    wait_rows '22~^\|\| 34 +\|\|L34 ' '23~^\|\| +\|\| +\|\|'
    keys 1b 5b 36 7e  # Page down again: lines 2 .. 34
    wait_rows '22~^\|\| 2 +\|\|L2 ' '54~^\|\| 34 +\|\|L34 '
    keys 1b 5b 35 7e  # Page up
    wait_rows '22~^\|\| 1 +\|\|L1 '
    quit_main
    ;;
  previous)
    funded
    start
    activity
    moneybox
    add_line Disk 10.50 3 20
    wait_rows '60~Total TTC :  37\.80'
    keys 14  # Ctrl-T
    wait_rows '60~Total TTC :  0\.00' '16~^.{122} 1 +\|\| 607 +\|\| 31\.50'
    [[ $(screen | sed -n 3p | cut -c121) == "+" ]] || fail "right half from column 121"
    stocks
    keys 09  # the hardware page, where purchases go
    wait_until "the hardware page" screen_has 'Hardware Stocks : Update stock'
    moneybox
    add_line Cable 2 5 0
    wait_rows '60~Total TTC :  10\.00'
    keys 14  # Ctrl-T
    wait_rows '3~Hardware Stocks  : update stock' '60~Total TTC :  0\.00' \
              '15~^.{122} 1 +\|\|Disk ' '16~^.{122} 2 +\|\|Cable '
    quit_main
    ;;
  activity)
    voice 1 607 100.00 20.00 120.00 "2024-03-08 23:59:59" > "$work/billed.txt"
    voice 2 607 10.00 2.00 12.00 "2024-03-09 00:00:00" >> "$work/billed.txt"
    voice 1 707 300.00 60.00 360.00 "2024-03-11 12:00:00" > "$work/charged.txt"
    { printf '\x10\x27\x00\x00\x00\x00\x00\x00\x88\x13\x00\x00\x00\x00\x00\x00'
      printf '\xe8\x03\x00\x00\x00\x00\x00\x00\x90\x01\x00\x00\x00\x00\x00\x00'; } \
      > "$work/q.balance.balance"  # 100.00, 50.00, 10.00, 4.00
    start
    activity
    screen_has 'Voice Num, Acc N , Total HT      , Total TVA    , Total TTC     , date              , Peer Name' ||
      fail "header"
    type_text "2024-03-10 00:00:00"
    keys 0a
    wait_rows '16~^\|\| 2 +\|\| 607 +\|\| 10\.00 .*2024-03-09 00:00:00' '17~^\|\| 1 +\|\| 707 ' \
              '18~^\|\| +\|\| +\|'
    keys 14  # Ctrl-T
    wait_rows '63~^\| Capital :  144\.00, Material : 0\.00, TVA In : 0\.00, TVA Out : 0\.00'
    [[ $(hex q.balance.balance) == 4038000000000000$(printf '0%.0s' {1..48}) ]] ||
      fail "balance file $(hex q.balance.balance)"
    type_text "$(printf '7%.0s' {1..112})"
    wait_rows "66~^\\|Date : 7{111} *\\|$"
    quit_main
    ;;
  stocks)
    for n in 1 2 3 4 5 6 7 8 9; do stock_record "$n" "S$n"; done > "$work/softstock.txt"
    start
    stocks
    screen_has 'N    , Name                        , Quantity      , Unit HT     , TVA rate' ||
      fail "header"
    type_text S1
    keys 0a
    type_text abc
    keys 0a
    wait_until "the error screen" screen_has '^Stocks Error$'
    screen_has '^Press any key to continue$' || fail "press any key"
    keys 20
    wait_rows '4~^\|Name      :  +\|$' '15~^\|\| 1 +\|\|S1 .*\| 1\.00000E\+00'
    type_text "$(printf 'n%.0s' {1..33})"
    wait_rows "4~^\\|Name      : n{32} +\\|$"
    keys 0a; type_text 0; keys 0a  # n... has no stock: the error screen, then a key
    wait_until "the error screen" screen_has '^Stocks Error$'
    keys 20
    wait_rows '4~^\|Name      :  +\|$'
    for number in 0 99999 12; do
      keys 05; type_text "$number"; keys 0a
    done
    keys 05 37 0a  # Ctrl-E 7 Enter
    wait_rows '21~^\|\| 8 +\|\|S8 '
    quit_main
    [[ $(stat -c %s "$work/softstock.txt") == $((8 * 88)) ]] ||
      fail "softstock.txt is $(stat -c %s "$work/softstock.txt") bytes"
    ;;
  stocks_readme)
    start
    stocks
    add_line Disk 5  # no stock of that name: STOCKS makes none
    wait_until "the error screen" screen_has '^Stocks Error$'
    keys 1b 5b 5b 45  # F5, taken whole by the screen
    wait_rows '4~^\|Name      :  +\|$'
    type_text Q
    wait_rows '4~^\|Name      : Q +\|$'
    keys 7f  # DEL
    wait_rows '4~^\|Name      :  +\|$'
    # Where stocks come from: the first sale of a first start brings the capital in.
    moneybox
    keys 09
    wait_until "the DEAL_OUT page" screen_has 'Moneybox DealOut'
    add_line Capital 10000 1 0
    wait_rows '60~Total TTC :  10000\.00'
    keys 14  # Ctrl-T
    wait_rows '63~ Capital :  10000\.00'
    stocks
    add_line Capital 5
    wait_rows '15~^\|\| 1 +\|\|Capital .*\| 6\.00000E\+00'
    quit_main
    ;;
  stocks_paging)
    geometry=39x240
    for n in $(seq 1 30); do stock_record "$n" "S$n"; done > "$work/softstock.txt"
    start
    stocks
    keys 1b 5b 36 7e  # Page down
    wait_rows '15~^\|\| 21 +\|\|S21 ' '24~^\|\| 30 +\|\|S30 ' '25~^\|\| +\|\|'
    keys 1b 5b 36 7e
    wait_rows '15~^\|\| +\|\| +\|'
    keys 1b 5b 36 7e  # at the end: a bell, nothing moves
    keys 1b 5b 35 7e  # Page up
    wait_rows '15~^\|\| 11 +\|\|S11 '
    # The main menu needs more lines than 39: the tmux server's end ends the program.
    ;;
  bank)
    start
    keys 1b 5b 31 39 7e  # F8
    wait_until "the BANK page" screen_has 'Num op, Label,'
    wait_rows '64~Total :  0\.00000E\+00' '66~^Line :$'
    type_text "Rent, 2:-450"
    keys 0a
    wait_rows '64~Total : -4\.50000E\+02'
    quit_main
    [[ $(awk -F'\t' '{print $1"|"$4}' "$work/q-bank.txt" | tail -1) == "Rent|-4.50000E+02" ]] ||
      { fail "q-bank.txt"; cat "$work/q-bank.txt"; }
    # More operations than the window holds: the header stays on screen line 2.
    for n in $(seq 1 80); do
      printf 'op%s\t2024-03-01 10:00:00\t2024-03-01 10:00:00\t 1.00000E+00\n' "$n"
    done > "$work/q-bank.txt"
    rm -f "$work/status"
    end_tmux
    start
    keys 1b 5b 31 39 7e  # F8
    wait_rows '2~^\|Num op, Label,' '63~^ 60 +op60 '
    [[ $(screen | sed -n 2p) == "|Num op, Label,"* ]] || fail "header moved"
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
echo "money $scenario: ok"
