#!/usr/bin/env bash
# Packs the project template (template/ at the top of the repository) into the gzip'd tar that
# MANAGER unpacks into each new project tree: scripts/make-template.sh DEST, for example
# "$HOME/.Ada/Torvane-6.4.0.tar.gz" when main runs in $HOME. The files lie at the top of the
# archive. An existing DEST is never replaced; a failed run leaves no DEST behind.
set -euo pipefail
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 DEST" >&2
  exit 2
fi
dest=$1
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -e "$dest" ] || [ -L "$dest" ]; then
  echo "$dest exists already: left as it is" >&2
  exit 0
fi
mkdir -p "$(dirname "$dest")"
tmp=$(mktemp "$(dirname "$dest")/.make-template.XXXXXX")
trap 'rm -f "$tmp"' EXIT
(cd "$root/template" && tar --sort=name --owner=0 --group=0 --numeric-owner \
  --mtime='2000-01-01 00:00:00 UTC' -c -f - .) | gzip -n -9 > "$tmp"
chmod 644 "$tmp"
# A hard link never replaces a file that appeared meanwhile.
if ! ln "$tmp" "$dest" 2>/dev/null; then
  [ -e "$dest" ] && { echo "$dest exists already: left as it is" >&2; exit 0; }
  echo "cannot write $dest" >&2
  exit 1
fi
