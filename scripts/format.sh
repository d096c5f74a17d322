#!/usr/bin/env bash
# Formats Veldo's own C++ sources with clang-format and the repository's .clang-format.
#   scripts/format.sh            rewrite the files in place
#   scripts/format.sh --check    change nothing; list the files that differ and exit 1 if any do
#   scripts/format.sh [--check] FILE...   only these files
# The sources are the module folders' .cpp/.hpp/.h files known to git (tracked or new, not
# ignored), so build output, node_modules and the interface's files are never touched.
# CLANG_FORMAT picks the binary (default clang-format); its major version should be the one
# the tree was formatted with, since versions differ in small details.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [[ "${1:-}" == "--check" ]]; then
  check=1
  shift
elif [[ "${1:-}" == -* ]]; then
  echo "usage: scripts/format.sh [--check] [FILE...]" >&2
  exit 2
fi

clang_format="${CLANG_FORMAT:-clang-format}"
if ! command -v "$clang_format" >/dev/null; then
  echo "format.sh: $clang_format not found (Debian: apt-get install clang-format)" >&2
  exit 2
fi

folders=(core stock history accounting crm sales cloud host tools bench)
files=()
if (($#)); then
  files=("$@")
else
  if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "format.sh: the file list comes from git; run it in a git checkout or name the files" >&2
    exit 2
  fi
  patterns=()
  for d in "${folders[@]}"; do patterns+=("$d/*.cpp" "$d/*.hpp" "$d/*.h"); done
  while IFS= read -r -d '' f; do
    [[ -f "$f" ]] && files+=("$f")
  done < <(git ls-files -z --cached --others --exclude-standard -- "${patterns[@]}" | sort -zu)
fi
((${#files[@]})) || exit 0

if ((check == 0)); then
  printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P "$(nproc)" "$clang_format" -i --style=file
  exit 0
fi

# --check: each file's formatted text against the file; clang-format itself failing (say on
# a bad .clang-format) stops the check (exit 255 ends xargs).
compare='cf=$1; shift
  out=$(mktemp); trap "rm -f \"$out\"" EXIT
  for f; do
    if ! "$cf" --style=file "$f" >"$out"; then echo "format.sh: $cf failed on $f" >&2; exit 255; fi
    cmp -s "$out" "$f" || echo "$f"
  done'
if ! differ=$(printf '%s\0' "${files[@]}" | xargs -0 -n 20 -P "$(nproc)" bash -c "$compare" compare "$clang_format"); then
  exit 2
fi
differ=$(sort <<<"$differ" | sed '/^$/d')
if [[ -n "$differ" ]]; then
  echo "These files are not formatted as .clang-format says (bash scripts/format.sh fixes them):"
  sed 's/^/  /' <<<"$differ"
  echo "$(wc -l <<<"$differ") of ${#files[@]} files differ."
  exit 1
fi
echo "format: all ${#files[@]} files formatted as .clang-format says"
