#!/usr/bin/env bash
# Writes the site configuration: fill-site.sh TEMPLATE OUTPUT NAME=VALUE ...
# Every @NAME@ of the template must be given; values must not hold a double quote or a line end.
set -euo pipefail
template=$1 output=$2
shift 2
text=$(cat "$template")
for pair in "$@"; do
  name=${pair%%=*} value=${pair#*=}
  if [[ $value == *'"'* || $value == *$'\n'* ]]; then
    echo "fill-site: bad value for $name" >&2
    exit 1
  fi
  text=${text//"@$name@"/"$value"}
done
if grep -q '@[A-Z_]*@' <<< "$text"; then
  echo "fill-site: unfilled: $(grep -o '@[A-Z_]*@' <<< "$text" | sort -u | tr '\n' ' ')" >&2
  exit 1
fi
printf '%s\n' "$text" > "$output"
