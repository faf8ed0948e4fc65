#!/usr/bin/env bash
# Main's order server (port 1970) of a real `main` in tmux, driven by web_servers_client.
# Scenarios:
#   idle   600 idle connections held open, a time-out (PELORA_SESSION_TIMEOUT) far beyond the
#          test: the later ones take the slots of the first, a CMD order is still answered by
#          taking the slot of one more (101 closed, none by the time-out), the console gets at
#          most a line a second about it, and with the silent sessions running `main` quits
#          at once; then, with a 3 s time-out, the time-out closes all 600.
#   trickle  500 connections each sending a byte of a login every 3 s, with a 6 s time-out: a
#          CMD order retried meanwhile is answered, the trickling sessions are closed by the
#          time-out although they keep sending, and the console gets at most a line a second
#          about refused connections.
#   products  a catalogue of ten products with long descriptions (8.4 MB on the wire), 500
#          connections that ask port 1988 for it and never read, a time-out far beyond the
#          time they take to open: a client that reads is answered, and the 500 are closed by
#          the server before their answer is whole (the reading client took the slot of one).
#   restart  an order in one run, `main` quits and starts again, another customer orders: the
#          second order gets a new number (above the order log's too), and a payment with the
#          first number pays nothing, while one with the second number is paid.
#   names  with the projects list in main's own folder: a validation named "calc" is listed;
#          ones named "x y" and "é✓" write nothing anywhere, and `main` quits and starts again
#          cleanly.
#   figures  the qodweb program orders and pays each product alone and the three together:
#          the totals its order page and its invoice page show are the outvoice booked in
#          "charged.txt", HT + TVA = TTC there, and the balance holds their sums.
#   last_number  the counter at 2,147,483,645: a NIMBHOST order without a stock is numbered,
#          its payment is not booked and the console says so; a NIMBTRADE order gets the last
#          number, the next ones are priced without a number and the console says so once; the
#          one numbered last is paid.
# The times of the answers are printed; their bounds are safety nets for a loaded machine, not
# measurements (the servers benchmark measures).
# Usage: web_servers_test.sh SCENARIO path/to/main path/to/web_servers_client [path/to/qodweb]
set -u
scenario=$1
program=$(realpath "$2")
client=$(realpath "$3")
qodweb=${4:+$(realpath "$4")}
socket="pelora-servers-$$-$RANDOM"
work=$(mktemp -d)
source "$(dirname "$0")/tmux_lib.sh"
stop_holder() {
  [[ -n ${holder:-} ]] && kill "$holder" 2>/dev/null && wait "$holder" 2>/dev/null
  holder=
}
trap 'stop_holder; on_tmux kill-server >/dev/null 2>&1; end_leftovers; rm -rf "$work"' EXIT

listening() { ss -ltnH 2>/dev/null | grep -qE "[:*]1970\b"; }
listening_products() { ss -ltnH 2>/dev/null | grep -qE "[:*]1988\b"; }
# The holder's count of connections the server closed, once it has opened them all.
held_state() { cat "$work/held" 2>/dev/null; }
held_closed() { [[ $(held_state) == "open 600 closed $1" ]]; }
held_open() { [[ $(held_state) == "open 600 closed "* ]]; }
held_closed_of() { [[ $(held_state) == "open $1 closed $1" ]]; }
# One 88-byte hardware stock record: number 1, "NIMBTRADE", quantity 5.0, no prices.
nimbtrade_stock() { stock_record 1 NIMBTRADE; }
# stock_record NUMBER NAME: the same for another number (1 to 9) and name.
stock_record() {
  local name=$2 i c
  printf "NIMBSTCK\\x0$1\\x00\\x00\\x00"
  for ((i = 0; i < 32; i++)); do
    c=${name:i:1}
    if [[ -n $c ]]; then printf '%s\x00' "$c"; else printf ' \x00'; fi
  done
  printf '\x00\x00\xa0\x40\x00\x00\x00\x00\x00\x00\x00\x00'
}

# The agency: a catalogue, the site's account, an organizer with two children (a validation
# needs them), the order log, an empty projects list.
printf '%s\n' "NimbTrade" "Le commerce automatique" "nimbtrade.html" " 78.70" " 20.00" " 15.74" " 94.44" \
  > "$work/main_game.txt"
