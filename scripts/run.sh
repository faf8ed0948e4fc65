#!/usr/bin/env bash
# Installs what is missing, builds, and starts `main` in this terminal, in the user's own
# working directory (created and seeded on first use).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build
work=${PELORA_HOME:-$HOME/pelora}
mkdir -p "$work"
[ -e "$work/main_game.txt" ] || : > "$work/main_game.txt"
# The dialog's glossary, samples and first network weights.
mkdir -p "$work/data"
[ -e "$work/data/glossary.txt" ] || : > "$work/data/glossary.txt"
[ -e "$work/data/samples_set.txt" ] || : > "$work/data/samples_set.txt"
[ -e "$work/ixaran.wgt2" ] || "$root/build/tools/dialog-weights/dialog-weights" "$work/ixaran.wgt2"
read -r lines cols < <(stty size 2>/dev/null || echo "67 240")
((lines > 82)) && lines=82
((cols > 320)) && cols=320
cd "$work"
exec "$root/build/src/main/main" -g "${lines}x${cols}"
