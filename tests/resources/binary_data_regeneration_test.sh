#!/usr/bin/env bash
# Builds a small project on the resource generator, then changes one
# resource and adds another: the next build must carry both, and leave the
# untouched resource's source alone.
set -uo pipefail
top="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/res" "$work/build"

cat > "$work/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.22)
project(BinaryDataRegeneration CXX)
list(APPEND CMAKE_MODULE_PATH "$top/cmake")
include(MivuBinaryData)
file(GLOB res CONFIGURE_DEPENDS \${CMAKE_CURRENT_SOURCE_DIR}/res/*)
mivu_add_binary_data(res_data FILES \${res})
add_executable(show show.cpp)
target_link_libraries(show PRIVATE res_data)
CMAKE

cat > "$work/src/show.cpp" <<'CPP'
#include "BinaryData.h"
#include <cstdio>
int main()
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        std::printf ("%s=%.*s;", BinaryData::originalFilenames[i], size, data);
    }
    return 0;
}
CPP

failures=0
check() # <what> <expected> <actual>
{
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: expected '$2', got '$3'"
    failures=$((failures + 1))
  fi
}

build()
{
  cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
}

printf 'one' > "$work/src/res/a.txt"
printf 'two' > "$work/src/res/b.txt"
cmake -S "$work/src" -B "$work/build" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
build
check "first build" "a.txt=one;b.txt=two;" "$("$work/build/show")"

untouched="$work/build/res_data/BinaryData_b_txt.cpp"
# An old time stamp on it shows whether the next build writes it again.
touch -d '@1' "$untouched"
printf 'changed' > "$work/src/res/a.txt"
printf 'new' > "$work/src/res/c d.txt"
build
check "after a change and an addition" "a.txt=changed;b.txt=two;c d.txt=new;" "$("$work/build/show")"
check "untouched resource not rewritten" "1" "$(stat -c %Y "$untouched")"
grep -q 'c_d_txt' "$work/build/res_data/BinaryData.h" || { echo "FAIL: c_d_txt missing from the header"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "binary data regeneration: all checks passed"
exit "$failures"
