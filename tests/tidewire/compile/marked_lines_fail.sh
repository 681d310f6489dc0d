#!/usr/bin/env bash
# A file of calls that must not compile: the compiler must report exactly
# the lines marked with "// MARK" at their end (an error there, or a
# template check that fails "required from here" there), every error must
# match PATTERN, and nothing else may fail.
# Usage: marked_lines_fail.sh CXX SOURCE_ROOT FILE MARK PATTERN
set -euo pipefail
cxx=$1
root=$2
file=$3
mark=$4
pattern=$5
rc=0
out=$(LC_ALL=C "$cxx" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I"$root/src" "$file" 2>&1) || rc=$?
echo "$out"
[ "$rc" -ne 0 ]
errors=$(grep -E '^[^ ]+:[0-9]+:[0-9]+: error: ' <<<"$out")
if grep -vE "$pattern" <<<"$errors"; then
  echo "errors other than: $pattern" >&2
  exit 1
fi
want=$(grep -n "// $mark\$" "$file" | cut -d: -f1)
base=$(basename "$file")
got=$(grep -E "(^|/)$base:[0-9]+:[0-9]+:( error: |   required from here)" <<<"$out" | sed -E "s#^(.*/)?$base:([0-9]+):.*#\\2#" | sort -nu)
if [ "$want" != "$got" ]; then
  printf 'lines marked %s:\n%s\nlines reported:\n%s\n' "$mark" "$want" "$got" >&2
  exit 1
fi
