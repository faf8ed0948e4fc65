#!/usr/bin/env bash
# The site's CGI programs under a private apache2 (its own ServerRoot, PidFile and config in a
# temporary directory, Listen on a free 127.0.0.1 port, User www-data when run as root), driven
# with curl; the programs are copies in a directory that account can execute.
# Scenarios:
#   porteval  login, Basic authentication of the user directory, refusals, logout, bad names
#   order     a `main` with a catalogue: the Lumerin page, then a Qodweb order, its validation
#             and its payment against main's real servers
#   chromium  headless Chromium loads the Lumerin page through apache2 (a small products server
#             of the test's own on a free port stands in for main's)
#   chromium_login  headless Chromium at a localhost address logs in, then opens Porteval again:
#             the cookie was kept, the member page shows "Déconnexion"
#   members   (as root) the account nobody can neither move, remove nor replace what a member's
#             directory holds, and the member's page stays 401; an account of the site's group
#             (as `main`'s is) can write there
#   shop_long a `main` whose catalogue holds a product with a 40,000-character description:
#             the Lumerin page lists the others, shows that one cut, and closes
#   keep      orders kept and paid once: a validation on a folder without the organizer objects
#             keeps the order, its page says so and closes, and the number then pays once; one
#             number paid twice, one after the other and at the same instant: one outvoice, one
#             unit of stock; the pages of an unnumbered order, an unbooked payment and an
#             unknown number each say what happened and close; a member's validation naming
#             another customer's number leaves that order payable, and a member's own
#             validation replaces hers with a new number that pays
#   slots     600 silent connections held on port 1970: an order through the site is numbered
#             without waiting for a silent session's time-out
# Usage: web_test.sh SCENARIO path/to/build/web path/to/main path/to/web_fake_products
set -u
scenario=$1
web_build=$(realpath "$2")
program=$(realpath "$3")
fake_products=$(realpath "$4")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
socket="pelora-web-$$-$RANDOM"
work=$(mktemp -d)
chmod 0755 "$work"
source "$(dirname "$0")/tmux_lib.sh"

apache_conf=$work/apache/httpd.conf
stop_apache() {
  if [[ -s $work/apache/apache2.pid ]]; then
    local pid deadline=$((SECONDS + 60))
    pid=$(cat "$work/apache/apache2.pid")
    apache2 -f "$apache_conf" -k stop >/dev/null 2>&1 || kill "$pid" 2>/dev/null
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null
  fi
}
stop_main() {
  if [[ -n ${main_started:-} ]] && ! [[ -s $work/agency/status ]]; then
    local deadline=$((SECONDS + 60))
    keys 1b 1b
    until screen | grep -q 'Realy quit' || ((SECONDS >= deadline)); do sleep 0.05; done
    keys 1b 1b
    deadline=$((SECONDS + 120))
    until [[ -s $work/agency/status ]] || ((SECONDS >= deadline)); do sleep 0.05; done
  fi
}
stop_fake() { [[ -n ${fake_pid:-} ]] && kill "$fake_pid" 2>/dev/null && wait "$fake_pid" 2>/dev/null; }
trap 'stop_main; stop_apache; stop_fake; on_tmux kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT

report() { [[ -f $work/apache/error.log ]] && tail -20 "$work/apache/error.log"; }
listening() { ss -ltn 2>/dev/null | grep -qE "127\.0\.0\.1:$1\b|\*:$1\b|0\.0\.0\.0:$1\b"; }
ports_free() { ! ss -ltn 2>/dev/null | grep -qE ':(1970|1988)\b'; }

as_root=0
[[ $(id -u) -eq 0 ]] && as_root=1
account=$(id -un)
((as_root)) && account=www-data

# The site's places, owned as the web server's account needs them.
mkdir -p "$work/cgi" "$work/www" "$work/state" "$work/conf" "$work/apache" "$work/agency"
for p in porteval qodweb lumerin; do install -m 0755 "$web_build/$p/$p" "$work/cgi/$p"; done
install -m 0644 "$source_dir/web/site/gate.html" "$work/gate.html"
head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$work/conf/cookie.key"
echo >> "$work/conf/cookie.key"
printf 'site\n%s\n' "$(printf 'account-pw' | sha1sum | cut -d' ' -f1)" > "$work/agency/qod-account.txt"
install -m 0640 "$work/agency/qod-account.txt" "$work/conf/qod-account.txt"
chmod 0600 "$work/agency/qod-account.txt"  # main refuses an account file open to others
chmod 0400 "$work/conf/cookie.key"
chmod 0700 "$work/state"
if ((as_root)); then
  chown www-data:www-data "$work/www" "$work/state" "$work/conf/cookie.key"
  chgrp www-data "$work/conf/qod-account.txt"
