#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program on the practice used last
# (the tutorial practice on a first start). Arguments are handed to the program unchanged.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir=${TOLLMARK_BUILD_DIR:-build}

headless=0
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  headless=1
fi

if [[ $headless -eq 1 ]]; then
  bash scripts/install-deps.sh --gui
else
  bash scripts/install-deps.sh
fi
bash scripts/build.sh

program="$build_dir/app/tollmark"

# No questions on a first start: the default root data folder is taken and the tutorial practice
# is made and opened. Later starts open the practice used last. TOLLMARK_START_TUTORIAL=0 asks.
export TOLLMARK_START_TUTORIAL=${TOLLMARK_START_TUTORIAL:-1}
if [[ $headless -eq 0 ]]; then
  exec "$program" "$@"
fi

echo "No display found (DISPLAY is not set): starting Tollmark on a virtual X server." >&2
echo "Its window is not visible; set DISPLAY to see it, or press Ctrl+C to stop it." >&2
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$@"
