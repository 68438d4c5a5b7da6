#!/usr/bin/env bash
# Makes packaging/fonts/NotoSans-Regular.ttf from the full Noto Sans Regular: only the Latin
# letters, digits and punctuation the program and its system texts can show are kept, with
# their outlines, hinting, metrics and kerning unchanged. The full face is four times the
# size and all of it ends up resident in memory once the text engine has read its tables.
#
# Usage: scripts/subset-font.sh /path/to/full/NotoSans-Regular.ttf
# Needs Debian's python3-fonttools.
set -euo pipefail
full=${1:?the full NotoSans-Regular.ttf}
here=$(cd "$(dirname "$0")/.." && pwd)
python3 -m fontTools.subset "$full" \
  --unicodes="U+0020-007E,U+00A0-024F,U+02C6-02DD,U+2000-206F,U+20AC,U+2122,U+FFFD" \
  --layout-features='*' --name-IDs='*' --name-legacy --name-languages='*' \
  --notdef-outline --glyph-names \
  --output-file="$here/packaging/fonts/NotoSans-Regular.ttf"
