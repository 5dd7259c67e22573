#!/usr/bin/env bash
# Checks (or with --fix, applies) clang-format on our own sources.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cc' '*.h' | grep -v '^out/')
[ ${#files[@]} -gt 0 ] || exit 0
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run -Werror "${files[@]}" 2>&1 | head -40
  clang-format --dry-run -Werror "${files[@]}" >/dev/null 2>&1 || {
    echo "format: run ./dev format"; exit 1; }
fi
