#!/usr/bin/env bash
# Fails when an engine or test source differs from what clang-format makes of it under
# the repository's .clang-format, and names the files with the first lines that differ.
# Other clang-format versions lay some lines out differently, so it wants version 14
# (Debian 12's clang-format); CLANG_FORMAT names another binary of that version.
# Usage: check_format.sh [source root]
set -u
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root" || exit 2
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
if ! command -v "$CLANG_FORMAT" >/dev/null 2>&1; then
  echo "check_format: $CLANG_FORMAT not found (apt-get install clang-format)" >&2
  exit 2
fi
version=$("$CLANG_FORMAT" --version | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p')
if [ "$version" != "14" ]; then
  echo "check_format: $CLANG_FORMAT is version ${version:-unknown}; the style is kept with version 14" >&2
  exit 2
fi
diffs=$(mktemp) || exit 2
trap 'rm -f "$diffs"' EXIT
bad=0
while IFS= read -r f; do
  if ! "$CLANG_FORMAT" --style=file "$f" | diff -u "$f" - >"$diffs"; then
    echo "not formatted: $f"
    sed -n '3,14p' "$diffs"
    bad=$((bad + 1))
  fi
done < <(find core platform position movegen eval search frontend tests -name '*.cpp' -o -name '*.h' | sort)
if [ "$bad" -ne 0 ]; then
  echo "check_format: $bad files differ; clang-format -i <file> formats one" >&2
  exit 1
fi
echo "check_format: every source formatted"
