#!/usr/bin/env bash
# WOPR's product items across restarts of `main` (tmux, 67 x 240): a product published, `main`
# quit and started again, "Del product" lists it by its name; a second published, then
# deleted; after each step line 5 of the order model's source, its price lines, the item
# count, the catalogue and the hardware stock, the first product kept throughout. Then a
# damaged line 5 and an item count of 8 bytes: "Add product" and "Del product" say which file
# (and line), and nothing changes.
# Run it in a network namespace of its own (ports 1970 and 1988).
# Usage: wopr_items_test.sh path/to/main
set -u
program=$(realpath "$1")
socket="pelora-wopr-items-$$-$RANDOM"
work=$(realpath "$(mktemp -d)")
source "$(dirname "$0")/tmux_lib.sh"
export TZ=UTC
seed=$(realpath "$(dirname "$0")/../../web/site/qod.ads")
version=$(cd "$work" && "$program" -v 2>/dev/null | grep -xE '[0-9]+\.[0-9]+\.[0-9]+[a-z]')
[[ -n $version ]] || { echo "FAIL: no version from $program -v"; exit 1; }
find "$work" -mindepth 1 -delete
source_file=$work/main-$version/src/lib/qod.ads
count_file=$work/qod.shared.id_count

# 100000.00 at hand; the item count and the source as run.sh seeds them; two projects of 40
# hours each (6.40 a unit at 160.00).
funds=10000000
printf "$(printf '\\x%02x' $((funds & 255)) $((funds >> 8 & 255)) $((funds >> 16 & 255)))" \
  > "$work/q.balance.balance"
head -c 29 /dev/zero >> "$work/q.balance.balance"
printf '\003\000\000\000' > "$count_file"
mkdir -p "$(dirname "$source_file")"
cp "$seed" "$source_file"
: > "$work/main_game.txt"
for project in Shop-1.2.3a Tool-1.0.0a; do
  mkdir -p "$work/$project"
  printf '%s\n' "${project#*-}" > "$work/$project/Versions.lst"
  printf '%s\nA test project\ncore\n' "${project%%-*}" > "$work/$project/Project.lst"
  printf 'Copyright (C) the tester\n' > "$work/$project/Copyright"
  printf 'The %s.\n' "${project%%-*}" > "$work/$project/Abstract.txt"
  printf '%s  1.44000000000000000E+05\n' "$project" >> "$work/Projects.lst"
done

head5='type Id_Range is (Name, Email, Address, Phone, Nimbrunner, NIMBTRADE, NIMBHOST, '
tail5='Null_Item, Objectif, Motivations, Objet, arguments);'
count() { od -An -t d4 "$count_file" | tr -s ' ' | sed 's/^ //'; }
prices() { grep -nE '^[A-Za-z][A-Za-z0-9_]* *=>' "$source_file" | tr '\n' '|'; }
listed() { grep -xE 'Shop|Tool' "$work/main_game.txt" | tr '\n' ' '; }
stocked() { [[ -f $work/hardstock.txt ]] && tr -d '\000' < "$work/hardstock.txt" | grep -aoE 'Shop|Tool' | tr '\n' ' '; }
journal_empty() { [[ ! -s $work/q-books.journal ]]; }
# The count is N and the commit that wrote it is whole (its journal cut).
committed() { [[ $(count) == "$1" ]] && journal_empty; }
# The state after a step: shown, then compared with what it must be.
expect_state() {  # LABEL LINE5_PRODUCTS PRICES COUNT CATALOGUE STOCK
  local label=$1
  echo "$label:"
  echo "  line 5: $(sed -n 5p "$source_file")"
  echo "  price lines: $(prices)"
  echo "  item count: $(count); catalogue: $(listed); stock: $(stocked)"
  [[ $(sed -n 5p "$source_file") == "$head5$2$tail5" ]] || fail "$label: line 5"
  [[ $(prices) == "$3" ]] || fail "$label: price lines"
  [[ $(count) == "$4" ]] || fail "$label: item count"
  [[ $(listed) == "$5" ]] || fail "$label: catalogue"
  [[ $(stocked) == "$6" ]] || fail "$label: stock"
  journal_empty || fail "$label: the journal is not empty"
}
built_in='31:NIMBRUNNER=>  177.76,|32:NIMBTRADE=>  78.70,|33:NIMBHOST=>  212.02,|'

