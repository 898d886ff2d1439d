#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless with ctest:
# every test program (the Qt ones offscreen) built with AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz targets over their seeds, and the
# Concurrent* tests under ThreadSanitizer. One build serves both the plain
# run and the sanitizer run. VARKEL_SKIP_SANITIZE=1 builds without sanitizers and runs
# only the tests.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

JOBS=$(nproc)
# Clones in other folders share the compiler cache (their debug line tables
# may then name the folder of the clone that filled it).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# How long each stage took, printed as it ends.
STARTED=$SECONDS
STAGE_STARTED=$SECONDS
stage_done() {
  echo "== $1: $((SECONDS - STAGE_STARTED)) s (total $((SECONDS - STARTED)) s)"
  STAGE_STARTED=$SECONDS
}
export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

SANITIZE=ON
[[ "${VARKEL_SKIP_SANITIZE:-0}" == 1 ]] && SANITIZE=OFF
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARKEL_SANITIZE=$SANITIZE
cmake --build build -j "$JOBS"
stage_done build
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

# The fuzz targets replay their seed corpora (written by the seed tools and
# scripts) in the sanitized build: a quick check that every seed still goes
# through cleanly. Fuzzing itself is run by hand in a clang build
# (-DVARKEL_FUZZ=ON).
if [[ "${VARKEL_SKIP_SANITIZE:-0}" != 1 ]]; then
  SEEDS=$(mktemp -d)
  build/tests/fuzz/idx_fuzz_seeds "$SEEDS"
  build/tests/fuzz/idx_loader_fuzz "$SEEDS"/*
  rm -rf "$SEEDS"
  SEEDS=$(mktemp -d)
  build/tests/fuzz/doc_fuzz_seeds "$SEEDS" \
    tests/sources/filters/fixtures/fixture.{doc,rtf,ppt,xls}
  build/tests/fuzz/doc_filters_fuzz "$SEEDS"/*
  rm -rf "$SEEDS"
  SEEDS=$(mktemp -d)
  build/tests/fuzz/xls_fuzz_seeds "$SEEDS" tests/sources/filters/fixtures/fixture.xls
  build/tests/fuzz/xls_filter_fuzz "$SEEDS"/*
  rm -rf "$SEEDS"
  SEEDS=$(mktemp -d)
  tests/fuzz/make-ntfs-seeds.sh "$SEEDS"
  build/tests/fuzz/ntfs_record_fuzz "$SEEDS"/*
  rm -rf "$SEEDS"
  SEEDS=$(mktemp -d)
  build/tests/fuzz/echo_fuzz_seeds "$SEEDS"
  build/tests/fuzz/echo_reply_fuzz "$SEEDS"/*
  rm -rf "$SEEDS"
  SEEDS=$(mktemp -d)
  tests/fuzz/make-ntfs-stream-seeds.sh build/tests/fuzz/ntfs_stream_seeds "$SEEDS"
  build/tests/fuzz/ntfs_stream_fuzz "$SEEDS"/*
  rm -rf "$SEEDS"
  SEEDS=$(mktemp -d)
  tests/fuzz/make-ntfs-volume-seeds.sh "$SEEDS"
  build/tests/fuzz/ntfs_volume_fuzz "$SEEDS"/*
  rm -rf "$SEEDS"
  SEEDS=$(mktemp -d)
  tests/fuzz/make-archive-seeds.sh "$SEEDS"
  build/tests/fuzz/archive_fuzz "$SEEDS"/*
  rm -rf "$SEEDS"
  SEEDS=$(mktemp -d)
  /usr/bin/python3 tests/fuzz/make-settings-seeds.py "$SEEDS"
  build/tests/fuzz/settings_fuzz tests/app/core/data/*.ini "$SEEDS"/*
  rm -rf "$SEEDS"
  build/tests/fuzz/project_file_fuzz tests/app/core/data/*.prj
  build/tests/fuzz/list_file_fuzz tests/app/core/data/*.prj tests/app/core/data/*.ini
  SEEDS=$(mktemp -d)
  mkdir "$SEEDS/pdf" "$SEEDS/djvu"
  tests/fuzz/make-pdf-djvu-seeds.sh "$SEEDS/pdf" "$SEEDS/djvu"
  # They run through the filter host, where the hostile seeds crash the
  # libraries on purpose: the host's reports are shown only on a failure.
  build/tests/fuzz/pdf_filter_fuzz "$SEEDS"/pdf/* 2>"$SEEDS/pdf.err" || { cat "$SEEDS/pdf.err"; exit 1; }
  build/tests/fuzz/djvu_filter_fuzz "$SEEDS"/djvu/* 2>"$SEEDS/djvu.err" || { cat "$SEEDS/djvu.err"; exit 1; }
  rm -rf "$SEEDS"
  SEEDS=$(mktemp -d)
  tests/fuzz/make-registry-seeds.sh "$SEEDS"
  build/tests/fuzz/filter_registry_fuzz "$SEEDS"/*
  rm -rf "$SEEDS"
  SEEDS=$(mktemp -d)
  tests/fuzz/make-mime-seeds.sh "$SEEDS"
  build/tests/fuzz/mime_fuzz "$SEEDS"/*
  rm -rf "$SEEDS"
  SEEDS=$(mktemp -d)
  /usr/bin/python3 tests/fuzz/make-compose-seeds.py "$SEEDS"
  build/tests/fuzz/message_compose_fuzz "$SEEDS"/*
  rm -rf "$SEEDS"
  SEEDS=$(mktemp -d)
  /usr/bin/python3 tests/fuzz/make-hex-seeds.py "$SEEDS"
  build/tests/fuzz/hex_editor_fuzz "$SEEDS"/*
  rm -rf "$SEEDS"
  SEEDS=$(mktemp -d)
  build/tests/fuzz/picture_fuzz_seeds "$SEEDS"
  build/tests/fuzz/picture_decode_fuzz "$SEEDS"/*
  rm -rf "$SEEDS"
  # Listings recorded from servers (pyftpdlib, a DOS-style server) and the
  # hostile ones of the FTP tests.
  build/tests/fuzz/ftp_listing_fuzz tests/fuzz/ftp-listings/*
  SEEDS=$(mktemp -d)
  tests/fuzz/make-table-seeds.sh "$SEEDS"
  build/tests/fuzz/table_csv_fuzz "$SEEDS"/*
  build/tests/fuzz/table_tsv_fuzz "$SEEDS"/*
  build/tests/fuzz/table_text_fuzz "$SEEDS"/*
  build/tests/fuzz/table_paste_fuzz "$SEEDS"/*
  tests/fuzz/make-console-seeds.sh "$SEEDS"
  build/tests/fuzz/console_output_fuzz "$SEEDS"/output/*
  build/tests/fuzz/text_arena_fuzz "$SEEDS"/arena/*
  build/tests/fuzz/console_blocks_fuzz "$SEEDS"/blocks/*
  rm -rf "$SEEDS"
  # The progress windows' animations.
  build/tests/fuzz/gif_cutter_fuzz filemanager/panes/ui/gifs/*.gif
  stage_done "fuzz seeds"
fi

# Tests named Concurrent* read what another thread is writing: every test
# program that has any (the build's concurrent_tests target finds them) is
# built under ThreadSanitizer, and those tests run.
if [[ "${VARKEL_SKIP_SANITIZE:-0}" != 1 ]]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARKEL_SANITIZE_THREAD=ON \
    -DVARKEL_BUILD_BENCH=OFF
  cmake --build build-tsan -j "$JOBS" --target concurrent_tests
  stage_done "ThreadSanitizer build"
  TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp" ctest --test-dir build-tsan -j "$JOBS" -R '[.]Concurrent' \
    --output-on-failure --timeout 900
  stage_done "ThreadSanitizer tests"
fi
