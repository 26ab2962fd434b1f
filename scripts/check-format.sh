#!/usr/bin/env bash
# Checks that every tracked C++ source and header is laid out as .clang-format
# says, and lists the files that are not (with the number of lines
# clang-format would change in each). Changes nothing.
#
#   scripts/check-format.sh            check the whole tree
#   scripts/check-format.sh FILE...    check only these files
#
# To lay the whole tree out instead:
#   git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT="${CLANG_FORMAT:-clang-format}"
command -v "$CLANG_FORMAT" >/dev/null || { echo "clang-format not found (scripts/install-deps.sh installs it)" >&2; exit 2; }

if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi

differ=0
changed_lines=0
for f in "${files[@]}"; do
    [ -f "$f" ] || continue   # deleted but not yet committed
    if ! "$CLANG_FORMAT" --dry-run --Werror "$f" >/dev/null 2>&1; then
        n=$("$CLANG_FORMAT" "$f" | diff "$f" - | grep -c '^<' || true)
        echo "$f: $n lines"
        differ=$((differ + 1))
        changed_lines=$((changed_lines + n))
    fi
done

if [ "$differ" -gt 0 ]; then
    echo "$differ of ${#files[@]} files differ from .clang-format ($changed_lines lines)"
    exit 1
fi
echo "all ${#files[@]} files follow .clang-format"
