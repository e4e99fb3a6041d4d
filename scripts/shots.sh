#!/usr/bin/env bash
# Pictures of the windows as the window tests draw them, on three screens: 1366x768, 1920x1080 and
# 1366x768 at 150 % scale. Builds first; writes under the folder given (default /tmp/tollmark-shots),
# one subfolder per screen.
#
#   scripts/shots.sh [FOLDER] [TEST-PROGRAM-REGEX]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/tollmark-shots}
pattern=${2:-_ui_tests$}
"$here/scripts/build.sh" >/dev/null
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
screen() { printf '{"screens":[{"name":"s","x":0,"y":0,"width":%d,"height":%d,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]}' "$1" "$2"; }
screen 1366 768 > "$config/1366x768.json"
screen 1920 1080 > "$config/1920x1080.json"
mapfile -t programs < <(find "$here/build/tests" -type f -executable -regextype posix-extended -regex ".*($pattern)" | sort)
for shot in 1366x768:1 1920x1080:1 1366x768-150:1.5; do
  name=${shot%%:*}; scale=${shot##*:}; size=${name%-150}
  mkdir -p "$out/$name"
  for program in "${programs[@]}"; do
    QT_SCALE_FACTOR=$scale QT_QPA_PLATFORM="offscreen:configfile=$config/$size.json" TOLLMARK_SHOTS="$out/$name" \
      "$program" --gtest_brief=1 >/dev/null 2>&1 || echo "shots.sh: $(basename "$program") failed on $name" >&2
  done
  echo "$out/$name: $(ls "$out/$name" | wc -l) pictures"
done
