#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless with ctest:
# every test program (the Qt ones offscreen) built with AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz targets over their seeds (ctest tests
# labelled "fuzz", see tests/fuzz), and the Concurrent* tests under
# ThreadSanitizer. One build serves both the plain
# run and the sanitizer run. VARKEL_SKIP_SANITIZE=1 builds without sanitizers and runs
# only the tests.
set -euo pipefail
cd "$(dirname "$0")"

# How long each stage took, printed as it ends.
STARTED=$SECONDS
STAGE_STARTED=$SECONDS
stage_done() {
  echo "== $1: $((SECONDS - STAGE_STARTED)) s (total $((SECONDS - STARTED)) s)"
  STAGE_STARTED=$SECONDS
}

scripts/install-deps.sh
stage_done install

JOBS=$(nproc)
# Clones in other folders share the compiler cache (their debug line tables
# may then name the folder of the clone that filled it).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Take the headers a source read from the compiler's dependency file instead
# of running the preprocessor once more to hash them: a unity batch reads
# hundreds of headers, and a miss (every source on a fresh machine) would pay
# for preprocessing twice.
export CCACHE_DEPEND=1
export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

SANITIZE=ON
[[ "${VARKEL_SKIP_SANITIZE:-0}" == 1 ]] && SANITIZE=OFF
# The libraries of code that needs no window are shared: linked into each
# of the hundred test programs they made a build of 9.4 GB, which a CI
# machine's disk did not always hold; shared, the build takes about 3 GB.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARKEL_SANITIZE=$SANITIZE \
  -DVARKEL_SHARED_LIBRARIES=ON
cmake --build build -j "$JOBS"
stage_done build
# The unity batches compile a source together with others, which may hide
# an include it lacks: every source and header the change touches compiles
# on its own too (with the build's flags, checking only).
VARKEL_ALONE_JOBS=$JOBS scripts/compile-alone.sh --build build --most 100
stage_done "compile alone"
# The sanitizer runtime of GCC 12 takes a dynamic TLS block that happens to
# sit 16 bytes into a page for an old glibc's header and hands the leak
# checker a bogus range, which it then crashes on at exit ("Tracer caught
# signal 11"), now and then, after a test passed. Without that interception
# the checker still scans every thread's stack and static TLS. A freed
# block stays poisoned until 64 MB more were freed (256 by default): the
# Qt programs then touch a third of the fresh pages and run a fifth faster.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0:quarantine_size_mb=64
export UBSAN_OPTIONS=print_stacktrace=1
# The scenarios spend half their time waiting for the X server and for the
# program to show what they asked for: two tests a core keep the cores busy
# (on two cores this halves the scenarios' share of the run).
ctest --test-dir build -j "$((JOBS * 2))" --output-on-failure --timeout 900
stage_done ctest

# Tests named Concurrent* read what another thread is writing: every test
# program of the code that needs no window that has any (the build's
# concurrent_tests target finds them) is built under ThreadSanitizer, and
# those tests run. The Qt libraries stay out of that build, which would
# compile them a second time (about half of its cost); their programs'
# Concurrent tests run in the build above with the other sanitizers.
if [[ "${VARKEL_SKIP_SANITIZE:-0}" != 1 ]]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARKEL_SANITIZE_THREAD=ON \
    -DVARKEL_BUILD_BENCH=OFF -DVARKEL_BUILD_UI=OFF
  cmake --build build-tsan -j "$JOBS" --target concurrent_tests
  stage_done "ThreadSanitizer build"
  TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp" ctest --test-dir build-tsan -j "$JOBS" -R '[.]Concurrent' \
    --output-on-failure --timeout 900
  stage_done "ThreadSanitizer tests"
fi
