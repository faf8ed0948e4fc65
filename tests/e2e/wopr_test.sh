#!/usr/bin/env bash
# Drives the WOPR agent (Shift+F4) of `main` in a detached tmux terminal of 67 x 240 with
# TERM=linux, sending keys as exact bytes and reading back the screen and every byte written.
# A loopback HTTP server (127.0.0.1 only) gives the crawler its start page, then a one-page
# server whose link leads where nothing listens; "lynx" is a stub that writes down its
# arguments.
# Usage: wopr_test.sh path/to/main
set -u
program=$(realpath "$1")
socket="pelora-wopr-$$-$RANDOM"
work=$(mktemp -d)
limit=120

source "$(dirname "$0")/tmux_lib.sh"
http_pid=
trap 'on_tmux kill-server >/dev/null 2>&1; [[ -n $http_pid ]] && kill "$http_pid" 2>/dev/null; rm -rf "$work"' EXIT
said_matches() { said | grep -aqE -- "$1"; }
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# True when the products server answers "Products" within a second. A stopped server keeps its
# port but serves nobody: its connections wait in the backlog.
products_answer() {
  python3 - "$1" <<'PY'
import socket, struct, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=1)
s.sendall(struct.pack("<ii", 1, 8) + b"Products")
try:
    sys.exit(0 if s.recv(4) else 1)
except OSError:
    sys.exit(1)
PY
}
no_products_answer() { ! products_answer "$1"; }
down() { for ((i = 0; i < $1; i++)); do keys 1b 5b 42; done; }
up() { for ((i = 0; i < $1; i++)); do keys 1b 5b 41; done; }
# The selected (bold) label: the line drawn in bold white.
selected_is() { said | grep -aoE -- $'\e''\[01;37m\e\[[0-9]+;[0-9]+H[A-Za-z. ]+' | tail -1 | grep -qF -- "$1"; }

# The start page, served on a free loopback port.
mkdir -p "$work/site" "$work/bin"
printf 'other line\nfoo bar\na foo\n' > "$work/site/index.html"
http_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$work/site" "$http_port" \
  > "$work/http.log" 2>&1 &
http_pid=$!
wait_until "the HTTP server" port_open "$http_port"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/lynx.args"\n' "$work" > "$work/bin/lynx"
chmod +x "$work/bin/lynx"

: > "$work/main_game.txt"
seed_order_model
open_main "PATH='$work/bin:$PATH'" PELORA_SEARCH_HOST=127.0.0.1 "PELORA_SEARCH_PORT=$http_port"
wait_until "Console ok!" said_has "Console ok!"
wait_until "the shell prompt" screen_has '^LINUX:'
wait_until "the products port" port_open 1988

keys 1b 5b 32 39 7e  # Shift+F4: WOPR
wait_until "the WOPR menu" screen_has 'W\. O\. P\. R\. menu'
wait_until "label 6 started" screen_has 'Procuct server started'

# Item 7 stops the servers: relabelled, port 1988 answers nobody; item 6 starts them again.
down 6
keys 0d
wait_until "label 7 stopped" screen_has 'Procuct server stopped'
wait_until "the products server silent" no_products_answer 1988
up 1
keys 0d
wait_until "label 6 started again" screen_has 'Procuct server started'
wait_until "the label 7 stop" screen_has 'Procuct server stop *$|Procuct server stop +\|'
wait_until "the products server answering again" products_answer 1988

# Del product with three products: slots 5 .. 7, the prompt; Ctrl-D goes back to the menu.
up 3
keys 0d
wait_until "the product list" said_matches '^ 7 NIMBHOST$'
said | grep -aq -- ' 5 NIMBRUNNER' || fail "no slot 5"
said | grep -aq -- ' 6 NIMBTRADE' || fail "no slot 6"
wait_until "the prompt" screen_has 'Enter numb :'
keys 04
wait_until "the menu again" screen_has 'Upgrade version'

