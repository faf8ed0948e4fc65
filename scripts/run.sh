#!/usr/bin/env bash
# Installs what is missing, builds what running needs, and starts `main` in this terminal, in
# the user's own folder (created and seeded on first use). Its arguments go to `main`:
# ./scripts/run.sh -h prints main's help.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
"$root/scripts/install-deps.sh" run
# Only `main` and the first-weights tool: the tests and benchmarks are scripts/test.sh's, and
# so are the packages they need. Line tables only (-g1), as scripts/test.sh builds this tree.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORA_TESTS=OFF \
  -DPELORA_BENCH=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >/dev/null
cmake --build "$build" -j "$(nproc)" --target main dialog-weights

work=${PELORA_HOME:-$HOME/pelora}
if [ ! -e "$work" ]; then
  mkdir -p "$work"
  # The orders and payments of the main server are logged only into an existing "cmd.txt".
  : > "$work/cmd.txt"
fi
[ -e "$work/main_game.txt" ] || : > "$work/main_game.txt"
# The dialog's glossary, samples and first network weights.
mkdir -p "$work/data"
[ -e "$work/data/glossary.txt" ] || : > "$work/data/glossary.txt"
[ -e "$work/data/samples_set.txt" ] || : > "$work/data/samples_set.txt"
[ -e "$work/ixaran.wgt2" ] || "$build/tools/dialog-weights/dialog-weights" "$work/ixaran.wgt2"

# The order model's source that WOPR's publishing rewrites, under the program's own version,
# with the item count that goes with it (the three built-in items): made once, never over
# the user's own.
version=$("$build/src/main/main" -v 2>/dev/null | grep -xE '[0-9]+\.[0-9]+\.[0-9]+[a-z]' || true)
if [ -n "$version" ]; then
  source_file=$work/main-$version/src/lib/qod.ads
  if [ ! -e "$source_file" ] && [ ! -L "$source_file" ]; then
    # The count first, each file whole through a rename: a start cut short in between leaves
    # no source without its count, and the next start lays the source down.
    if [ ! -e "$work/qod.shared.id_count" ]; then
      printf '\003\000\000\000' > "$work/.qod.shared.id_count.new"
      mv -f "$work/.qod.shared.id_count.new" "$work/qod.shared.id_count"
    fi
    mkdir -p "$(dirname "$source_file")"
    cp "$root/web/site/qod.ads" "$source_file.new"
    mv -f "$source_file.new" "$source_file"
  fi
fi

# The pages `main` writes go where the installed site serves them (the web root of its
# configuration, when it is enabled); without a site they stay in the user's folder, not the
# machine's web root. A value set by the user wins.
if [ -z "${PELORA_WEB_ROOT:-}" ]; then
  site_conf=${PELORA_SITE_CONF:-/etc/apache2/conf-enabled/pelora.conf}
  served=""
  [ -r "$site_conf" ] &&
    served=$(sed -n 's/^SetEnv PELORA_WEB_ROOT "\(.*\)"$/\1/p' "$site_conf" | head -n 1)
  if [ -n "$served" ] && [ -d "$served" ]; then
    export PELORA_WEB_ROOT=$served
  else
    export PELORA_WEB_ROOT=$work/www/
    mkdir -p "$PELORA_WEB_ROOT"
  fi
fi
if [ -z "${PELORA_DIALOG_PAGE:-}" ]; then
  export PELORA_DIALOG_PAGE=$work/www/dialog.html
  mkdir -p "$work/www"
fi

# The project template: made once, never over the user's own. MANAGER unpacks it as
# "../.Ada/Torvane-6.4.0.tar.gz" from a new project's tree, that is from the folder `main`
# runs in.
template=$HOME/.Ada/Torvane-6.4.0.tar.gz
if [ ! -e "$template" ] && [ -x "$root/scripts/make-template.sh" ]; then
  mkdir -p "$HOME/.Ada"
  "$root/scripts/make-template.sh" "$template"
fi
seen=$work/.Ada/Torvane-6.4.0.tar.gz
if [ -e "$template" ] && [ ! -e "$seen" ] && [ ! -L "$seen" ]; then
  mkdir -p "$work/.Ada"
  ln -s "$template" "$seen"
fi

# The terminal's size, within what `main` takes; 67 x 240 when it cannot be told. A command
# substitution is waited for, so no child is left under `main` after the exec.
size=$(stty size 2>/dev/null) || size=""
lines=${size% *}
cols=${size#* }
if ! [[ $lines =~ ^[1-9][0-9]*$ && $cols =~ ^[1-9][0-9]*$ ]]; then
  lines=67
  cols=240
fi
((lines > 82)) && lines=82
((cols > 320)) && cols=320
cd "$work"
exec "$build/src/main/main" -g "${lines}x${cols}" "$@"
