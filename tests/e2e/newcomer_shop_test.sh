#!/usr/bin/env bash
# The shop as a newcomer sets it up, run as root (scripts/install-site.sh installs as root).
# Scenarios:
#   shop         from a fresh ~/pelora made by scripts/run.sh (its tools stood in for, as in
#                newcomer_test.sh): the order model's source and item count seeded; the
#                README's catalogue line; the site installed by install-site.sh into a scratch
#                tree and served by a private apache2 on a free loopback port; a second run.sh
#                start writes its pages where that site serves; the starting capital and a
#                NIMBTRADE purchase in MONEYBOX; a MANAGER project published from WOPR (the item
#                count, the source's enumeration and price line, the catalogue); Lumerin lists
#                it; a visitor orders NIMBTRADE through Qodweb and pays; the paid page's totals
#                are the outvoice's in "charged.txt". A later run.sh leaves the rewritten source
#                and count alone.
#   site_readme  the commands of the README's "The web site" section, run as written in a fresh
#                copy of the repository with stand-in package tools (dpkg-query, apt-get, sudo),
#                a cmake that puts the built programs in place, a2enmod & co. that record, and
#                a `main` that records where it would write: the site set of packages is asked
#                for, the site is installed, and the next run.sh start writes where it serves;
#                install-site.sh names http://localhost, and adds the account that owns the
#                agency folder to www-data (a stand-in usermod records it).
# Usage: newcomer_shop_test.sh SCENARIO SOURCE_ROOT path/to/main path/to/dialog-weights
#          path/to/porteval path/to/qodweb path/to/lumerin
set -u
scenario=$1
source_root=$(realpath "$2")
program=$(realpath "$3")
weights_tool=$(realpath "$4")
declare -A built=([porteval]=$(realpath "$5") [qodweb]=$(realpath "$6") [lumerin]=$(realpath "$7"))
socket="pelora-shop-$$-$RANDOM"
work=$(mktemp -d)
chmod 0755 "$work"  # the web server's account walks down to the site's files
export TZ=UTC

source "$(dirname "$0")/tmux_lib.sh"

if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP: scripts/install-site.sh installs as root"
  exit 77
fi

version=$("$program" -v 2>/dev/null | grep -xE '[0-9]+\.[0-9]+\.[0-9]+[a-z]')
[[ -n $version ]] || { echo "FAIL: no version from main -v"; exit 1; }
home=$work/home
pelora=$home/pelora
source_file=$pelora/main-$version/src/lib/qod.ads
site=$work/site
mkdir -p "$home" "$work/bin" "$site"

# Stand-ins for the tools that change the machine's own apache2: they record their calls.
for tool in a2enmod a2enconf a2disconf apache2ctl; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/apache-tools.log"\n' "$tool" "$work" > "$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
# install-site.sh's places, all in the scratch tree.
site_env=(CGI_DIR="$site/cgi" WEB_ROOT="$site/www" STATE_DIR="$site/state" CONF_DIR="$site/conf"
          SITE_HOST=127.0.0.1 GATE_PAGE="$site/skel/gate.html" SITE_CONF="$site/pelora.conf")

