#!/usr/bin/env bash
# A back-end result dropped by accident does not compile: the compiler must
# report exactly the lines of dropped_result.cc marked "dropped", each as an
# ignored nodiscard result, and nothing else.
# Usage: dropped_result_test.sh CXX SOURCE_ROOT
set -euo pipefail
cxx=$1
root=$2
file="$root/tests/tidewire/compile/dropped_result.cc"
rc=0
out=$(LC_ALL=C "$cxx" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I"$root/src" "$file" 2>&1) || rc=$?
echo "$out"
[ "$rc" -ne 0 ]
errors=$(grep -E '^[^ ]+:[0-9]+:[0-9]+: error: ' <<<"$out")
if grep -v 'nodiscard' <<<"$errors"; then
  echo "errors other than dropped results" >&2
  exit 1
fi
want=$(grep -n '// dropped$' "$file" | cut -d: -f1)
got=$(cut -d: -f2 <<<"$errors" | sort -nu)
if [ "$want" != "$got" ]; then
  printf 'lines marked dropped:\n%s\nlines reported:\n%s\n' "$want" "$got" >&2
  exit 1
fi
