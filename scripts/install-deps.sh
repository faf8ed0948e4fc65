#!/usr/bin/env bash
# Installs the Debian packages that are missing from one of three sets:
#   scripts/install-deps.sh run    what building and running `main` needs (scripts/run.sh)
#   scripts/install-deps.sh site   that, and what the web programs and their site need (the
#                                  README's "The web site", scripts/install-site.sh)
#   scripts/install-deps.sh test   all of that, and what the tests and benchmarks need
#                                  (scripts/test.sh; the default)
set -euo pipefail
set_name=${1:-test}
# The compiler and build tools, the libraries `main` links (OpenSSL, libcurl, Asio, utfcpp),
# and the programs MANAGER runs in project trees.
run_packages=(build-essential cmake ninja-build pkg-config
              libcurl4-openssl-dev libssl-dev libasio-dev libutfcpp-dev
              make tar gzip locales tzdata)
# The web programs' CGI library, the web server and its password tool (htpasswd), openssl for
# the site's cookie key, and curl for the README's payment (and the web tests).
site_packages=(libcgicc-dev apache2 apache2-utils openssl curl)
# GoogleTest and Google Benchmark, the terminal and web tools the end-to-end tests drive,
# iproute2 (`ss`, and `ip` to raise loopback in a port test's own network namespace), and
# clang for the fuzz targets and the clang build.
test_packages=(git libgtest-dev libgmock-dev googletest libbenchmark-dev
               tmux lynx chromium-headless-shell iproute2
               clang libclang-rt-14-dev)
case $set_name in
  run) packages=("${run_packages[@]}") ;;
  site) packages=("${run_packages[@]}" "${site_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${site_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [run|site|test]" >&2
    exit 2
    ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