fi

products_port=1988
if [[ $scenario == chromium ]]; then
  "$fake_products" "$work/products.port" &
  fake_pid=$!
  wait_until "the products server" test -s "$work/products.port"
  products_port=$(cat "$work/products.port")
fi
# A free port above the usual ones: apache2 failing to bind one taken meanwhile fails the start.
for _ in $(seq 1 50); do
  port=$((20000 + RANDOM % 30000))
  listening "$port" || break
done
base=http://127.0.0.1:$port

"$source_dir/web/site/fill-site.sh" "$source_dir/web/site/pelora-site.conf.in" "$work/apache/site.conf" \
  CGI_DIR="$work/cgi" WEB_ROOT="$work/www" HOST=127.0.0.1 MAIN_PORT=1970 PRODUCTS_PORT="$products_port" \
  USERS_FILE="$work/state/.users" GATE_PAGE="$work/gate.html" HTPASSWD=/usr/bin/htpasswd \
  ACCOUNT_FILE="$work/conf/qod-account.txt" COOKIE_KEY_FILE="$work/conf/cookie.key" \
  PAYMENT_LINE="Virement au compte du vendeur.<br>" READ_TIMEOUT=20 || { echo "FAIL: site"; exit 1; }
modules=/usr/lib/apache2/modules
{
  echo "ServerRoot \"$work/apache\""
  echo "PidFile \"$work/apache/apache2.pid\""
  echo "DefaultRuntimeDir \"$work/apache\""
  echo "Listen 127.0.0.1:$port"
  echo "ServerName 127.0.0.1"
  ((as_root)) && printf 'User www-data\nGroup www-data\n'
  for m in mpm_prefork authz_core authz_user authn_core authn_file auth_basic alias cgi env; do
    echo "LoadModule ${m}_module $modules/mod_$m.so"
  done
  echo "ErrorLog \"$work/apache/error.log\""
  echo "LogLevel warn"
  echo "DocumentRoot \"$work/www\""
  echo "Include \"$work/apache/site.conf\""
} > "$apache_conf"
apache2 -f "$apache_conf" -k start || { echo "FAIL: apache2 did not start"; cat "$work/apache/error.log"; exit 1; }
wait_until "apache2 on port $port" listening "$port"

# curl: the status, with the headers and body kept.
get() { curl -s -o "$work/body" -D "$work/headers" -w '%{http_code}' "$@"; }
body_has() { grep -qxF -- "$1" "$work/body"; }
cookie_line() { tr -d '\r' < "$work/headers" | grep -i '^Set-Cookie: logname=' ; }
login() { get -X POST --data-urlencode "logname=$1" --data-urlencode "password=$2" "$base/cgi-bin/porteval"; }

# The pid listening on `port`, when one is shown.
listener_pid() { ss -ltnpH 2>/dev/null | grep -E ":$1\b" | grep -oE 'pid=[0-9]+' | head -1 | cut -d= -f2; }
ours() {
  local pid
  pid=$(listener_pid "$1")
  [[ -n $pid && $(readlink "/proc/$pid/cwd" 2>/dev/null) == "$work/agency" ]]
}
# Both servers up in our own `main`, or that `main` ended (another program took a port first).
settled() { [[ -s $work/agency/status ]] || { ours 1970 && ours 1988; }; }

# Other test runs on the machine start `main` too, outside our ctest's lock: when one takes a
# port between our check and our start, ours ends at once and is started again.
# All of it within 300 s, well inside the test's time-out, so that the EXIT trap always runs
# and stops apache2.
start_main() {
  local attempt saved=$wait_limit deadline=$((SECONDS + 300))
  for attempt in 1 2 3 4 5; do
    wait_limit=$((deadline - SECONDS - wait_limit))  # another run's `main` may hold the ports
    ((wait_limit > 0)) || { fail "main could not take ports 1970 and 1988 in time"; exit 1; }
    wait_until "ports 1970 and 1988 free" ports_free
    wait_limit=$saved
    rm -f "$work/agency/status"
    end_tmux
    on_tmux new-session -d -x 240 -y 67 -c "$work/agency" \
      "env TERM=linux HOME='$work/agency' LANG=en_US.UTF-8 PELORA_WEB_ROOT='$work/www' PELORA_PROJECTS='$work/projects' PELORA_QUICKSTART='$work/quickstart.sh' sh -c '\"$program\" -g 67x240 2>\"$work/agency/stderr.log\"; echo \$? > \"$work/agency/status\"'" \
      || { echo "FAIL: tmux"; exit 1; }
    main_started=1
    wait_until "main's servers" settled
    [[ -s $work/agency/status ]] || return 0
    echo "main ended at start (attempt $attempt): $(cat "$work/agency/stderr.log")"
  done
  fail "main could not take ports 1970 and 1988"
  exit 1
}

