#!/usr/bin/env bash
# The layer check passes on the tree and fails on a planted arrow up the
# order, naming the file and line.
set -uo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
failures=0

"$top/scripts/check-layers" "$top" >/dev/null || { echo "FAIL: the tree itself breaks the layer order"; "$top/scripts/check-layers" "$top"; failures=$((failures + 1)); }

plant() # <file> <include> <expected status>
{
  rm -rf "$tree"/*
  mkdir -p "$tree/$(dirname "$1")"
  printf '#pragma once\n#include "%s"\n' "$2" > "$tree/$1"
  out="$("$top/scripts/check-layers" "$tree" 2>/dev/null)"
  status=$?
  if [ "$status" != "$3" ]; then
    echo "FAIL: $1 including $2: status $status, expected $3"
    failures=$((failures + 1))
  elif [ "$3" != 0 ] && [[ "$out" != "$1:2:"* ]]; then
    echo "FAIL: $1 including $2: the report does not name the line: $out"
    failures=$((failures + 1))
  fi
}

plant gui/main/Planted.cpp app/MivuAnalytics.h 1
plant gui/main/Planted.cpp engine/Mivu.h 1
plant foundation/Planted.h link/QuorComm.h 1
plant device/Planted.cpp songs/SongEntry.h 1
plant firmware/DfuUpdaterUtility.cpp firmware/FirmwareUpdaterService.h 1
plant songs/Planted.cpp content/PresetEntry.h 0
plant app/Planted.cpp gui/main/MainComponent.h 0
plant gui/main/Planted.cpp juce_core/juce_core.h 0

[ "$failures" -eq 0 ] && echo "layer check: all cases passed"
exit "$failures"
