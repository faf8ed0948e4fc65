#!/usr/bin/env bash
# Installs what is missing, builds, and starts `main` in this terminal, in the user's own
# working directory (created and seeded on first use).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build
if [ ! -x "$root/build/src/main/main" ]; then
  echo "main is not there yet: the libraries and tests are built, the program is not."
  exit 0
fi
work=${PELORA_HOME:-$HOME/pelora}
mkdir -p "$work"
[ -e "$work/main_game.txt" ] || : > "$work/main_game.txt"
read -r lines cols < <(stty size 2>/dev/null || echo "67 240")
((lines > 82)) && lines=82
((cols > 320)) && cols=320
cd "$work"
case "${TERM:-}" in
  linux|fvwm) term=$TERM ;;
  *) term=fvwm ;;
esac
TERM=$term exec "$root/build/src/main/main" -g "${lines}x${cols}"