# A catalogue of two products: one orderable, one whose description holds markup.
write_catalogue() {
  printf '%s\n' "NimbTrade" "Le commerce <b>automatique</b> & sûr" "nimbtrade.html" " 78.70" " 20.00" " 15.74" " 94.44" \
                "Shop" "<script>alert(1)</script>" "shop.html" " 10.00" " 20.00" " 2.00" " 12.00" \
    > "$work/agency/main_game.txt"
  # What a validation needs of the agency: an organizer with two children, the order log and
  # the projects list.
  object() { printf 'UNIVERSE\n 1\n2024-05-02 08:30:00\n%s\n %s\n 0\n' "$1" "$2"; }
  { object R 2; object A 0; object B 0; } > "$work/agency/q-organizer.txt"
  : > "$work/agency/cmd.txt"
  # The hardware stock a paid NimbTrade order takes its unit from (88 bytes: type word, number
  # 1, the name in 32 UTF-16 characters, quantity 10.0, no prices); without it a payment is
  # not booked and gets no invoice.
  {
    printf 'NIMBSTCK\x01\x00\x00\x00'
    local name=NIMBTRADE i c
    for ((i = 0; i < 32; i++)); do c=${name:i:1}; printf '%s\x00' "${c:- }"; done
    printf '\x00\x00\x20\x41'
    head -c 8 /dev/zero
  } > "$work/agency/hardstock.txt"
  mkdir -p "$work/projects"
  : > "$work/projects/Projects.lst"
  # The quick-start script leaves a mark of each run and makes a project tree that reads back.
  printf '#!/bin/sh\necho "$PWD $2" >> "%s/quickstart.log"\nmkdir -p "$2-$3"\necho "$3" > "$2-$3/Versions.lst"\nprintf "%%s\\n\\n" "$2" > "$2-$3/Project.lst"\necho web > "$2-$3/Copyright"\n' "$work" > "$work/quickstart.sh"
  chmod 0755 "$work/quickstart.sh"
}

