#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts the program.
# Until the main window exists this runs the benchmark driver's self-check.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARKEL_BUILD_TESTS=OFF
cmake --build build-release -j "$(nproc)"
exec build-release/bench/varkel-bench selftest "$@"