printf 'site\n%s\n' "$(printf 'account-pw' | sha1sum | cut -d' ' -f1)" > "$work/qod-account.txt"
chmod 0600 "$work/qod-account.txt"
object() { printf 'UNIVERSE\n 1\n2024-05-02 08:30:00\n%s\n %s\n 0\n' "$1" "$2"; }
{ object R 2; object A 0; object B 0; } > "$work/q-organizer.txt"
: > "$work/cmd.txt"
: > "$work/Projects.lst"
# A client directory under the web root, and a quick-start script that leaves a mark and
# makes the project tree the server copies into the projects folder (the next start reads it).
mkdir -p "$work/www/ana"
cat > "$work/quickstart.sh" <<SCRIPT
#!/bin/sh
echo "\$PWD \$2" >> "$work/quickstart.log"
mkdir -p "\$2-\$3"
echo "\$3" > "\$2-\$3/Versions.lst"
printf '%s\\n\\n' "\$2" > "\$2-\$3/Project.lst"
echo "(c) the client" > "\$2-\$3/Copyright"
SCRIPT
chmod 0755 "$work/quickstart.sh"
site_env=(LANG=en_US.UTF-8 "PELORA_WEB_ROOT=$work/www/" "PELORA_PROJECTS=$work"
          "PELORA_QUICKSTART=$work/quickstart.sh")

# Everything under the scratch folder with its size and content digest, but for what `main`
# itself rewrites as it runs (its output logs).
snapshot() {
  (cd "$work" && find . -path ./said.log -prune -o -path ./stderr.log -prune -o -print0 |
     sort -z | xargs -0 -I{} sh -c 'if [ -f "{}" ]; then printf "%s %s\n" "{}" "$(sha1sum < "{}" | cut -c1-40)"; else echo "{}"; fi')
}

