#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts the program
# with the arguments given ("-auto" starts it hidden). "./run.sh selftest"
# runs the self-check of the benchmark driver instead.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARKEL_BUILD_TESTS=OFF
cmake --build build-release -j "$(nproc)"
if [[ "${1:-}" == selftest ]]; then
  shift
  exec build-release/bench/varkel-bench selftest "$@"
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): start it under a virtual one with: xvfb-run -a ./run.sh $*" >&2
  exit 1
fi
exec build-release/app/varkel "$@"