case $scenario in
  porteval)
    password=$'p w "q" \'r\' $(touch '"$work"'/pwned) `id`'
    [[ $(login bob "$password") == 200 ]] || fail "login status"
    body_has "<a href=\"/bob/gate.html\">Accueil</a>" || fail "no member page after login"
    cookie_line | grep -qE '^Set-Cookie: logname=bob:[0-9]+:[0-9a-f]{64}; .*; Max-Age=28800$' || fail "cookie: $(cookie_line)"
    signed=$(cookie_line | sed -E 's/^Set-Cookie: (logname=[^;]*);.*/\1/')
    [[ $(get -u "bob:$password" "$base/bob/gate.html") == 200 ]] || fail "gate.html with the password"
    grep -q "Espace personnel" "$work/body" || fail "gate page content"
    [[ $(get -u "bob:other" "$base/bob/gate.html") == 401 ]] || fail "gate.html with another password"
    [[ $(get "$base/bob/gate.html") == 401 ]] || fail "gate.html without a password"
    [[ $(get -u "bob:$password" "$base/bob/.htpasswd") =~ ^40[13]$ ]] || fail ".htpasswd served"
    [[ -e $work/pwned ]] && fail "the password reached a shell"
    login bob "other" > /dev/null
    body_has "Access denied." || fail "second login with another password"
    cookie_line && fail "a refused login set a cookie"
    # The signed cookie gives the member page; a forged one the login page.
    get -H "Cookie: $signed" "$base/cgi-bin/porteval" > /dev/null
    body_has "<!DOCTYPE html>" && body_has "<a href=\"/bob/gate.html\">Accueil</a>" || fail "member page"
    get -H "Cookie: logname=bob" "$base/cgi-bin/porteval" > /dev/null
    body_has "  <h4>Authentification</h4>" || fail "forged cookie accepted"
    get -X POST -d "logout=" -H "Cookie: $signed" "$base/cgi-bin/porteval" > /dev/null
    cookie_line | grep -qE '^Set-Cookie: logname=;' || fail "logout cookie: $(cookie_line)"
    body_has "    <h3>Page d'accueil</h3>" || fail "home page"
    for bad in "../x" "-c"; do
      login "$bad" pw > /dev/null
      body_has "Access denied." || fail "name [$bad] not refused"
    done
    [[ $(ls -A "$work/www") == bob ]] || fail "web root holds: $(ls -A "$work/www" | tr '\n' ' ')"
    [[ -e $work/x ]] && fail "../x created"
    # Passwords the tool cannot store: refused, nothing registered.
    get -X POST --data-urlencode "logname=carl" --data-urlencode "password=$(head -c 256 /dev/zero | tr '\0' p)" "$base/cgi-bin/porteval" > /dev/null
    grep -qF "Mot de passe refusé" "$work/body" || fail "256-byte password not refused"
    get -X POST -d "logname=carl" -d "password=ab%00cd" "$base/cgi-bin/porteval" > /dev/null
    grep -qF "Mot de passe refusé" "$work/body" || fail "password with NUL not refused"
    [[ -e $work/www/carl ]] && fail "a refused password made a directory"
    # An expired cookie signed with the site's key: the login page.
    key=$(head -1 "$work/conf/cookie.key")
    past=$(( $(date +%s) - 60 ))
    tag=$(printf 'bob:%s' "$past" | openssl dgst -sha256 -hmac "$key" -r | cut -d' ' -f1)
    get -H "Cookie: logname=bob:$past:$tag" "$base/cgi-bin/porteval" > /dev/null
    body_has "  <h4>Authentification</h4>" || fail "expired cookie accepted"
    future=$(( $(date +%s) + 600 ))
    tag=$(printf 'bob:%s' "$future" | openssl dgst -sha256 -hmac "$key" -r | cut -d' ' -f1)
    get -H "Cookie: logname=bob:$future:$tag" "$base/cgi-bin/porteval" > /dev/null
    body_has "<a href=\"/bob/gate.html\">Accueil</a>" || fail "a key-signed cookie not accepted"
    [[ $(stat -c %s "$work/state/.users") == 104 ]] || fail ".users size"
    [[ $(stat -c %a "$work/state/.users") == 600 ]] || fail ".users mode"
    ;;
  order)
    write_catalogue
    start_main
    # Lumerin: the catalogue from the products server.
    [[ $(get "$base/cgi-bin/lumerin") == 200 ]] || fail "lumerin status"
    grep -qF '<input type="checkbox" name="nimbtrade" id="nimbtrade" value="NimbTrade" /><br>' "$work/body" \
      || fail "lumerin tick box"; grep -qF -- "- NimbTrade : Prix :  78.70€ HT ; TVA :  20.00% ;" "$work/body" || fail "lumerin line"
    grep -qF '&lt;script&gt;' "$work/body" || fail "lumerin escaping"
    # Qodweb order: the fields Lumerin's form posts.
    order=(--data-urlencode "name=Ana" --data-urlencode "email=ana@example.org"
           --data-urlencode "address=1 rue d'Été" --data-urlencode "phone=0102030405"
           --data-urlencode "nimbtrade=NimbTrade" --data-urlencode "objectif=Calculer"
           --data-urlencode "motivations=Gagner du temps" --data-urlencode "objet=Un outil"
           --data-urlencode "arguments=Au bureau")
    [[ $(get -X POST "${order[@]}" "$base/cgi-bin/qodweb") == 200 ]] || fail "order status"
    body_has "Product : NIMBTRADE :=  78.70 € ; <br>" || fail "order price line"
    body_has "<input type=\"hidden\" name=\"nimbtrade\" id=\"nimbtrade\" value=\"nimbtrade\"/>" || fail "hidden product"
    id=$(grep -oE 'name="Id_Transaction" id="Id_Transaction" value="[0-9]+"' "$work/body" | grep -oE '[0-9]+"$' | tr -d '"')
    [[ -n $id ]] || { fail "no transaction number"; tail -30 "$work/body"; exit 1; }
    grep -E '^Total (HT|TVA|TTC)' "$work/body" | sed 's/^/  order: /'
    # Validation for a user's directory without that user's cookie: the name page, nothing sent.
    login ana "pw" > /dev/null
    signed=$(cookie_line | sed -E 's/^Set-Cookie: (logname=[^;]*);.*/\1/')
    login bob "pw2" > /dev/null
    signed_bob=$(cookie_line | sed -E 's/^Set-Cookie: (logname=[^;]*);.*/\1/')
    mkdir -p "$work/www/ana/proj1"
    chmod -R a+rwx "$work/www/ana"
    before=$(ls -A "$work/www/ana" | tr '\n' ' ')
    validation=(-X POST --data-urlencode "name=ana" --data-urlencode "email=ana@example.org"
                --data-urlencode "address=1 rue d'Été" --data-urlencode "phone=0102030405"
                --data-urlencode "nimbtrade=NimbTrade" --data-urlencode "objectif=Calculer"
                --data-urlencode "motivations=Gagner du temps" --data-urlencode "objet=Un outil"
                --data-urlencode "arguments=Au bureau" -d "Id_Transaction=$id" -d "program_name=calc"
                -d "axiomatique=x" -d "formule=application" -d "method=search" -d "maquetage=manuel"
                -d "html=html")
    for cookie in "" "$signed_bob" "logname=ana:4102444800:0000" "logname=ana"; do
      get "${validation[@]}" ${cookie:+-H "Cookie: $cookie"} "$base/cgi-bin/qodweb" > /dev/null
      body_has "<title>Nom ?</title>" || fail "validation for ana with cookie [$cookie] not refused"
    done
    [[ $(ls -A "$work/www/ana" | tr '\n' ' ') == "$before" ]] || fail "written under ana: $(ls -A "$work/www/ana")"
    [[ -e $work/quickstart.log ]] && fail "quick-start ran for a refused validation"
    # Validation with her own cookie: the whole exchange, down to the new transaction number.
    get "${validation[@]}" -H "Cookie: $signed" "$base/cgi-bin/qodweb" > /dev/null
    body_has "<h2>Production de logiciel</h2>" || fail "validation summary"
    body_has "APPLICATION" && body_has "<li>HTML" || fail "validation model lines"
    grep -qF '<tr><td>proj1</td><td><a href="/ana/proj1/proj1.tgz">' "$work/body" || fail "validation listing"
    body_has "<h2>Programmes(s) commandé(s)</h2>" || fail "validation reply heading"
    body_has "Product : NIMBTRADE :=  78.70 € ; <br>" || fail "validation price line"
    body_has "</html>" || fail "validation page cut: $(tail -3 "$work/body")"
    grep -qxF "$work/www/ana calc" "$work/quickstart.log" || fail "quick-start not run in ana's directory"
    [[ -f $work/www/ana/calc-0.0.0r.txt ]] || fail "no project file"
    grep -qE '^Transaction No [0-9]+$' "$work/agency/cmd.txt" || fail "no new transaction number in cmd.txt"
    grep -qxF "calc-0.0.0r  0.00000000000000E+00" "$work/projects/Projects.lst" || fail "projects list line"
    [[ $(get -u "ana:other" "$base/ana/proj1/") == 401 ]] || fail "listing's directory open without Basic auth"
    # Payment, of a second order (the validation replaced the first one's number).
    get -X POST "${order[@]}" "$base/cgi-bin/qodweb" > /dev/null
    id=$(grep -oE 'name="Id_Transaction" id="Id_Transaction" value="[0-9]+"' "$work/body" | grep -oE '[0-9]+"$' | tr -d '"')
    [[ -n $id ]] || { fail "no transaction number for the second order"; exit 1; }
    get -X POST -d "Id_Transaction=$id" "$base/cgi-bin/qodweb" > /dev/null
    body_has "Facture N°  $id<br>" || { fail "invoice number"; tail -12 "$work/body"; screen | grep -v '^ *$' | tail -15; }
    body_has "Selon le taux de taxe sur la valeur ajouté, à  10% <br>" || fail "invoice rate line"
    body_has "Product : NIMBTRADE :=  78.70 € ; <br>" || fail "invoice price line"
    # The invoice shown is the outvoice booked, to the cent.
    body_has "Total HT  :  78.70 € ; <br>" && body_has "Total TVA :  7.87 € ; <br>" &&
      body_has "Total TTC :  86.57 €." || fail "invoice totals: $(grep '^Total' "$work/body")"
    [[ $(tail -n 7 "$work/agency/charged.txt" | sed -n 3,5p | tr '\n' '/') == " 78.70/ 7.87/ 86.57/" ]] ||
      fail "outvoice booked: $(tail -n 7 "$work/agency/charged.txt" | tr '\n' '/')"
    ;;
  chromium)
    browser=$(command -v chromium-headless-shell || command -v chromium)
    [[ -n $browser ]] || { echo "FAIL: no chromium"; exit 1; }
    flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
           --disable-component-update --disable-sync --user-data-dir="$work/chrome")
    ((as_root)) && flags+=(--no-sandbox)
    timeout 60 "$browser" "${flags[@]}" --dump-dom "$base/cgi-bin/lumerin" > "$work/dom" 2> "$work/chrome.log"
    grep -qF '<form action="/cgi-bin/qodweb" method="POST">' "$work/dom" || { fail "no form in the DOM"; tail -5 "$work/chrome.log"; }
    boxes=$(grep -oE '<input type="checkbox" name="[a-z]+"' "$work/dom" | sort -u | wc -l)
    [[ $boxes == 2 ]] || fail "tick boxes: $boxes"
    grep -qF 'Le commerce &lt;b&gt;automatique&lt;/b&gt; &amp; sûr' "$work/dom" || fail "markup not kept as text"
    grep -qF '<script>alert(1)</script>' "$work/dom" && fail "a script element in the DOM"
    ;;
  chromium_login)
    browser=$(command -v chromium-headless-shell || command -v chromium)
    [[ -n $browser ]] || { echo "FAIL: no chromium"; exit 1; }
    flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
           --disable-component-update --disable-sync --user-data-dir="$work/chrome")
    ((as_root)) && flags+=(--no-sandbox)
    # A page of the site logs in through a frame, then opens Porteval again in it with nothing
    # but what the browser kept, and copies each page it got into its own text.
    cat > "$work/www/login-check.html" <<'PAGE'
