#!/usr/bin/env bash
# Configures and builds Tollmark into ./build (RelWithDebInfo).
# TOLLMARK_BUILD_DIR chooses another build folder; extra arguments go to cmake's
# configure step (e.g. -DTOLLMARK_BENCH=OFF).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir=${TOLLMARK_BUILD_DIR:-build}

configure=(cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
# A folder configured earlier keeps its generator; cmake refuses to switch it.
if [[ ! -f "$build_dir/CMakeCache.txt" ]] && command -v ninja >/dev/null 2>&1; then
  configure+=(-G Ninja)
fi

"${configure[@]}" "$@"
cmake --build "$build_dir" -j"$(nproc)"
