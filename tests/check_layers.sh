#!/usr/bin/env bash
# Fails when an engine source file includes a header of a higher layer
# (core < platform < position < movegen < eval < search < frontend). The one reach
# allowed: the position's mate tests use the move generator, and its board display
# writes the last move in SAN.
# Usage: check_layers.sh [source root]
set -u
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}

rank() {
  case $1 in
    core) echo 0 ;; platform) echo 1 ;; position) echo 2 ;; movegen) echo 3 ;;
    eval) echo 4 ;; search) echo 5 ;; frontend) echo 6 ;; *) echo -1 ;;
  esac
}

allowed() {
  case $2 in
    movegen/movegen.h | movegen/san.h) [ "$1" = position ] && return 0 ;;
  esac
  return 1
}

status=0
for layer in core platform position movegen eval search frontend; do
  from=$(rank "$layer")
  for file in "$root/$layer"/*.h "$root/$layer"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r header; do
      to=$(rank "${header%%/*}")
      if [ "$to" -gt "$from" ] && ! allowed "$layer" "$header"; then
        echo "${file#"$root"/} includes $header, a higher layer"
        status=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done
done
exit $status
