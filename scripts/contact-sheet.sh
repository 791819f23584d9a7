#!/bin/bash
# Joins the screenshots of a test run into pages for a person to look at:
# BUILD_DIR/contact-sheet-01.png, -02.png, ..., twelve screenshots a page,
# each labelled with its name.  Exits non-zero when a page cannot be made.
# Usage: scripts/contact-sheet.sh [BUILD_DIR]      (default: build)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath -m "${1:-$ROOT/build}")
SHOTS="$BUILD/screenshots"
PER_PAGE=12
rm -f "$BUILD"/contact-sheet*.png
shopt -s nullglob
pictures=("$SHOTS"/*.png)
if [ ${#pictures[@]} -eq 0 ]; then
  echo "contact-sheet: no screenshots in $SHOTS"
  exit 0
fi
font=()
if convert -list font 2>/dev/null | grep -q "Font: DejaVu-Sans$"; then
  font=(-font DejaVu-Sans)
fi
pages=$(( (${#pictures[@]} + PER_PAGE - 1) / PER_PAGE ))
for ((p = 0; p < pages; p++)); do
  sheet=$(printf '%s/contact-sheet-%02d.png' "$BUILD" $((p + 1)))
  if ! montage "${font[@]}" -label '%t' -pointsize 14 "${pictures[@]:p*PER_PAGE:PER_PAGE}" \
         -tile 3x -geometry '640x560>+8+8' -background '#9a9a9a' "$sheet"; then
    echo "contact-sheet: page $((p + 1)) could not be made" >&2
    exit 1
  fi
  # montage may leave an empty file behind when it gives up.
  if [ ! -s "$sheet" ] || ! identify "$sheet" >/dev/null 2>&1; then
    echo "contact-sheet: page $((p + 1)) ($sheet) is not a picture" >&2
    exit 1
  fi
done
echo "contact-sheet: ${#pictures[@]} screenshots on $pages pages, $BUILD/contact-sheet-01.png to $(printf 'contact-sheet-%02d.png' "$pages")"