wopr() {
  keys 1b 5b 32 39 7e  # Shift+F4
  wait_until "the WOPR menu" screen_has 'W\. O\. P\. R\. menu'
}
# From WOPR's menu with item 1 selected: "Add product" for NAME VERSION; back on item 1.
publish() {
  keys 1b 5b 42 0d
  wait_until "the name prompt" screen_has 'Enter name :'
  type_text "$1"; keys 0d
  wait_until "the version prompt" screen_has 'Version :'
  type_text "$2"; keys 0d
  wait_until "the menu after the publication" screen_has 'Upgrade version'
  keys 1b 5b 41
}
# From WOPR's menu with item 1 selected: "Del product", its list read; back on item 1.
del_list() {  # EXPECTED-LAST-LINE [NUMBER]
  : > "$work/said.log"
  keys 1b 5b 42 1b 5b 42 0d
  wait_until "the item prompt" screen_has 'Enter numb :'
  wait_until "the list" said_has "$1"
  if [[ -n ${2:-} ]]; then
    type_text "$2"; keys 0d
    wait_until "the deletion" committed "$3"
  fi
  keys 04
  wait_until "the menu after Del product" screen_has 'Upgrade version'
  keys 1b 5b 41 1b 5b 41
}

start_main
wopr
publish Shop 1.2.3a
wait_until "the Shop publication" committed 4
expect_state "Shop published" "Shop, " \
  "${built_in}34:Shop=>  6.40,|35:NULL_ITEM=>  0.00);|" 4 "Shop " "Shop "
quit_main

# A new start lists the published item by its name.
start_main
wopr
del_list ' 8 Shop'
# The first line of the list follows what the menu drew last on its line.
said_holds ' 5 NIMBRUNNER' && said_has ' 6 NIMBTRADE' && said_has ' 7 NIMBHOST' ||
  fail "the built-in items not listed"
echo "after a restart, Del product lists: $(said | grep -aoE ' [0-9] [A-Za-z_]+$' | tr '\n' '|')"
publish Tool 1.0.0a
wait_until "the Tool publication" committed 5
expect_state "Tool published after a restart" "Shop, Tool, " \
  "${built_in}34:Shop=>  6.40,|35:Tool=>  6.40,|36:NULL_ITEM=>  0.00);|" 5 "Shop Tool " "Shop Tool "
del_list ' 9 Tool' 9 4
said_has ' 8 Shop' || fail "Shop not listed before the deletion"
expect_state "Tool deleted (its item and price line; the catalogue and stock keep it)" "Shop, " \
  "${built_in}34:Shop=>  6.40,|35:NULL_ITEM=>  0.00);|" 4 "Shop Tool " "Shop Tool "
cmp -s "$source_file" <(sed '34i Shop=>  6.40,' "$seed" | sed "5s/NIMBHOST, /NIMBHOST, Shop, /") ||
  fail "the source after the deletion is not the seed with Shop alone"

# A damaged line 5 (what a second publication wrote before: Null_Item twice) and an 8-byte item
# count: both commands say the file, and nothing changes.
refused() {  # ITEM-DOWNS SAID
  : > "$work/said.log"
  for ((i = 0; i < $1; i++)); do keys 1b 5b 42; done
  keys 0d
  wait_until "the refusal" said_holds "$2"
  wait_until "the key prompt" said_holds 'Press any key to continue'
  said | grep -aq 'Enter n' && fail "a prompt after the refusal: $2"
  keys 7a
  wait_until "the menu after the refusal" screen_has 'Upgrade version'
  for ((i = 0; i < $1; i++)); do keys 1b 5b 41; done
  echo "refused: $2"
}
snapshot() { for f in "$count_file" "$source_file" "$work/main_game.txt" "$work/hardstock.txt" \
  "$work/q.balance.balance"; do cksum < "$f"; done; ls "$work"; }
good=$(cat "$source_file"; echo x)
sed -i "5s/NIMBHOST, Shop, Null_Item/NIMBHOST, NULL_ITEM, Null_Item/" "$source_file"
before=$(snapshot)
refused 2 "Nothing deleted: main-$version/src/lib/qod.ads:5: Null_Item declared twice"
refused 1 "Not published: main-$version/src/lib/qod.ads:5: Null_Item declared twice"
[[ $(snapshot) == "$before" ]] || fail "files changed by the refusals of a damaged line 5"
printf '%s' "${good%x}" > "$source_file"
printf '\004\000\000\000\000\000\000\000' > "$count_file"
before=$(snapshot)
refused 1 "Not published: qod.shared.id_count: 8 bytes, 4 expected"
refused 2 "Nothing deleted: qod.shared.id_count: 8 bytes, 4 expected"
[[ $(snapshot) == "$before" ]] || fail "files changed by the refusals of an 8-byte count"
# Mended, the list is back.
printf '\004\000\000\000' > "$count_file"
del_list ' 8 Shop'
quit_main

if ((failures > 0)); then
  echo "--- screen"; screen; echo "--- output"; said | tail -c 3000 | cat -v
  exit 1
fi
echo "PASS: wopr items"
