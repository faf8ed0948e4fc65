#!/usr/bin/env bash
# Runs a test that binds ports 1970 and 1988 (see cmake/test_sharing.cmake, which decides the
# way at configure time):
#   namespace  in a network namespace of its own with loopback up, so that such tests run side
#              by side, and two whole runs on one machine never meet on the ports;
#   lock       as it is, one after another under CTest's "ports" lock (no namespace here).
# The test's output says which way it ran. Two ways in:
#   own_network.sh MODE COMMAND...    a test program (the launcher of its CTest tests);
#   BASH_ENV=own_network.sh PELORA_PORTS=MODE bash SCRIPT...
#                                     a test run as a bash script: bash reads this file before
#                                     the script's first line, and the script runs again inside.
#   own_network.sh probe              succeeds where a namespace with loopback up can be made.

# Sourced through BASH_ENV: nothing of it may reach the script's own shells.
if [[ ${BASH_SOURCE[0]} != "$0" ]]; then
  pelora_mode=${PELORA_PORTS:-}
  unset BASH_ENV PELORA_PORTS
  case $pelora_mode in
    namespace) exec bash "${BASH_SOURCE[0]}" namespace bash "$0" "$@" ;;
    lock) echo "ports: no network namespace here; runs under the ports lock" ;;
  esac
  unset pelora_mode
  return 0
fi

set -euo pipefail
self=$(realpath "$0")
mode=${1:?usage: own_network.sh namespace|lock|probe COMMAND...}
shift

# As root, a network namespace alone: root stays root inside, which apache2's `User www-data`
# and tests that switch to the account nobody need. Otherwise an unprivileged user namespace
# maps the user to root only long enough to raise loopback, then back to the user itself, so
# that the test sees its real identity.
enter() {
  if (($(id -u) == 0)); then
    exec unshare -n -- bash "$self" inside "$@"
  fi
  exec unshare -rn -- bash "$self" inside-as "$(id -u)" "$(id -g)" "$@"
}

# A program's listing of its tests binds nothing, and its output is parsed: run as it is.
if [[ $mode == namespace || $mode == lock ]] && [[ " $* " == *" --gtest_list_tests "* ]]; then
  exec "$@"
fi

case $mode in
  probe)
    enter true
    ;;
  lock)
    echo "ports: no network namespace here; runs under the ports lock"
    exec "$@"
    ;;
  namespace)
    if ! bash "$self" probe 2> /dev/null; then
      # The "ports" lock was left out for this test: running it on the shared ports is no way.
      echo "FAIL: no network namespace can be made here, though the build expects one" \
           "(configure with -DPELORA_TEST_NETNS=OFF to run port tests under the ports lock)"
      exit 1
    fi
    if (($(id -u) == 0)); then
      echo "ports: runs in a network namespace of its own"
    else
      echo "ports: runs in a network namespace of its own (unprivileged user namespace)"
    fi
    enter "$@"
    ;;
  inside)
    ip link set lo up
    exec "$@"
    ;;
  inside-as)
    uid=$1 gid=$2
    shift 2
    ip link set lo up
    exec unshare -U --map-user="$uid" --map-group="$gid" -- "$@"
    ;;
  *)
    echo "own_network.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
