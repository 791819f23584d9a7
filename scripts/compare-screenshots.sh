#!/bin/bash
# Compares the screenshots of two test runs picture by picture: prints, for
# each name, "same" or the number of pixels that differ, and exits 1 when a
# picture differs or is missing from one run.
# Usage: scripts/compare-screenshots.sh DIR_A DIR_B
set -uo pipefail
A=${1:?usage: compare-screenshots.sh DIR_A DIR_B}
B=${2:?usage: compare-screenshots.sh DIR_A DIR_B}
rc=0
for name in $( (cd "$A" && ls *.png; cd "$B" && ls *.png) 2>/dev/null | sort -u); do
  if [ ! -f "$A/$name" ] || [ ! -f "$B/$name" ]; then
    echo "$name: only in one run"; rc=1; continue
  fi
  if [ "$(identify -format '%wx%h' "$A/$name")" != "$(identify -format '%wx%h' "$B/$name")" ]; then
    echo "$name: sizes differ"; rc=1; continue
  fi
  n=$(compare -metric AE "$A/$name" "$B/$name" null: 2>&1 || true)
  if [ "$n" = "0" ]; then
    echo "$name: same"
  else
    echo "$name: $n pixels differ"; rc=1
  fi
done
exit $rc
