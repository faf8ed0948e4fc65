#!/usr/bin/env bash
# tests/own_network.sh, the way port tests run: in a namespace of its own the command has
# loopback up and a port that is taken outside free inside, keeps its identity (root, or an
# ordinary user through an unprivileged user namespace) and its arguments; a script run through
# BASH_ENV runs once, inside, and leaves nothing of it to its own shells; under the lock the
# command runs as it is; a program's listing of its cases comes out as it is; where no
# namespace can be made, nothing runs and the test fails.
# Usage: own_network_test.sh path/to/tests/own_network.sh
set -u
launcher=$(realpath "$1")
work=$(mktemp -d)
chmod 0755 "$work"
holder=
trap '[[ -n $holder ]] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

# A port of loopback held outside for the whole test, by a listener of our own.
python3 - "$work/port" <<'PY' &
import os, socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen()
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(s.getsockname()[1]))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
time.sleep(3600)
PY
holder=$!
deadline=$((SECONDS + 60))
until [[ -s $work/port ]] || ((SECONDS >= deadline)); do sleep 0.05; done
port=$(cat "$work/port") || { fail "no port held"; exit 1; }

# What a command sees of its network and of itself, one fact a line.
cat > "$work/facts.sh" <<'EOF'
echo "args: $*"
echo "uid: $(id -u)"
ip -o link show | awk -F': ' '{ print "link: " $2 }' | sed 's/@.*//'
ip -o link show lo | grep -q 'LOOPBACK,UP' && echo "lo: up"
python3 -c '
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen()
c = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
print("bound and reached")' "$PORT" 2>/dev/null || echo "port taken"
echo "BASH_ENV: ${BASH_ENV-unset} PELORA_PORTS: ${PELORA_PORTS-unset}"
bash -c 'echo "child: ${BASH_ENV-unset}"'
EOF

inside_ok() {  # $1: what ran, $2: its output, $3: the uid expected
  local out=$2
  grep -qx "ports: runs in a network namespace of its own.*" <<<"$out" || fail "$1: no word of the namespace"
  [[ $(grep '^link: ' <<<"$out") == "link: lo" ]] || fail "$1: links [$(grep '^link: ' <<<"$out" | paste -sd' ')]"
  grep -qx "lo: up" <<<"$out" || fail "$1: loopback down"
  grep -qx "bound and reached" <<<"$out" || fail "$1: port $port not free inside"
  grep -qx "uid: $3" <<<"$out" || fail "$1: $(grep '^uid' <<<"$out"), $3 expected"
  grep -qx "args: one two words" <<<"$out" || fail "$1: $(grep '^args' <<<"$out")"
  grep -qx "BASH_ENV: unset PELORA_PORTS: unset" <<<"$out" || fail "$1: $(grep '^BASH_ENV' <<<"$out")"
  grep -qx "child: unset" <<<"$out" || fail "$1: a child shell read BASH_ENV"
}

if ! bash "$launcher" probe 2>/dev/null; then
  echo "SKIP: no network namespace can be made here"
  exit 77
fi
export PORT=$port

# As a launcher, and as BASH_ENV of a bash script: the script runs once, inside.
out=$(bash "$launcher" namespace bash "$work/facts.sh" one "two words" 2>&1)
inside_ok "launcher" "$out" "$(id -u)"
out=$(BASH_ENV=$launcher PELORA_PORTS=namespace bash "$work/facts.sh" one "two words" 2>&1)
inside_ok "BASH_ENV" "$out" "$(id -u)"
(($(grep -c '^args: ' <<<"$out") == 1)) || fail "BASH_ENV: the script ran $(grep -c '^args: ' <<<"$out") times"
# An ordinary user goes through a user namespace, and is still that user inside.
# The launcher is copied where that user can read it: the clone may sit in a 0700 folder.
if (($(id -u) == 0)); then
  install -m 0755 "$launcher" "$work/own_network.sh"
  out=$(cd "$work" && setpriv --reuid=65534 --regid=65534 --clear-groups \
          bash "$work/own_network.sh" namespace bash "$work/facts.sh" one "two words" 2>&1)
  inside_ok "as nobody" "$out" 65534
  grep -qx "ports: runs in a network namespace of its own (unprivileged user namespace)" <<<"$out" ||
    fail "as nobody: $(grep '^ports' <<<"$out")"
fi

# Under the lock: the shared network, said so, run once.
out=$(BASH_ENV=$launcher PELORA_PORTS=lock bash "$work/facts.sh" one "two words" 2>&1)
grep -qx "ports: no network namespace here; runs under the ports lock" <<<"$out" ||
  fail "lock: no word of the lock"
grep -qx "port taken" <<<"$out" || fail "lock: ran in a network of its own"
(($(grep -c '^args: ' <<<"$out") == 1)) || fail "lock: the script ran $(grep -c '^args: ' <<<"$out") times"

# A test program's listing of its cases is parsed: either way, nothing is added to it.
for mode in namespace lock; do
  out=$(bash "$launcher" "$mode" echo --gtest_list_tests 2>&1)
  [[ $out == --gtest_list_tests ]] || fail "$mode: the listing became [$out]"
done

# No namespace to be had (an unshare that is refused): the command never runs, the run fails.
mkdir "$work/bin"
printf '#!/bin/sh\necho "unshare: unshare failed: Operation not permitted" >&2\nexit 1\n' \
  > "$work/bin/unshare"
chmod +x "$work/bin/unshare"
out=$(PATH="$work/bin:$PATH" bash "$launcher" namespace touch "$work/ran" 2>&1)
rc=$?
((rc != 0)) || fail "no namespace: the run succeeded"
grep -q "^FAIL: no network namespace can be made here" <<<"$out" || fail "no namespace: [$out]"
[[ ! -e $work/ran ]] || fail "no namespace: the command ran on the shared network"

((failures == 0)) && echo "own network: ok"
((failures == 0))
