#!/usr/bin/env bash
# Every include between folders of src/ points down the layers, so no two folders depend on
# each other. Folders on one line share a layer and may include one another only in the order
# they are listed (config before lookup and dial, which read settings). Fails naming each
# include that points up or sideways against that order.
set -euo pipefail
src="${1:-$(dirname "$0")/..}/src"
layers=(platform text screen forms config "lookup dial calendar" db "print interchange" sync app)

declare -A rank
r=0
for layer in "${layers[@]}"; do
  for folder in $layer; do rank[$folder]=$r; r=$((r + 1)); done
done

bad=0
for dir in "$src"/*/; do
  folder=$(basename "$dir")
  if [ -z "${rank[$folder]+x}" ]; then
    echo "check_layering: src/$folder is in no layer: add it to tools/check_layering.sh"
    bad=1
    continue
  fi
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^#include "([a-z_]+)\/.*/\1/' <<<"$text")
    [ "$target" = "$folder" ] && continue
    if [ -z "${rank[$target]+x}" ] || [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
      echo "${file#"$src"/}:$line: src/$folder includes src/$target, which is not below it"
      bad=1
    fi
  done < <(grep -rnE '^#include "[a-z_]+/' "$dir" || true)
done
exit $bad