<!DOCTYPE html>
<html><head><meta charset="UTF-8"><title>check</title></head><body>
<iframe id="frame" name="frame"></iframe>
<form id="login" action="/cgi-bin/porteval" method="post" target="frame">
<input name="logname" value="dora"><input type="password" name="password" value="pw of dora">
</form>
<pre id="after-login"></pre>
<pre id="next-page"></pre>
<script>
var frame = document.getElementById('frame'), sent = false, reopened = false;
frame.addEventListener('load', function () {
  if (!sent) return;
  var text = frame.contentDocument.documentElement.outerHTML;
  if (!reopened) {
    reopened = true;
    document.getElementById('after-login').textContent = text;
    frame.src = '/cgi-bin/porteval';
  } else {
    document.getElementById('next-page').textContent = text;
  }
});
sent = true;
document.getElementById('login').submit();
</script>
</body></html>
PAGE
    chmod 0644 "$work/www/login-check.html"
    timeout 90 "$browser" "${flags[@]}" --virtual-time-budget=20000 --dump-dom \
      "http://localhost:$port/login-check.html" > "$work/dom" 2> "$work/chrome.log"
    # One block of the dump: the text of the <pre> named $1.
    block() { sed -n "/<pre id=\"$1\">/,/<\/pre>/p" "$work/dom"; }
    block after-login | grep -q 'vantrope' || { fail "no member page after the login: $(block after-login | head -5)"; tail -5 "$work/chrome.log"; }
    [[ -d $work/www/dora ]] || fail "the login made no member directory"
    block next-page | grep -qF 'Déconnexion' || fail "the next Porteval page shows no Déconnexion: $(block next-page | grep -m3 -E 'h2|h4')"
    block next-page | grep -q 'Authentification' && fail "the next Porteval page is the login page"
    block next-page | grep -q 'vantrope' && fail "the next page is no plain visit"
    ;;
  members)
    if ! ((as_root)); then
      echo "SKIP: the accounts nobody and www-data need a run as root"
      exit 77
    fi
    as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@" 2>/dev/null; }
    as_site_group() { setpriv --reuid=nobody --regid=nogroup --groups=www-data -- "$@" 2>/dev/null; }
    [[ $(login bob "pw of bob") == 200 ]] || fail "login status"
    dir=$work/www/bob
    [[ $(stat -c %G "$dir") == www-data ]] || fail "member directory group: $(stat -c '%U:%G %a' "$dir")"
    [[ $(get "$base/bob/gate.html") == 401 ]] || fail "the member's page is open before anything"
    while IFS='|' read -r what command; do
      # shellcheck disable=SC2086
      as_nobody $command && fail "nobody could $what"
      [[ -f $dir/.htaccess && -f $dir/.htpasswd ]] || fail "after nobody's try to $what: $(ls -A "$dir" | tr '\n' ' ')"
      [[ $(get "$base/bob/gate.html") == 401 ]] || fail "the member's page opened after nobody's try to $what"
    done <<LIST
