#!/usr/bin/env bash
# Times `varkel-bench config` with no plug-ins and with 20 plug-ins in nested
# folders (a tiny library compiled here, copied 20 times), ROUNDS times each;
# prints every run's time as varkel-bench reports it.
#
#   bench/scripts/config_plugins.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
BUILD=${1:-build}
ROUNDS=${2:-5}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cat > "$WORK/plugin.c" <<'C'
void* GetPluginFilter(void* argument) { return argument; }
C
cc -shared -fPIC -O2 -o "$WORK/plugin.so" "$WORK/plugin.c"
mkdir -p "$WORK/none" "$WORK/Plugins"
for i in $(seq 1 20); do
  folder="$WORK/Plugins/group$((i % 4))/set$((i % 3))"
  mkdir -p "$folder"
  cp "$WORK/plugin.so" "$folder/plugin$i.so"
done
chmod -R go-w "$WORK"

for round in $(seq 1 "$ROUNDS"); do
  echo -n "empty map, no plug-ins:  "
  "$BENCH" config --plugins "$WORK/none" 2>&1 >/dev/null
  echo -n "empty map, 20 plug-ins:  "
  "$BENCH" config --plugins "$WORK/Plugins" 2>&1 >/dev/null
done
