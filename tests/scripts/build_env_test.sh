#!/usr/bin/env bash
# The scripts' shared set-up on a machine without the optional tools: with a
# PATH that holds no ccache it must carry on with an empty launcher, pick the
# cache up once one is installed, take its job count from
# CMAKE_BUILD_PARALLEL_LEVEL, and name a failing step instead of exiting in
# silence.
set -uo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
bare="$(mktemp -d)"
trap 'rm -rf "$bare"' EXIT

for tool in bash sh dirname basename nproc cat env id grep sed uname pwd readlink chmod; do
  p="$(command -v "$tool")" && ln -s "$p" "$bare/$tool"
done

failures=0
check() # <what> <expected> <actual>
{
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: expected '$2', got '$3'"
    failures=$((failures + 1))
  fi
}

# No ccache: sourcing succeeds under the scripts' own shell options.
out="$(PATH="$bare" bash -c 'set -euo pipefail; source "$1/scripts/build-env"; echo "launcher=${#launcher[@]}"' _ "$top" 2>&1)"
check "set-up without ccache" "launcher=0" "$out"

# A cache installed later (as install-deps does) is found by the next lookup.
out="$(PATH="$bare" bash -c 'set -euo pipefail; source "$1/scripts/build-env"
  printf "#!/bin/sh\n" > "$2/ccache"; chmod +x "$2/ccache"
  mivu_find_launcher; echo "${launcher[*]}"' _ "$top" "$bare" 2>&1)"
rm -f "$bare/ccache"
check "launcher after install" "-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache" "$out"

# The job count: CMake's own variable when it holds a count, else every core.
cores="$(nproc)"
for case in "3:3" ":$cores" "abc:$cores" "0:$cores"; do
  level="${case%%:*}" expected="${case#*:}"
  if [ -n "$level" ]; then
    out="$(CMAKE_BUILD_PARALLEL_LEVEL="$level" PATH="$bare" bash -c 'set -euo pipefail; source "$1/scripts/build-env"; echo "$jobs"' _ "$top" 2>&1)"
  else
    out="$(env -u CMAKE_BUILD_PARALLEL_LEVEL PATH="$bare" bash -c 'set -euo pipefail; source "$1/scripts/build-env"; echo "$jobs"' _ "$top" 2>&1)"
  fi
  check "jobs with CMAKE_BUILD_PARALLEL_LEVEL='$level'" "$expected" "$out"
done

# A failing step is named on stderr and ends the script with its status.
out="$(PATH="$bare" bash -c 'set -euo pipefail; source "$1/scripts/build-env"; (exit 3); echo unreachable' step-test "$top" 2>&1)"
status=$?
check "failure status" "3" "$status"
case "$out" in
  *"step-test: failed (status 3) at line"*"exit 3"*) ;;
  *) echo "FAIL: failing step not named: '$out'"; failures=$((failures + 1)) ;;
esac

[ "$failures" -eq 0 ] && echo "build-env: all checks passed"
exit "$failures"