# ---- The private apache2 serving the installed site.
apache=$work/apache
listening() { ss -ltn 2>/dev/null | grep -qE "(127\.0\.0\.1|\*|0\.0\.0\.0):$1\b"; }
start_apache() {
  mkdir -p "$apache"
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 30000))
    listening "$port" || break
  done
  base=http://127.0.0.1:$port
  {
    echo "ServerRoot \"$apache\""
    echo "PidFile \"$apache/apache2.pid\""
    echo "DefaultRuntimeDir \"$apache\""
    echo "Listen 127.0.0.1:$port"
    echo "ServerName 127.0.0.1"
    printf 'User www-data\nGroup www-data\n'
    for m in mpm_prefork authz_core authz_user authn_core authn_file auth_basic alias cgi env; do
      echo "LoadModule ${m}_module /usr/lib/apache2/modules/mod_$m.so"
    done
    echo "ErrorLog \"$apache/error.log\""
    echo "DocumentRoot \"$site/www\""
    echo "Include \"$site/pelora.conf\""
  } > "$apache/httpd.conf"
  apache2 -f "$apache/httpd.conf" -k start || { fail "apache2 did not start"; cat "$apache/error.log"; exit 1; }
  wait_until "apache2 on port $port" listening "$port"
}
stop_apache() {
  [[ -s $apache/apache2.pid ]] || return 0
  local pid deadline=$((SECONDS + 60))
  pid=$(cat "$apache/apache2.pid")
  apache2 -f "$apache/httpd.conf" -k stop >/dev/null 2>&1 || kill "$pid" 2>/dev/null
  while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.05; done
  kill -KILL "$pid" 2>/dev/null
}
trap 'stop_apache; on_tmux kill-server >/dev/null 2>&1; end_leftovers; rm -rf "$work"' EXIT
report() {
  echo "--- output"; said | tail -n 30 | cut -c1-300 | cat -v
  echo "--- errors"; cat "$work/stderr.log" 2>/dev/null
  [[ -f $apache/error.log ]] && { echo "--- apache2"; tail -5 "$apache/error.log"; }
}

# ---- `main` through run.sh, in a pane of its own.
# The repository run.sh is told about: its scripts and site files copied, the build tree's
# programs linked, the package script and cmake standing in.
make_repository() {
  repo=$work/repo
  mkdir -p "$repo/scripts" "$repo/web" "$repo/build/src/main" "$repo/build/tools/dialog-weights"
  cp "$source_root/scripts/run.sh" "$source_root/scripts/install-site.sh" \
    "$source_root/scripts/make-template.sh" "$repo/scripts/"
  cp -r "$source_root/template" "$repo/"
  cp -r "$source_root/web/site" "$repo/web/"
  printf '#!/bin/sh\necho "installed $*" >> "%s/deps.log"\n' "$work" > "$repo/scripts/install-deps.sh"
  printf '#!/bin/sh\necho "$*" >> "%s/cmake.log"\n' "$work" > "$work/bin/cmake"
  chmod +x "$repo/scripts/install-deps.sh" "$work/bin/cmake"
  ln -s "$program" "$repo/build/src/main/main"
  ln -s "$weights_tool" "$repo/build/tools/dialog-weights/dialog-weights"
  local p
  for p in porteval qodweb lumerin; do
    mkdir -p "$repo/build/web/$p"
    ln -s "${built[$p]}" "$repo/build/web/$p/$p"
  done
}
session_members() { ps -e -o pid=,sid=,stat= | awk -v s="$1" '$2 == s && $3 !~ /^Z/ {print $1}'; }
no_session_left() { [[ -z $(session_members "$1") ]]; }
ports_free() { ! ss -ltn 2>/dev/null | grep -qE ':(1970|1988)\b'; }
# run.sh in a new pane; waits for the shell prompt and sets main_pid.
run_sh() {
  limit=180 wait_until "ports 1970 and 1988 free" ports_free
  rm -f "$work/status" "$work/said.log"
  end_tmux
  on_tmux new-session -d -x 240 -y 67 -c "$home" \
    "env -u PELORA_WEB_ROOT -u PELORA_DIALOG_PAGE -u PELORA_HOME PELORA_SITE_CONF='$site/pelora.conf' TERM=linux HOME='$home' LANG=en_US.UTF-8 PATH='$work/bin:$PATH' sh -c 'read go; \"$repo/scripts/run.sh\" 2>\"$work/stderr.log\"; echo \$? > \"$work/status\"'" \
    || { echo "FAIL: tmux"; exit 1; }
  on_tmux set-option -g remain-on-exit on >/dev/null
  on_tmux pipe-pane -o "cat >> '$work/said.log'"
  pane=$(on_tmux list-panes -F '#{pane_pid}')
  keys 0d
  wait_until "Console ok!" said_holds "Console ok!"
  wait_until "the shell prompt" screen_has '^LINUX:.*\$ *$'
  local p
  main_pid=
  for p in $(session_members "$pane"); do
    [[ $(readlink "/proc/$p/exe") == "$program" ]] && main_pid=$p
  done
  [[ -n $main_pid ]] || { fail "no main in the pane's session"; exit 1; }
}
web_root_of_main() { tr '\0' '\n' < "/proc/$main_pid/environ" | sed -n 's/^PELORA_WEB_ROOT=//p'; }
quit_run() {
  # A message an agent keeps until a key may take the first F10.
  local deadline
  for _ in 1 2 3; do
    keys 1b 5b 32 31 7e  # F10
    deadline=$((SECONDS + 15))
    until screen_has 'Main menu' || ((SECONDS >= deadline)); do sleep 0.05; done
    screen_has 'Main menu' && break
  done
  wait_until "the main menu" screen_has 'Main menu'
  keys 1b 1b
  wait_until "the shell" screen_has '\$ *$'
  quit_from_shell
  wait_until "the pane's processes to end" no_session_left "$pane"
}
type_line() { type_text "$1"; keys 0a; }

