#!/usr/bin/env bash
# The three sets of packages of scripts/install-deps.sh, with stand-in package tools
# (dpkg-query reads a list of installed packages, apt-get and sudo record their calls): the run
# set holds what building `main` needs and no package that only the tests, benchmarks, web
# programs or the clang build use; the site set adds what the web programs and their site need,
# and nothing the tests alone use; the test set holds them all; nothing already installed is
# asked for again.
# Usage: install_sets_test.sh path/to/scripts/install-deps.sh
set -u
script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

mkdir "$work/bin"
: > "$work/installed"
cat > "$work/bin/dpkg-query" <<STUB
#!/bin/sh
# dpkg-query -W -f=FORMAT PACKAGE
for last; do :; done
grep -qxF "\$last" "$work/installed" && printf 'install ok installed' && exit 0
exit 1
STUB
cat > "$work/bin/apt-get" <<STUB
#!/bin/sh
echo "\$*" >> "$work/apt.log"
STUB
cat > "$work/bin/sudo" <<STUB
#!/bin/sh
exec "\$@"
STUB
chmod +x "$work/bin/"*

# The packages one run asks apt-get to install, one a line.
asked() {
  rm -f "$work/apt.log"
  PATH="$work/bin:$PATH" bash "$script" "$@" || fail "install-deps.sh $* ended with $?"
  [[ -f $work/apt.log ]] || return 0
  grep '^install ' "$work/apt.log" | tr ' ' '\n' | grep -v '^-' | grep -vx install | sort
}

run_set=$(asked run)
site_set=$(asked site)
test_set=$(asked test)
# What `main` and the first-weights tool need to build: compiler, cmake, ninja, and the
# libraries they link (src/platform, src/lib/tovan).
for p in build-essential cmake ninja-build libssl-dev libcurl4-openssl-dev libasio-dev \
  libutfcpp-dev; do
  grep -qx "$p" <<<"$run_set" || fail "the run set lacks $p"
done
# Used only by the tests, the benchmarks, the web programs or the clang and fuzz builds.
for p in libgtest-dev libgmock-dev googletest libbenchmark-dev libcgicc-dev tmux lynx apache2 \
  apache2-utils chromium-headless-shell iproute2 clang libclang-rt-14-dev; do
  grep -qx "$p" <<<"$run_set" && fail "the run set holds the test-only package $p"
  grep -qx "$p" <<<"$test_set" || fail "the test set lacks $p"
done
extra=$(comm -23 <(echo "$run_set") <(echo "$test_set"))
[[ -z $extra ]] || fail "the test set lacks run packages: $extra"
# The site set: the run set, the CGI library the web programs link, the web server, its
# password tool, openssl (the cookie key of scripts/install-site.sh) and curl (the README's
# payment); no test-only package.
extra=$(comm -23 <(echo "$run_set") <(echo "$site_set"))
[[ -z $extra ]] || fail "the site set lacks run packages: $extra"
for p in libcgicc-dev apache2 apache2-utils openssl curl; do
  grep -qx "$p" <<<"$site_set" || fail "the site set lacks $p"
done
for p in libgtest-dev libgmock-dev googletest libbenchmark-dev tmux lynx chromium-headless-shell \
  iproute2 clang libclang-rt-14-dev; do
  grep -qx "$p" <<<"$site_set" && fail "the site set holds the test-only package $p"
done
extra=$(comm -23 <(echo "$site_set") <(echo "$test_set"))
[[ -z $extra ]] || fail "the test set lacks site packages: $extra"

# Installed already: not asked for again; nothing missing, apt-get is not called at all.
echo "$run_set" > "$work/installed"
[[ -z $(asked run) ]] || fail "installed packages were asked for again"
[[ ! -f $work/apt.log ]] || fail "apt-get called with nothing missing: $(cat "$work/apt.log")"
[[ $(asked test) == "$(comm -13 <(echo "$run_set") <(echo "$test_set"))" ]] ||
  fail "the test set asked for installed packages"
# A set that does not exist is refused.
PATH="$work/bin:$PATH" bash "$script" everything >/dev/null 2>&1 && fail "an unknown set was taken"

echo "run set: $(echo $run_set)"
echo "site set adds: $(comm -13 <(echo "$run_set") <(echo "$site_set") | tr '\n' ' ')"
((failures == 0)) && echo "install sets: ok"
((failures == 0))