move .htaccess away|mv $dir/.htaccess $dir/moved
remove .htaccess|rm -f $dir/.htaccess
remove .htpasswd|rm -f $dir/.htpasswd
move .htpasswd away|mv $dir/.htpasswd $work/www/stolen
replace .htaccess|cp /dev/null $dir/.htaccess
add a file|touch $dir/new
move the member's directory|mv $dir $work/www/elsewhere
LIST
    [[ $(get -u "bob:pw of bob" "$base/bob/gate.html") == 200 ]] || fail "the member's own password no longer opens the page"
    # The account that runs `main` is in the site's group: it writes a client's project there.
    as_site_group mkdir "$dir/calc-0.0.0r" && as_site_group touch "$dir/calc-0.0.0r.txt" ||
      fail "an account of the site's group cannot write in the member's directory"
    ;;
  shop_long)
    write_catalogue
    printf '%s\n' "Long" "$(head -c 40000 /dev/zero | tr '\0' L)" "long.html" " 5.00" " 20.00" " 1.00" " 6.00" \
      >> "$work/agency/main_game.txt"
    printf '%s\n' "Last" "Le dernier" "last.html" " 1.00" " 20.00" " 0.20" " 1.20" >> "$work/agency/main_game.txt"
    start_main
    [[ $(get "$base/cgi-bin/lumerin") == 200 ]] || fail "lumerin status"
    for name in nimbtrade shop long last; do
      grep -qF "<input type=\"checkbox\" name=\"$name\"" "$work/body" || fail "no tick box for $name"
    done
    grep -qxE 'L{100,}…' "$work/body" || fail "the long description is not shown cut"
    (( $(grep -oE 'L{100,}' "$work/body" | awk '{ print length }') < 40000 )) || fail "the long description is shown whole"
    [[ $(tail -n 1 "$work/body") == "</html>" ]] || fail "the page does not close: $(tail -n 2 "$work/body" | cut -c1-80)"
    ;;
  keep)
    write_catalogue
    # One top-level object only: a validation stops before its project.
    { object R 1; object A 0; } > "$work/agency/q-organizer.txt"
    start_main
    ends_closed() { [[ $(tail -n 1 "$work/body") == "</html>" ]]; }
    number_of_page() {
      grep -oE 'name="Id_Transaction" id="Id_Transaction" value="[0-9]+"' "$work/body" | grep -oE '[0-9]+"$' | tr -d '"'
    }
    # order NAME [ITEM]: the number the confirmation page shows, or nothing.
    order_as() {
      get -X POST --data-urlencode "name=$1" --data-urlencode "email=$1@example.org" \
        --data-urlencode "address=1 rue d'Été" --data-urlencode "phone=0102030405" \
        --data-urlencode "${2:-nimbtrade}=${2:-nimbtrade}" --data-urlencode "objectif=Calculer" \
        --data-urlencode "motivations=Gagner du temps" --data-urlencode "objet=Un outil" \
        --data-urlencode "arguments=Au bureau" "$base/cgi-bin/qodweb" > /dev/null
      number_of_page
    }
    # validate NAME NUMBER PROGRAM COOKIE
    validate() {
      get -X POST --data-urlencode "name=$1" --data-urlencode "email=$1@example.org" \
        --data-urlencode "address=1 rue d'Été" --data-urlencode "phone=0102030405" \
        --data-urlencode "nimbtrade=nimbtrade" --data-urlencode "objectif=Calculer" \
        --data-urlencode "motivations=Gagner du temps" --data-urlencode "objet=Un outil" \
        --data-urlencode "arguments=Au bureau" -d "Id_Transaction=$2" -d "program_name=$3" \
        -d "axiomatique=x" -d "formule=outils" -d "method=none" -d "maquetage=manuel" \
        -H "Cookie: $4" "$base/cgi-bin/qodweb" > /dev/null
    }
    pay() { get -X POST -d "Id_Transaction=$1" "$base/cgi-bin/qodweb" > /dev/null; }
    voices() { grep -c . "$work/agency/charged.txt" 2>/dev/null | awk '{ print int($1 / 7) }'; }
    stock() { od -An -tf4 -j 76 -N 4 "$work/agency/hardstock.txt" | tr -d ' '; }
    still_payable() { body_has "Votre demande n'a pas pu être prise en compte ; la commande N° $1 peut toujours être réglée.<br>"; }
    nothing_charged() { body_has "Aucun paiement n'a été enregistré pour la commande N° $1 : rien ne vous a été débité.<br>"; }
    invoice_of() { body_has "Facture N°  $1<br>" && body_has "Total TTC :  86.57 €." && ends_closed; }
    login ana pw > /dev/null
    ana=$(cookie_line | sed -E 's/^Set-Cookie: (logname=[^;]*);.*/\1/')
    mkdir -p "$work/www/ana" && chmod a+rwx "$work/www/ana"
    id=$(order_as ana)
    [[ -n $id ]] || { fail "no number for ana's order"; exit 1; }
    validate ana "$id" calc "$ana"
    still_payable "$id" && ends_closed || fail "validation without organizer objects: $(tail -n 4 "$work/body")"
    [[ -e $work/quickstart.log ]] && fail "the quick-start ran for a validation that stopped"
    # The order is still there, and a number pays once: again after it, a reload, books nothing.
    pay "$id"
    invoice_of "$id" || fail "payment of $id after the stopped validation: $(tail -n 8 "$work/body")"
    cp "$work/body" "$work/first_invoice"
    pay "$id"
    cmp -s "$work/body" "$work/first_invoice" || fail "a second payment of $id showed another page"
    [[ $(voices) == 1 && $(stock) == 9 ]] || fail "after paying $id twice: $(voices) outvoice(s), stock $(stock)"
    # Two payments of one number at the same instant.
    id2=$(order_as ana)
    for i in 1 2 3; do
      curl -s -o "$work/together$i" -X POST -d "Id_Transaction=$id2" "$base/cgi-bin/qodweb" &
    done
    wait
    for i in 1 2 3; do
      grep -qxF "Facture N°  $id2<br>" "$work/together$i" || fail "payment $i of $id2 at the same instant: $(tail -n 4 "$work/together$i")"
    done
    [[ $(voices) == 2 && $(stock) == 8 ]] || fail "after paying $id2 three times at once: $(voices) outvoice(s), stock $(stock)"
    # An unknown number, and a payment that cannot be booked (no stock of NIMBHOST).
    pay 99999
    nothing_charged 99999 && ends_closed || fail "unknown number's page: $(tail -n 4 "$work/body")"
    id3=$(order_as ana nimbhost)
    pay "$id3"
    nothing_charged "$id3" && ends_closed || fail "unbooked payment's page: $(tail -n 4 "$work/body")"
    [[ $(voices) == 2 ]] || fail "an outvoice for a payment without stock"
    # An order that gets no number: the counter cannot be kept.
    mv "$work/agency/q.servers.transaction_count" "$work/counter"
    mkdir "$work/agency/q.servers.transaction_count"
    [[ -z $(order_as ana) ]] || fail "an order numbered without its counter"
    body_has "Votre commande n'a pas pu être enregistrée : elle n'a reçu aucun numéro et rien ne vous sera demandé pour elle. Vous pouvez la renouveler plus tard.<br>" &&
      ends_closed || fail "unnumbered order's page: $(tail -n 4 "$work/body")"
    rmdir "$work/agency/q.servers.transaction_count"
    mv "$work/counter" "$work/agency/q.servers.transaction_count"
    stop_main
    main_started=
    # With the organizer objects: a validation goes through.
    { object R 2; object A 0; object B 0; } > "$work/agency/q-organizer.txt"
    start_main
    last_logged() { grep -E '^Transaction No [0-9]+$' "$work/agency/cmd.txt" | tail -n 1 | grep -oE '[0-9]+$'; }
    # Ana validates naming bob's number: hers goes through, bob's stays payable.
    bobs=$(order_as bob)
    validate ana "$bobs" calc "$ana"
    body_has "Product : NIMBTRADE :=  78.70 € ; <br>" && ends_closed || fail "ana's validation: $(tail -n 4 "$work/body")"
    validated=$(last_logged)
    [[ -n $validated && $validated != "$bobs" ]] || fail "no new number for ana's validation"
    pay "$bobs"
    body_has "Facture N°  $bobs<br>" || fail "bob's order $bobs after ana's validation: $(tail -n 4 "$work/body")"
    # Her own validation replaces her order; the new number pays.
    hers=$(order_as ana)
    validate ana "$hers" calc2 "$ana"
    ends_closed || fail "ana's own validation: $(tail -n 4 "$work/body")"
    renumbered=$(last_logged)
    [[ -n $renumbered && $renumbered != "$validated" ]] || fail "no new number for ana's own validation"
    pay "$hers"
    nothing_charged "$hers" || fail "ana's replaced order $hers still pays"
    pay "$renumbered"
    body_has "Facture N°  $renumbered<br>" || fail "the validated order $renumbered: $(tail -n 4 "$work/body")"
    ;;
  slots)
    write_catalogue
    start_main
    # 600 connections that never send a byte, held by a shell of their own.
    bash -c 'for ((i = 0; i < 600; i++)); do exec {fd}<>/dev/tcp/127.0.0.1/1970 || exit 1; done
             touch "$1"; exec sleep 600' holder "$work/held" &
    holder=$!
    fake_pid=$holder  # ended by the exit trap too
    wait_until "600 silent connections" test -e "$work/held"
    started=$(date +%s%N)
    [[ $(get -X POST --data-urlencode "name=Ana" --data-urlencode "email=ana@example.org" \
           --data-urlencode "address=1 rue" --data-urlencode "phone=0102" \
           --data-urlencode "nimbtrade=NimbTrade" "$base/cgi-bin/qodweb") == 200 ]] || fail "order status"
    elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
    stop_fake
    echo "order with 600 silent connections: $elapsed ms"
    grep -qE 'name="Id_Transaction" id="Id_Transaction" value="[0-9]+"' "$work/body" ||
      fail "no number with 600 silent connections: $(tail -n 4 "$work/body")"
    # Served by taking a slot, not after a silent session's time-out (30 s): a safety net for a
    # loaded machine, below that time-out.
    ((elapsed < 25000)) || fail "the order took $elapsed ms"
    ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
if [[ -s $work/apache/error.log ]] && grep -qiE 'segfault|\[cgi:error\].*(End of script|malformed)' "$work/apache/error.log"; then
  fail "apache2 errors: $(grep -iE 'segfault|cgi:error' "$work/apache/error.log" | head -3)"
fi
((failures == 0)) && echo "PASS: web $scenario"
exit $((failures > 0))