# The lines of one product in "main_game.txt", starting with its name line.
product_lines() { grep -A6 -xF -- "$1" "$2"; }
# A field of the last voice of a voice file: 1 number .. 5 TTC, blanks removed.
last_voice_field() { tail -n 7 "$1" | sed -n "${2}p" | tr -d ' '; }
# curl: the status, the body kept.
get() { curl -s -o "$work/body" -w '%{http_code}' "$@"; }
# A total line of the page ("HT", "TVA", "TTC"): the figure alone.
page_total() { sed -n "s/^Total $1 *: *\([0-9.-]*\) €.*/\1/p" "$work/body"; }

check_shop() {
  make_repository

  # A first start: run.sh makes ~/pelora and seeds it, and the pages stay in it.
  run_sh
  cmp -s "$source_file" "$source_root/web/site/qod.ads" || fail "the order model's source not seeded"
  [[ $(od -An -tx1 "$pelora/qod.shared.id_count" | tr -d ' ') == 03000000 ]] ||
    fail "the item count is not the three built-in items"
  [[ $(sed -n 5p "$source_file") == "type Id_Range is (Name, Email, Address, Phone, Nimbrunner, NIMBTRADE, NIMBHOST, Null_Item, Objectif, Motivations, Objet, arguments);" ]] ||
    fail "line 5: $(sed -n 5p "$source_file")"
  [[ $(sed -n 31,34p "$source_file" | tr '\n' '|') == "NIMBRUNNER=>  177.76,|NIMBTRADE=>  78.70,|NIMBHOST=>  212.02,|NULL_ITEM=>  0.00);|" ]] ||
    fail "price lines: $(sed -n 31,34p "$source_file" | tr '\n' '|')"
  [[ $(web_root_of_main) == "$pelora/www/" ]] || fail "without a site main writes in [$(web_root_of_main)]"
  quit_run

  # The README's way to the site: the account, a catalogue product written while `main` is
  # stopped, install-site.sh.
  printf '%s\n%s\n' qodweb "$(printf %s secret | sha1sum | cut -d' ' -f1)" > "$pelora/qod-account.txt"
  chmod 600 "$pelora/qod-account.txt"
  local line
  line=$(grep -E '^    printf .*>> ~/pelora/main_game\.txt$' "$source_root/README.md")
  [[ -n $line ]] || { fail "the README gives no catalogue line"; exit 1; }
  HOME=$home bash -e -c "$line" || fail "the README's catalogue line: $line"
  env "${site_env[@]}" PATH="$work/bin:$PATH" "$repo/scripts/install-site.sh" "$repo/build" "$pelora" \
    > "$work/install.out" 2>&1 || { fail "install-site.sh: $(cat "$work/install.out")"; exit 1; }
  grep -qx "a2enconf -q pelora" "$work/apache-tools.log" || fail "the site configuration not enabled"
  grep -qE "^apache2ctl (start|graceful)$" "$work/apache-tools.log" || fail "apache2 not started"
  local p
  for p in porteval qodweb lumerin; do
    cmp -s "$site/cgi/$p" "${built[$p]}" || fail "$p not installed"
  done
  start_apache

  # The second start writes its pages where the site serves them.
  run_sh
  [[ $(web_root_of_main) == "$site/www/" ]] || fail "with the site main writes in [$(web_root_of_main)]"
  wait_until "main's servers" listening 1988

  # MONEYBOX: the starting capital, then five NIMBTRADE bought into the hardware stock.
  keys 1b 5b 5b 45  # F5
  wait_until "the DEAL_IN page" screen_has 'Moneybox DealIn'
  keys 09
  wait_until "the DEAL_OUT page" screen_has 'Moneybox DealOut'
  for field in Capital 10000 1 0; do type_line "$field"; done
  wait_until "the capital line" screen_has 'Total TTC :  10000\.00'
  keys 14  # Ctrl-T
  wait_until "the capital" screen_has ' Capital :  10000\.00,'
  keys 09
  wait_until "the DEAL_IN page" screen_has 'Moneybox DealIn'
  for field in NIMBTRADE 20.00 5 20; do type_line "$field"; done
  wait_until "the purchase line" screen_has 'Total TTC :  120\.00'
  keys 14  # Ctrl-T
  wait_until "the purchase" screen_has ' Capital :  9880\.00,'

  # MANAGER: a project from the template.
  keys 1b 5b 5b 44  # F4
  wait_until "the MANAGER" screen_has 'Project Name :'
  keys 0a
  wait_until "the new-project form" screen_has 'Abstract  : '
  for field in "A first product" demo 1.0.0a me; do type_line "$field"; done
  keys 14  # Ctrl-T
  limit=300 wait_until "the project tree" test -d "$pelora/demo-1.0.0a"
  wait_until "the project listed" screen_has 'Project Name : demo '

  # WOPR: "Add product", the project's name and version.
  keys 1b 5b 32 39 7e  # Shift+F4
  wait_until "the WOPR menu" screen_has 'W\. O\. P\. R\. menu'
  keys 1b 5b 42 0d
  wait_until "the name prompt" screen_has 'Enter name :'
  type_line demo
  wait_until "the version prompt" screen_has 'Version :'
  type_line 1.0.0a
  wait_until "the price" said_holds 'Price is :'
  limit=180 wait_until "the item count" test "$(od -An -tx1 "$pelora/qod.shared.id_count" | tr -d ' ')" == 04000000
  local price
  price=$(said | sed -n 's/.*Price is :\( *-\{0,1\}[0-9]*\.[0-9][0-9]\)\$.*/\1/p' | head -1)
  [[ -n $price ]] || fail "no price shown: $(said | grep -a 'Price is')"
  [[ $(sed -n 5p "$source_file") == "type Id_Range is (Name, Email, Address, Phone, Nimbrunner, NIMBTRADE, NIMBHOST, demo, Null_Item, Objectif, Motivations, Objet, arguments);" ]] ||
    fail "line 5 after publishing: $(sed -n 5p "$source_file")"
  [[ $(sed -n 34p "$source_file") == "demo=> $price," ]] ||
    fail "price line 34: [$(sed -n 34p "$source_file")], shown [$price]"
  # Everything else as seeded, the later lines one down.
  diff <(sed '5d;34d' "$source_file") <(sed 5d "$source_root/web/site/qod.ads") > /dev/null ||
    fail "the rewrite changed other lines: $(diff <(sed '5d;34d' "$source_file") <(sed 5d "$source_root/web/site/qod.ads") | head -5)"
  [[ $(product_lines demo "$pelora/main_game.txt" | sed -n '2,4p' | tr '\n' '|') == "A first product|demo.html|$price|" ]] ||
    fail "catalogue: $(product_lines demo "$pelora/main_game.txt" | tr '\n' '|')"
  [[ $(product_lines nimbtrade "$pelora/main_game.txt" | wc -l) == 7 ]] || fail "nimbtrade left the catalogue"

  # Lumerin lists both products, each with its tick box.
  [[ $(get "$base/cgi-bin/lumerin") == 200 ]] || fail "lumerin status"
  for p in nimbtrade demo; do
    grep -qF "<input type=\"checkbox\" name=\"$p\" id=\"$p\" value=\"$p\" /><br>" "$work/body" ||
      fail "lumerin lists no $p: $(grep -c checkbox "$work/body") tick boxes"
  done
  grep -qF -- "- demo : Prix : $price€ HT ; TVA :  10.00% ;" "$work/body" || fail "lumerin's demo line"

  # A visitor orders NIMBTRADE, then pays: the invoice page and "charged.txt" agree.
  local order=(--data-urlencode "name=Ana" --data-urlencode "email=ana@example.org"
               --data-urlencode "address=1 rue d'Été" --data-urlencode "phone=0102030405"
               --data-urlencode "nimbtrade=nimbtrade" --data-urlencode "objectif=Calculer"
               --data-urlencode "motivations=Gagner du temps" --data-urlencode "objet=Un outil"
               --data-urlencode "arguments=Au bureau")
  [[ $(get -X POST "${order[@]}" "$base/cgi-bin/qodweb") == 200 ]] || fail "order status"
  grep -qxF "Product : NIMBTRADE :=  78.70 € ; <br>" "$work/body" || fail "the order's price line"
  local id
  id=$(grep -oE 'name="Id_Transaction" id="Id_Transaction" value="[0-9]+"' "$work/body" | grep -oE '[0-9]+"$' | tr -d '"')
  [[ -n $id ]] || { fail "no transaction number"; tail -20 "$work/body"; exit 1; }
  [[ $id == 1 ]] || fail "the first order of a new folder is number $id"
  [[ $(get -X POST -d "Id_Transaction=$id" "$base/cgi-bin/qodweb") == 200 ]] || fail "payment status"
  grep -qxF "Votre paiement est accepté." "$work/body" || fail "payment not accepted: $(tail -5 "$work/body")"
  grep -qxF "Facture N°  $id<br>" "$work/body" || fail "invoice number"
  limit=60 wait_until "the outvoice" test "$(last_voice_field "$pelora/charged.txt" 2)" == 707
  echo "paid page: HT $(page_total HT) TVA $(page_total TVA) TTC $(page_total TTC)"
  echo "charged.txt: $(tail -n 7 "$pelora/charged.txt" | head -5 | tr -s ' \n' ' ')"
  [[ $(grep -c . < <(awk 'NR % 7 == 1' "$pelora/charged.txt")) == 2 ]] ||
    fail "charged.txt holds $(awk 'NR % 7 == 1' "$pelora/charged.txt" | wc -l) voices, not the capital and the order"
  local field n
  for field in HT:3 TVA:4 TTC:5; do
    n=${field#*:}
    [[ -n $(page_total "${field%:*}") && $(page_total "${field%:*}") == "$(last_voice_field "$pelora/charged.txt" "$n")" ]] ||
      fail "Total ${field%:*}: paid page [$(page_total "${field%:*}")], charged.txt [$(last_voice_field "$pelora/charged.txt" "$n")]"
  done
  quit_run

  # A later run.sh keeps the published source and count: seeds are never laid over them.
  HOME=$home PATH="$work/bin:$PATH" PELORA_SITE_CONF="$site/pelora.conf" timeout 180 \
    "$repo/scripts/run.sh" -h < /dev/null > "$work/help.out" 2>&1 || fail "run.sh -h: $(tail -3 "$work/help.out")"
  [[ $(sed -n 34p "$source_file") == "demo=> $price," ]] || fail "a later run.sh rewrote the source"
  [[ $(od -An -tx1 "$pelora/qod.shared.id_count" | tr -d ' ') == 04000000 ]] ||
    fail "a later run.sh rewrote the item count"
}

# ---- The README's commands.
check_readme() {
  # A fresh copy of the repository: its tracked files as they stand.
  local clone=$work/clone
  mkdir -p "$clone"
  if git -C "$source_root" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    (cd "$source_root" && git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' f; do [[ -e $f ]] && printf '%s\0' "$f"; done |
      tar --null -T - -cf -) | tar -xf - -C "$clone"
  else
    (cd "$source_root" && tar --exclude=./build -cf - .) | tar -xf - -C "$clone"
  fi
  [[ -x $clone/scripts/run.sh && ! -e $clone/build ]] || { fail "no fresh copy"; exit 1; }

  # Package tools: nothing installed; apt-get and sudo record their calls; sudo runs the
  # command in the scratch site.
  printf '#!/bin/sh\nexit 1\n' > "$work/bin/dpkg-query"
  printf '#!/bin/sh\necho "$*" >> "%s/apt.log"\n' "$work" > "$work/bin/apt-get"
  {
    echo '#!/bin/sh'
    echo "echo \"\$*\" >> '$work/sudo.log'"
    printf 'exec env'; printf ' %q' "${site_env[@]}"; echo ' "$@"'
  } > "$work/bin/sudo"
  # cmake: configuring records; building a target puts the program in place (`main` a
  # recorder of its working folder and web root; run.sh asks it for its version).
  cat > "$work/main" <<STUB
#!/bin/sh
[ "\$1" = -v ] && { echo "$version"; exit 0; }
echo "main in \$PWD writes in \$PELORA_WEB_ROOT" >> "$work/main.log"
STUB
  cat > "$work/bin/cmake" <<STUB
#!/bin/bash
echo "\$*" >> "$work/cmake.log"
[[ \$1 == --build ]] || { while ((\$#)); do [[ \$1 == -B ]] && mkdir -p "\$2"; shift; done; exit 0; }
dir=\$2; shift 2
[[ -d \$dir ]] || { echo "cmake: \$dir is not configured" >&2; exit 1; }
targets=()
while ((\$#)); do
  case \$1 in
    -j) shift 2 ;;
    --target) shift; while ((\$#)) && [[ \$1 != -* ]]; do targets+=("\$1"); shift; done ;;
    *) shift ;;
  esac
done
for t in "\${targets[@]}"; do
  case \$t in
    main) f=src/main/main p="$work/main" ;;
    dialog-weights) f=tools/dialog-weights/dialog-weights p="$weights_tool" ;;
    porteval) f=web/porteval/porteval p="${built[porteval]}" ;;
    qodweb) f=web/qodweb/qodweb p="${built[qodweb]}" ;;
    lumerin) f=web/lumerin/lumerin p="${built[lumerin]}" ;;
    *) echo "cmake: no target \$t" >&2; exit 1 ;;
  esac
  mkdir -p "\$dir/\$(dirname "\$f")"
  ln -sf "\$p" "\$dir/\$f"
