#!/bin/bash
# Joins the screenshots of a test run into one picture for a person to look
# at: BUILD_DIR/contact-sheet.png, each screenshot labelled with its name.
# Usage: scripts/contact-sheet.sh [BUILD_DIR]      (default: build)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath -m "${1:-$ROOT/build}")
SHOTS="$BUILD/screenshots"
SHEET="$BUILD/contact-sheet.png"
rm -f "$SHEET" "$BUILD"/contact-sheet-*.png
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
# One sheet holds at most 72 screenshots (24 rows stay below the picture
# size the image tools accept); more go on contact-sheet-2.png and on.
per=72
sheets=()
for ((first = 0; first < ${#pictures[@]}; first += per)); do
  n=$((first / per + 1))
  out="$SHEET"
  [ "$n" -gt 1 ] && out="$BUILD/contact-sheet-$n.png"
  montage "${font[@]}" -label '%t' -pointsize 14 "${pictures[@]:first:per}" \
    -tile 3x -geometry '640x560>+8+8' -background '#9a9a9a' "$out"
  sheets+=("$out")
done
echo "contact-sheet: ${#pictures[@]} screenshots in ${sheets[*]}"