case $scenario in
  idle)
    # A time-out far beyond the test: a slot can come only from a stalled session.
    start_main PELORA_SESSION_TIMEOUT=600 "${site_env[@]}"
    wait_until "port 1970" listening
    held_from=$SECONDS
    "$client" hold 600 "$work/held" &
    holder=$!
    # 500 take a slot, each of the others takes the slot of the one stalled longest.
    limit=180 wait_until "600 connections held" held_closed 100
    answer=$("$client" cmd "$work/qod-account.txt" 120)
    echo "CMD: $answer"
    [[ $answer =~ ^answered\ after\ ([0-9.]+)\ s,\ transaction\ ([0-9]+),\ total\ +[1-9][0-9]*\.[0-9]{2}$ ]] ||
      fail "CMD order: $answer"
    # Its slot was that of one more silent session.
    limit=30 wait_until "the CMD order's slot taken from a silent session" held_closed 101
    lines=$(said | grep -c 'Main server: [0-9]* connection(s) closed: stalled longest')
    ((lines >= 1 && lines <= SECONDS - held_from + 1)) ||
      fail "$lines lines about closed connections in $((SECONDS - held_from)) s"
    # The quit must end the 499 silent sessions still running.
    quit_started=$SECONDS
    limit=30 quit_from_shell
    echo "quit with 499 silent sessions: $((SECONDS - quit_started)) s"
    limit=20 wait_until "the sessions closed by the quit" held_closed 600
    said_has "Main server halted" || fail "no 'Main server halted'"
    stop_holder

    # Again with a 3 s time-out: the silent sessions are closed by it, not by anything the
    # client did.
    rm -f "$work/held"
    start_main PELORA_SESSION_TIMEOUT=3 "${site_env[@]}"
    wait_until "port 1970" listening
    "$client" hold 600 "$work/held" &
    holder=$!
    limit=180 wait_until "600 connections held" held_open
    limit=60 wait_until "the idle sessions closed" held_closed 600
    stop_holder
    quit_from_shell
    ;;
  trickle)
    start_main PELORA_SESSION_TIMEOUT=6 "${site_env[@]}"
    wait_until "port 1970" listening
    "$client" trickle 500 3000 "$work/held" "$work/qod-account.txt" &
    holder=$!
    trickled() { [[ $(held_state) == "open 500 closed "* ]]; }
    limit=180 wait_until "500 trickling connections" trickled
    answer=$("$client" cmd "$work/qod-account.txt" 120)
    echo "CMD: $answer; trickling: $(held_state)"
    [[ $answer =~ ^answered\ after\ ([0-9.]+)\ s,\ transaction\ ([0-9]+),\ total\ +[1-9][0-9]*\.[0-9]{2}$ ]] ||
      fail "CMD order: $answer"
    seconds=${BASH_REMATCH[1]:-99}
    # They never stopped sending: the time-out from their first byte closed them.
    limit=120 wait_until "the trickling sessions closed" held_closed_of 500
    lines=$(said | grep -c 'Main server: [0-9]* connection(s) closed: no free slot')
    awk -v l="$lines" -v s="$seconds" 'BEGIN { exit !(l <= s + 2) }' ||
      fail "$lines lines about closed connections in $seconds s"
    stop_holder
    quit_from_shell
    ;;
  products)
    # The catalogue bounds a description only by its line: 420,000 characters each, two bytes
    # a character on the wire, so that an answer (8.4 MB) is more than the loopback buffers of
    # a client that does not read can take (the server's send buffer grows to 4 MB at most).
    description=$(yes "Le commerce automatique, de la commande au paiement." | head -c 420000 | tr '\n' ' ')
    : > "$work/main_game.txt"
    for i in 1 2 3 4 5 6 7 8 9 10; do
      printf '%s\n' "Produit$i" "$description" "produit$i.html" " 78.70" " 20.00" " 15.74" " 94.44" \
        >> "$work/main_game.txt"
    done
    # A session time-out long enough that, on a loaded machine, the 500 still hold their slots
    # when the reading client comes: each of them has the server build an 8.4 MB answer.
    start_main PELORA_SESSION_TIMEOUT=120 "${site_env[@]}"
    wait_until "port 1988" listening_products
    "$client" products-hold 500 "$work/held" "$work/drain" &
    holder=$!
    asking() { [[ $(held_state) == "open 500" ]]; }
    limit=180 wait_until "500 connections asking for the products" asking
    answer=$("$client" products 180)
    echo "products: $answer"
    [[ $answer =~ ^answered\ after\ ([0-9.]+)\ s,\ 10\ products,\ ([0-9]+)\ bytes$ ]] ||
      fail "products: $answer"
    bytes=${BASH_REMATCH[2]:-0}
    ((bytes > 8000000)) || fail "the answer is $bytes bytes"
    # The reading client found every slot taken, and took the slot of one that did not read.
    said | grep -q 'Product server: [0-9]* connection(s) closed: stalled longest' ||
      fail "no slot was given up: the slots were not all held"
    # Read at last, each of the 500 ends before its answer is whole: the server closed it. The
    # reading client no longer waits for them, so they are read only once the server's side of
    # each is closed.
    server_closed_all() { (($(ss -tnH state established '( sport = :1988 )' | wc -l) == 0)); }
    limit=300 wait_until "the server's side of the held connections closed" server_closed_all
    touch "$work/drain"
    drained() { [[ $(held_state) == "open 500 ended "* ]]; }
    limit=300 wait_until "the held connections read to their end" drained
    echo "held: $(held_state)"
    [[ $(held_state) =~ ^open\ 500\ ended\ 500\ most\ ([0-9]+)$ ]] || fail "held: $(held_state)"
    ((${BASH_REMATCH[1]:-$bytes} < bytes)) || fail "a held connection got its whole answer"
    stop_holder
    quit_from_shell
    ;;
  restart)
    # The order log already shows number 40 as given by an earlier run.
    printf 'Transaction No 40\n' > "$work/cmd.txt"
    nimbtrade_stock > "$work/hardstock.txt"
    start_main "${site_env[@]}"
    wait_until "port 1970" listening
    answer=$("$client" cmd "$work/qod-account.txt" 20 Ana)
    [[ $answer =~ transaction\ ([0-9]+), ]] || fail "first order: $answer"
    first=${BASH_REMATCH[1]:-0}
    ((first > 40)) || fail "first order numbered $first, the log shows 40 given"
    quit_from_shell
    start_main "${site_env[@]}"
    wait_until "port 1970" listening
    answer=$("$client" cmd "$work/qod-account.txt" 20 Bea)
    [[ $answer =~ transaction\ ([0-9]+), ]] || fail "second order: $answer"
    second=${BASH_REMATCH[1]:-0}
    echo "orders $first and $second"
    ((second > first)) || fail "second order numbered $second after $first"
    answer=$("$client" pay "$work/qod-account.txt" "$first")
    [[ $answer == "not paid" ]] || fail "payment of $first after the restart: $answer"
    voices() { cat "$work/charged.txt" 2>/dev/null | awk 'NR % 7 == 1 && NF' | wc -l; }
    (($(voices) == 0)) || fail "an outvoice was booked for number $first: $(cat "$work/charged.txt")"
    answer=$("$client" pay "$work/qod-account.txt" "$second")
    [[ $answer =~ ^paid,\ total ]] || fail "payment of $second: $answer"
    (($(voices) == 1)) || fail "outvoices after paying $second: $(voices)"
    quit_from_shell
    ;;
  names)
    start_main "${site_env[@]}"
    wait_until "port 1970" listening
    # The fixture reaches the list: a safe name is listed, its project file and script run.
    answer=$("$client" validation "$work/qod-account.txt" calc ana | tr '\n' ' ')
    [[ $answer =~ ^priced,\ total\ +[1-9][0-9]*\.[0-9]{2}\ transaction\ [1-9][0-9]*\ $ ]] || fail "validation calc: $answer"
    grep -qxF "calc-0.0.0r  0.00000000000000E+00" "$work/Projects.lst" || fail "calc not listed"
    [[ -f $work/www/ana/calc-0.0.0r.txt ]] || fail "no project file for calc"
    grep -qxF "$work/www/ana calc" "$work/quickstart.log" || fail "quick-start not run for calc"
    before=$(snapshot)
    for name in "x y" "é✓"; do
      answer=$("$client" validation "$work/qod-account.txt" "$name" ana | tr '\n' ' ')
      [[ $answer == "ended unpriced " ]] || fail "validation [$name]: $answer"
    done
    # The server ends those exchanges before writing: nothing changed under the folder.
    after=$(snapshot)
    [[ $after == "$before" ]] || fail "written: $(diff <(echo "$before") <(echo "$after") | grep '^[<>]')"
    quit_from_shell
    listed() { grep -v '^calc-0\.0\.0r ' "$work/Projects.lst"; }
    listed && fail "Projects.lst holds more than calc"
    # The next start reads the list and runs as before.
    start_main "${site_env[@]}"
    wait_until "Projects.lst loaded" said_has "Loading Projects.lst.."
    quit_from_shell
    [[ $(grep -c '^calc-0\.0\.0r ' "$work/Projects.lst") == 1 ]] && ! listed ||
      fail "Projects.lst after the second run: $(cat -A "$work/Projects.lst")"
    ;;
  figures)
    { stock_record 1 NIMBRUNNER; stock_record 2 NIMBTRADE; stock_record 3 NIMBHOST; } > "$work/hardstock.txt"
    start_main "${site_env[@]}"
    wait_until "port 1970" listening
    # One run of the order form: the page it writes for a form posted with BODY.
    qodweb_page() {
      printf '%s' "$1" | env -i PATH="$PATH" LANG=en_US.UTF-8 REQUEST_METHOD=POST \
        CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=${#1} \
        PELORA_HOST=127.0.0.1 PELORA_MAIN_PORT=1970 PELORA_ACCOUNT_FILE="$work/qod-account.txt" \
        PELORA_COOKIE_KEY_FILE="$work/no-cookie.key" PELORA_WEB_ROOT="$work/www/" "$qodweb"
    }
    # "HT TVA TTC" as a page shows them, and as the last outvoice of "charged.txt" holds them.
    page_totals() { sed -nE 's/^Total (HT|TVA|TTC) *: +([0-9.]+) €.*$/\2/p' | tr '\n' ' '; }
    booked_totals() { tail -n 7 "$work/charged.txt" | sed -n 3,5p | tr -d ' ' | tr '\n' ' '; }
    cents() { awk -v a="$1" 'BEGIN { printf "%d", a * 100 + 0.5 }'; }
    # ITEMS | HT TVA TTC: 10 % of the whole HT, to the cent.
    table=(
      "nimbrunner|177.76 17.78 195.54 "
      "nimbtrade|78.70 7.87 86.57 "
      "nimbhost|212.02 21.20 233.22 "
      "nimbrunner nimbtrade nimbhost|468.48 46.85 515.33 "
    )
    sum_ttc=0 sum_tva=0 voices=0
    for line in "${table[@]}"; do
      items=${line%%|*} expected=${line#*|}
      body="name=Ana&email=ana%40example.org&address=1+rue+du+Port&phone=0102030405"
      for item in $items; do body+="&$item=$item"; done
      qodweb_page "$body" > "$work/order.html"
      id=$(grep -oE 'name="Id_Transaction" id="Id_Transaction" value="[0-9]+"' "$work/order.html" | grep -oE '[0-9]+')
      [[ -n $id ]] || { fail "$items: no transaction number: $(tail -n 5 "$work/order.html")"; continue; }
      ordered=$(page_totals < "$work/order.html")
      qodweb_page "Id_Transaction=$id" > "$work/invoice.html"
      grep -qxF "Selon le taux de taxe sur la valeur ajouté, à  10% <br>" "$work/invoice.html" ||
        fail "$items: the invoice page's rate line"
      invoiced=$(page_totals < "$work/invoice.html")
      voices=$((voices + 1))
      [[ $(grep -c . "$work/charged.txt" 2>/dev/null) == $((7 * voices)) ]] ||
        { fail "$items: charged.txt holds no outvoice $voices"; continue; }
      booked=$(booked_totals)
      echo "$items: order page [$ordered] invoice page [$invoiced] booked [$booked]"
      [[ $ordered == "$expected" ]] || fail "$items: order page [$ordered], expected [$expected]"
      [[ $invoiced == "$expected" ]] || fail "$items: invoice page [$invoiced], expected [$expected]"
      [[ $booked == "$expected" ]] || fail "$items: booked [$booked], expected [$expected]"
      read -r ht tva ttc <<<"$booked"
      (($(cents "$ht") + $(cents "$tva") == $(cents "$ttc"))) || fail "$items: HT + TVA is not TTC in charged.txt"
      sum_ttc=$((sum_ttc + $(cents "$ttc"))) sum_tva=$((sum_tva + $(cents "$tva")))
    done
    # The balance: receivable and collected VAT, hundredths in 8 bytes each after Available.
    read -r receivable collected < <(od -An -t d8 -j 8 -N 16 "$work/q.balance.balance" | tr -s ' ' | sed 's/^ //')
    [[ $receivable == "$sum_ttc" && $collected == "$sum_tva" ]] ||
      fail "balance receivable $receivable, VAT $collected; the outvoices sum $sum_ttc, $sum_tva"
    said_holds "NIMBHOST :  212.02 euro" || fail "no slot line of the payments on the console"
    quit_from_shell
    ;;
  last_number)
    printf '\xfd\xff\xff\x7f' > "$work/q.servers.transaction_count"
    nimbtrade_stock > "$work/hardstock.txt"  # no stock of NIMBHOST
    start_main "${site_env[@]}"
    wait_until "port 1970" listening
    answer=$("$client" order "$work/qod-account.txt" NIMBHOST)
    [[ $answer == "priced HT 212.02 TVA 21.20 TTC 233.22, transaction 2147483646" ]] || fail "NIMBHOST order: $answer"
    # Its payment cannot be booked: no reply, nothing booked, the console names it and why.
    answer=$("$client" pay "$work/qod-account.txt" 2147483646)
    [[ $answer == "not paid" ]] || fail "payment without a stock: $answer"
    wait_until "the line of the payment not booked" \
      said_holds "Payment 2147483646 not booked: no hardware stock NIMBHOST"
    [[ ! -s $work/charged.txt ]] || fail "booked without a stock: $(cat "$work/charged.txt")"
    said_holds "NIMBHOST :  212.02 euro" && fail "the slot line of a payment not booked"
    answer=$("$client" order "$work/qod-account.txt" NIMBTRADE)
    [[ $answer == "priced HT 78.70 TVA 7.87 TTC 86.57, transaction 2147483647" ]] || fail "first order: $answer"
    for item in NIMBHOST NIMBTRADE; do
      answer=$("$client" order "$work/qod-account.txt" "$item")
      [[ $answer == "priced HT "*", no transaction" ]] || fail "order of $item after the last number: $answer"
    done
    last_line="Order book: the last transaction number (2147483647) has been given; orders are no longer numbered"
    wait_until "the line about the last number" said_holds "$last_line"
    (($(said | grep -cF -- "$last_line") == 1)) || fail "the last number told $(said | grep -cF -- "$last_line") times"
    answer=$("$client" pay "$work/qod-account.txt" 2147483647)
    [[ $answer == "paid, total 86.57, HT 78.70 TVA 7.87 TTC 86.57" ]] || fail "payment of 2147483647: $answer"
    [[ $(grep -c . "$work/charged.txt") == 7 ]] || fail "outvoices: $(cat "$work/charged.txt")"
    [[ $(od -An -tx1 "$work/q.servers.transaction_count" | tr -d ' ') == ffffff7f ]] ||
      fail "counter $(od -An -tx1 "$work/q.servers.transaction_count")"
    quit_from_shell
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
((failures == 0)) && echo "PASS: servers $scenario"
exit $((failures > 0))