done
STUB
  chmod +x "$work/bin/"* "$work/main"

  # The section's indented lines, in order.
  local commands
  commands=$(awk '/^## /{on = ($0 == "## The web site")} on && /^    /{sub(/^    /, ""); print}' \
    "$source_root/README.md")
  [[ -n $commands ]] || { fail "no commands in the README's \"The web site\""; exit 1; }
  echo "$commands" | sed 's/^/  readme: /'
  (cd "$clone" && env -u PELORA_WEB_ROOT -u PELORA_DIALOG_PAGE -u PELORA_HOME HOME="$home" \
    PATH="$work/bin:$PATH" PELORA_SITE_CONF="$site/pelora.conf" bash -e -c "$commands" \
    < /dev/null > "$work/readme.out" 2>&1) || { fail "the README's commands failed: $(tail -5 "$work/readme.out")"; exit 1; }

  # The site set of packages was asked for.
  local p
  for p in libcgicc-dev apache2 apache2-utils openssl curl; do
    grep '^install ' "$work/apt.log" | grep -qw -- "$p" || fail "$p not asked for"
  done
  # The programs built in the clone's build tree and installed; the account in the site.
  grep -qE -- '--build build --target porteval qodweb lumerin$' "$work/cmake.log" ||
    fail "the web programs not built: $(cat "$work/cmake.log")"
  for p in porteval qodweb lumerin; do
    cmp -s "$site/cgi/$p" "${built[$p]}" || fail "$p not installed"
  done
  grep -qE 'install-site\.sh build .*/pelora$' "$work/sudo.log" || fail "install-site.sh not run as root: $(cat "$work/sudo.log" 2>/dev/null)"
  cmp -s "$site/conf/qod-account.txt" "$pelora/qod-account.txt" || fail "the account not installed"
  [[ $(stat -c %a "$pelora/qod-account.txt") == 600 ]] || fail "qod-account.txt mode"
  grep -qxF "SetEnv PELORA_WEB_ROOT \"$site/www/\"" "$site/pelora.conf" || fail "site configuration"
  # A first start before the site, the next ones after: `main` in ~/pelora, writing where the
  # site serves once it is there.
  [[ $(head -1 "$work/main.log") == "main in $pelora writes in $pelora/www/" ]] ||
    fail "first start: $(head -1 "$work/main.log")"
  [[ $(tail -1 "$work/main.log") == "main in $pelora writes in $site/www/" ]] ||
    fail "start after the site: $(tail -1 "$work/main.log")"
  [[ -s $source_file ]] || fail "no order model source"
  # It names the README's address, the one where a browser keeps the login cookie.
  grep -qxF "Pelora site installed: http://localhost/cgi-bin/porteval" "$work/readme.out" ||
    fail "install-site.sh does not name the README's address: $(grep -i installed "$work/readme.out")"

  # The account that runs `main` (MAIN_DIR's owner) joins the site's group, once; a stand-in
  # usermod records it, so that no account of the machine changes.
  printf '#!/bin/sh\necho "$*" >> "%s/usermod.log"\n' "$work" > "$work/bin/usermod"
  chmod +x "$work/bin/usermod"
  chown nobody "$pelora"
  env "${site_env[@]}" PATH="$work/bin:$PATH" "$clone/scripts/install-site.sh" "$clone/build" "$pelora" \
    > "$work/install-again.out" 2>&1 || fail "install-site.sh again: $(tail -3 "$work/install-again.out")"
  chown root "$pelora"
  [[ $(cat "$work/usermod.log" 2>/dev/null) == "-a -G www-data nobody" ]] ||
    fail "main's account not added to www-data: [$(cat "$work/usermod.log" 2>/dev/null)]"
  grep -qxF "nobody added to the group www-data: log in again before starting main" "$work/install-again.out" ||
    fail "the group change is not said: $(cat "$work/install-again.out")"
}

case $scenario in
  shop) check_shop ;;
  site_readme) check_readme ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
if [[ -s $apache/error.log ]] && grep -qiE 'segfault|\[cgi:error\].*(End of script|malformed)' "$apache/error.log"; then
  fail "apache2 errors: $(grep -iE 'segfault|cgi:error' "$apache/error.log" | head -3)"
fi
if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "newcomer shop $scenario: passed"
