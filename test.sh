#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless with ctest:
# first the normal build, then the core libraries and their tests under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

JOBS=$(nproc)
export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$JOBS"
ctest --test-dir build -j "$JOBS" --output-on-failure --timeout 600

if [[ "${VARKEL_SKIP_SANITIZE:-0}" != 1 ]]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARKEL_SANITIZE=ON \
    -DVARKEL_BUILD_UI=OFF -DVARKEL_BUILD_BENCH=OFF
  cmake --build build-asan -j "$JOBS"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -j "$JOBS" --output-on-failure --timeout 900
fi

# The fuzz targets, built with clang and libFuzzer, run over their seed
# corpus only (written by the build's seed tool): a quick check that every
# seed still loads cleanly. Fuzzing itself is run by hand.
if [[ "${VARKEL_SKIP_SANITIZE:-0}" != 1 ]]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARKEL_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVARKEL_BUILD_UI=OFF -DVARKEL_BUILD_BENCH=OFF -DVARKEL_BUILD_TESTS=OFF
  cmake --build build-fuzz -j "$JOBS" --target idx_loader_fuzz idx_fuzz_seeds archive_fuzz
  SEEDS=$(mktemp -d)
  build-fuzz/tests/fuzz/idx_fuzz_seeds "$SEEDS"
  build-fuzz/tests/fuzz/idx_loader_fuzz "$SEEDS"/*
  rm -rf "$SEEDS"
  SEEDS=$(mktemp -d)
  tests/fuzz/make-archive-seeds.sh "$SEEDS"
  build-fuzz/tests/fuzz/archive_fuzz "$SEEDS"/*
  rm -rf "$SEEDS"
fi

# Tests named Concurrent* read what another thread is writing: run them
# under ThreadSanitizer too.
if [[ "${VARKEL_SKIP_SANITIZE:-0}" != 1 ]]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARKEL_SANITIZE_THREAD=ON \
    -DVARKEL_BUILD_UI=OFF -DVARKEL_BUILD_BENCH=OFF
  cmake --build build-tsan -j "$JOBS" --target kestrin_tests sources_archives_tests
  TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/kestrin/kestrin_tests --gtest_filter='*.Concurrent*'
  TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/sources/archives/sources_archives_tests \
    --gtest_filter='*.Concurrent*'
fi
