#!/usr/bin/env bash
# Checks that the C++ sources follow the repository's .clang-format: lists
# every file that clang-format would change and exits with 1 when there is
# one. Changes nothing, unless asked to with --fix.
#   scripts/check-format.sh            check every source
#   scripts/check-format.sh FILE...    check these files only
#   scripts/check-format.sh --fix      format the files that need it instead
#   CLANG_FORMAT=clang-format-14 ...   use that clang-format
# The sources are the tracked *.cpp and *.h files (the build folders are not
# tracked); outside a git checkout, every such file below the repository's
# folders except build*/ and demo-out/.
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" > /dev/null; then
  echo "check-format: $clang_format is not installed (Debian: apt-get install clang-format)" >&2
  exit 2
fi

fix=0
if [ "${1:-}" = "--fix" ]; then
  fix=1
  shift
fi
files=()
if [ $# -gt 0 ]; then
  files=("$@")
elif git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  while IFS= read -r -d '' f; do files+=("$f"); done < <(git ls-files -z -- '*.cpp' '*.h')
else
  while IFS= read -r -d '' f; do files+=("$f"); done < <(
    find . \( -path './build*' -o -path './demo-out' -o -path './.git' \) -prune -o \
      -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
fi

# The files clang-format would change, as its diagnostics name them.
changed=()
if [ ${#files[@]} -gt 0 ]; then
  status=0
  report=$(printf '%s\0' "${files[@]}" | xargs -0 "$clang_format" --style=file --dry-run --Werror 2>&1) ||
    status=$?
  while IFS= read -r f; do
    [ -n "$f" ] && changed+=("$f")
  done < <(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
  if [ $status -ne 0 ] && [ ${#changed[@]} -eq 0 ]; then
    # It failed without naming a file to format: a broken style or a file it cannot read.
    printf '%s\n' "$report" >&2
    echo "check-format: $clang_format failed" >&2
    exit 2
  fi
fi
version=$("$clang_format" --version | sed 's/.*version \([0-9.]*\).*/clang-format \1/')
if [ ${#changed[@]} -gt 0 ] && [ $fix -eq 1 ]; then
  "$clang_format" --style=file -i "${changed[@]}"
  printf '%s\n' "${changed[@]}"
  echo "check-format: formatted ${#changed[@]} of ${#files[@]} files ($version)"
  exit 0
fi
if [ ${#changed[@]} -gt 0 ]; then
  printf '%s\n' "${changed[@]}"
  echo "check-format: ${#changed[@]} of ${#files[@]} files are not formatted as .clang-format asks" \
       "($version); scripts/check-format.sh --fix formats them" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted as .clang-format asks"
