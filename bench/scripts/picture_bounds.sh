#!/bin/sh
# The item pane over hostile pictures (the fuzz seeds whose headers declare
# gigabytes: a 65,500 x 65,500 progressive JPEG, PNG chunks of 1.8 GB, GIF
# and BMP screens of tens of thousands of pixels a side): the peak memory of
# each decode over what the process held before (goal: at most 256 MB);
# then the time from a focus change to the picture painted over 200 JPEGs
# of 24 MP against djpeg -scale 1/8 in the same run. Several builds (one
# before a change, one after) run one after the other in one go, each under
# a memory cap (CAP_KB, 6 GB by default) that keeps a decoder without
# bounds from taking the shared machine's memory.
#   nice bench/scripts/picture_bounds.sh DIR SEEDTOOL BUILD...
# SEEDTOOL is a picture_fuzz_seeds (tests/fuzz); each BUILD has
# bench/varkel-ui-bench.
set -eu
dir=$1
seeds=$2
shift 2
cap=${CAP_KB:-6000000}
mkdir -p "$dir/hostile" "$dir/jpegs"
"$seeds" "$dir/hostile" > /dev/null
echo "load: $(uptime)"
for build in "$@"; do
    bench=$build/bench/varkel-ui-bench
    echo "== $build"
    ( ulimit -v "$cap"; QT_QPA_PLATFORM=offscreen "$bench" infopane-peak "$dir"/hostile/huge-* ) ||
        echo "(ended with status $? under the ${cap} KB cap)"
    QT_QPA_PLATFORM=offscreen "$bench" infopane "$dir/jpegs" --count 200 --rows 1
    echo "load: $(uptime)"
done