# Add product with a name no project has: the line saying so stays until a key, then the menu.
up 1
keys 0d
wait_until "the name prompt" screen_has 'Enter name :'
type_text Nope; keys 0d
wait_until "the version prompt" screen_has 'Version :'
type_text 1.0.0a; keys 0d
wait_until "the refusal" screen_has 'No project named Nope'
wait_until "the key prompt" screen_has 'Press any key to continue'
said | sed -n '/No project named Nope/,$p' | grep -aq 'W\. O\. P\. R\.' &&
  fail "the menu drawn over the refusal before a key"
keys 7a
wait_until "the menu after the refusal" screen_has 'Upgrade version'
screen | grep -q 'No project named Nope' && fail "the refusal still shown under the menu"
down 1

# Web search "x foo*": the matching line RED (with a bell), the others WHITE.
down 2
keys 0d
wait_until "the search prompt" screen_has 'Web search :'
type_text "x foo*"
keys 0d
wait_until "the matching line in red" said_matches $'\e\\[31m\e\\[[0-9]+;[0-9]+Hfoo bar'
said_matches $'\e\\[37m\e\\[[0-9]+;[0-9]+Hother line' || fail "other line not white"
said_matches $'\e\\[37m\e\\[[0-9]+;[0-9]+Ha foo' || fail "a foo not white"
said | grep -aq $'\a' || fail "no bell"
said_matches $'\e\\[31m\e\\[[0-9]+;[0-9]+H(other line|a foo)' && fail "a line in red that does not match"
# Enter opens the browser stub on the address.
keys 0d
wait_until "lynx" test -s "$work/lynx.args"
# The address the page was fetched from, its port included.
[[ $(cat "$work/lynx.args") == "http://127.0.0.1:$http_port" ]] || fail "lynx got: $(cat "$work/lynx.args")"
wait_until "the menu after lynx" screen_has 'Upgrade version'

# A page that cannot be fetched says why. The start port now serves one page, whose line
# matching "foo*" links to "/next", and then closes: nothing listens there when the crawler
# follows the link, and its guide ends there (no made-up host is looked up).
kill "$http_pid"
wait "$http_pid" 2>/dev/null
http_pid=
python3 - "$http_port" "$work/one.ready" <<'PY' > "$work/one.log" 2>&1 &
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(1)
open(sys.argv[2], "w").close()
c, _ = s.accept()
s.close()
request = b""
while b"\r\n\r\n" not in request:
    chunk = c.recv(4096)
    if not chunk:
        break
    request += chunk
c.sendall(b'HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nfoo <a href="/next">\n')
c.close()
PY
http_pid=$!
wait_until "the one-page server" test -e "$work/one.ready"
keys 0d  # Web search is still the selected item
wait_until "the search prompt again" screen_has 'Web search :'
type_text "x foo*bar*"
keys 0d
wait_until "the reason" screen_has 'Page not fetched : connection refused'
wait_until "the address tried" screen_has "Address : http://127.0.0.1:$http_port/next"
keys 7f  # Del: back to the menu
wait_until "the menu after the failed search" screen_has 'Upgrade version'

# Leave WOPR (it is suspended), then quit: it halts while suspended.
keys 1b 5b 32 31 7e  # F10: MENU
wait_until "the MENU agent" screen_has 'MENU'
keys 1b 1b
wait_until "the shell" screen_has '^LINUX:'
keys 1b 1b
wait_until "the quit question" screen_has 'Realy quit \?'
keys 1b 1b
wait_until "the end of main" ended
[[ $(cat "$work/status") == 0 ]] || fail "exit status $(cat "$work/status")"
halting=$(said | grep -n -xF 'Halting WOPR...' | cut -d: -f1)
halted=$(said | grep -n -xF 'WOPR process halted' | cut -d: -f1)
[[ -n $halting && -n $halted ]] && ((halting < halted)) ||
  fail "halt lines: [$halting] [$halted]"

if ((failures > 0)); then
  echo "--- screen"; screen; echo "--- output"; said | tail -c 3000 | cat -v
  exit 1
fi
echo "PASS: wopr"
