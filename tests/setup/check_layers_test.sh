#!/usr/bin/env bash
# The layer check catches what it guards against, and only that.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.py"
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
mkdir -p "$t/src/util" "$t/src/platform" "$t/src/marlog" "$t/src/tools/a" "$t/src/tools/b"
printf '#include <unistd.h>\n' >"$t/src/platform/file_posix.cc"          # allowed
printf '#include <windows.h>\n' >"$t/src/platform/file_win32.cc"        # allowed
printf '#include "platform/file_posix.cc"\n#include <string>\n' >"$t/src/marlog/ok.cc"
printf '#include "marlog/ok.cc"\n' >"$t/src/tools/a/ok.cc"
printf '#include <unistd.h>\n' >"$t/src/marlog/bad_test.cc"             # 1
printf '#include "marlog/ok.cc"\n' >"$t/src/platform/up.cc"             # 2
printf '#include "tools/a/ok.cc"\n' >"$t/src/tools/b/other_tool.cc"     # 3
printf '#  include <sys/stat.h>\n' >"$t/src/tools/a/bad.cc"              # 4
printf '#include "util/ok.h"\n' >"$t/src/platform/down.cc"              # allowed
printf '' >"$t/src/util/ok.h"
printf '#include "platform/file_posix.cc"\n' >"$t/src/util/up.cc"        # 5
printf '#include <unistd.h>\n' >"$t/src/util/sys.cc"                    # 6
rc=0
out=$(python3 "$script" "$t") || rc=$?
echo "$out"
[ "$rc" -eq 1 ]
grep -q 'src/marlog/bad_test.cc:1: system header <unistd.h>' <<<"$out"
grep -q 'src/platform/up.cc:1: platform may not include marlog' <<<"$out"
grep -q 'src/tools/b/other_tool.cc:1: tools/b may not include tools/a' <<<"$out"
grep -q 'src/tools/a/bad.cc:1: system header <sys/stat.h>' <<<"$out"
grep -q 'src/util/up.cc:1: util may not include platform' <<<"$out"
grep -q 'src/util/sys.cc:1: system header <unistd.h>' <<<"$out"
grep -q '6 problems$' <<<"$out"
