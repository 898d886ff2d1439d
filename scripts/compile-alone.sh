#!/usr/bin/env bash
# Compiles every source a change touches on its own, as a build with
# -DVARKEL_UNITY=OFF does, and every touched header as the only include of
# a file: a source that leans on an include another member of its unity
# batch made shows at once, not on the day the batches change.
#
#   scripts/compile-alone.sh [--build DIR] [--most N] [BASE]   # test.sh's check
#   scripts/compile-alone.sh --unity-off [BASE]                # object build
#
# The change is what lies between BASE and the work tree. Without BASE it is
# measured from where the branch left origin/main (else main); on that
# commit itself (a clone of main, as CI has) it is the last commit.
#
# By default each file is compiled with the flags its program has in the
# build DIR (default build/, configured and built: generated headers and
# Qt's moc output are there), checking only (-fsyntax-only): a few seconds a
# file. --unity-off configures build-alone/ with -DVARKEL_UNITY=OFF and
# builds the touched sources' objects there, with the tools that generate
# headers (those build base and platform whole): minutes, for a change that
# moves includes around. --most N checks the first N files only (sources
# before headers) and says how many it left: test.sh keeps to the time a
# two-core run has, and a branch is checked whole before it lands.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each check on its own line of the plan, JOBS at a time; a failure prints
# the compiler's words and the file.
check_one() {
  local kind path directory command
  IFS=$'\t' read -r kind path directory command <<<"$1"
  local out
  if [[ "$kind" == check ]]; then
    out=$(cd "$directory" && eval "$command" 2>&1) && return 0
  else
    out=$(cd "$directory" && printf '#include "%s"\n' "$path" | eval "$command" 2>&1) && return 0
  fi
  printf '%s\ncompile-alone: %s does not compile on its own\n' "$out" "$path"
  return 1
}
export -f check_one

# The whole script is read before it runs (a change to the file while it
# runs changes nothing of this run); the body is not indented for the
# sake of the embedded Python.
main() {

BUILD=build
MODE=syntax
MOST=0
while (($#)); do
  case "$1" in
    --build) BUILD=$2; shift 2 ;;
    --most) MOST=$2; shift 2 ;;
    --unity-off) MODE=objects; BUILD=${VARKEL_ALONE_BUILD_DIR:-build-alone}; shift ;;
    *) break ;;
  esac
done
JOBS=${VARKEL_ALONE_JOBS:-$(nproc)}

base=${1:-}
if [[ -z "$base" ]]; then
  for candidate in origin/main main; do
    if git rev-parse -q --verify "$candidate^{commit}" >/dev/null; then
      base=$(git merge-base HEAD "$candidate")
      break
    fi
  done
  if [[ -z "$base" || "$base" == "$(git rev-parse HEAD)" ]]; then
    base=$(git rev-parse -q --verify HEAD~1 || true)
  fi
fi
if [[ -z "$base" ]]; then
  echo "compile-alone: no commit to compare with; nothing to do"
  exit 0
fi

mapfile -t touched < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h' |
  grep -Ev '^(tests/e2e|third_party)/' || true)
files=()
for kind in cpp h; do
  for path in "${touched[@]}"; do
    [[ "$path" == *."$kind" && -f "$path" ]] && files+=("$path")
  done
done
echo "compile-alone: ${#files[@]} sources and headers changed since ${base:0:12}"
if ((MOST > 0 && ${#files[@]} > MOST)); then
  echo "compile-alone: checking the first $MOST; $((${#files[@]} - MOST)) left for a run without --most"
  files=("${files[@]:0:MOST}")
fi
((${#files[@]})) || exit 0

if [[ "$MODE" == objects ]]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Qt's moc runs for a touched source's library without waiting for the
  # libraries it links.
  mkdir -p "$BUILD"
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARKEL_UNITY=OFF \
    -DCMAKE_AUTOGEN_ORIGIN_DEPENDS=OFF "${launcher[@]}" >"$BUILD/configure.log" 2>&1 || {
    cat "$BUILD/configure.log"
    exit 1
  }
elif [[ ! -f "$BUILD/compile_commands.json" ]]; then
  echo "compile-alone: $BUILD/compile_commands.json is missing: configure and build $BUILD first"
  exit 1
fi

# One line per file: how to compile it alone (its program's flags, from the
# compile database; a source inside a unity batch takes the batch's).
/usr/bin/python3 - "$BUILD" "$MODE" "${files[@]}" <<'EOF' >"$BUILD/alone.plan"
import glob, json, os, re, shlex, sys
build, mode, paths = sys.argv[1], sys.argv[2], sys.argv[3:]
root = os.getcwd()
entries = json.load(open(os.path.join(build, "compile_commands.json")))


def arguments(e):
    return shlex.split(e["command"]) if "command" in e else list(e["arguments"])


own = {}
for e in entries:
    own.setdefault(os.path.relpath(os.path.join(e["directory"], e["file"]), root), e)
# The sources a unity batch includes.
for batch, e in list(own.items()):
    if "/Unity/unity_" not in batch:
        continue
    with open(os.path.join(root, batch), encoding="utf-8") as f:
        for m in re.finditer(r'#include "([^"]+)"', f.read()):
            own.setdefault(os.path.relpath(m.group(1), root), e)


def flags(e):
    """The entry's command without its output, input and dependency file."""
    kept, skip = [], False
    for a in arguments(e):
        if skip:
            skip = False
        elif a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif a in ("-c", "-MD", "-MMD") or a.endswith((".cpp", ".cxx", ".cc")):
            continue
        else:
            kept.append(a)
    return kept


for path in paths:
    if path.endswith(".cpp"):
        e = own.get(path)
        if e is None:
            print("skip\t%s\tno program compiles it" % path)
        elif mode == "objects":
            args = arguments(e)
            output = os.path.join(e["directory"], args[args.index("-o") + 1])
            print("object\t%s\t%s" % (path, os.path.relpath(output, os.path.join(root, build))))
        else:
            print("check\t%s\t%s\t%s" % (path, e["directory"],
                                         shlex.join(flags(e) + ["-fsyntax-only",
                                                                os.path.join(root, path)])))
        continue
    # A header: the flags of a source beside it, else of one in its library's tree.
    folder = os.path.dirname(path)
    near = [e for f, e in sorted(own.items()) if os.path.dirname(f) == folder]
    top = folder.split("/")[0]
    near = near or [e for f, e in sorted(own.items()) if f.startswith(top + "/")]
    if not near:
        print("skip\t%s\tno program compiles a source beside it" % path)
        continue
    print("header\t%s\t%s\t%s" % (path, near[0]["directory"],
                                  shlex.join(flags(near[0]) + ["-fsyntax-only", "-x", "c++", "-"])))
EOF

status=0
objects=()
while IFS=$'\t' read -r kind path rest _; do
  case "$kind" in
    skip) echo "compile-alone: $path: $rest" ;;
    object) objects+=("$rest") ;;
  esac
done <"$BUILD/alone.plan"
if ((${#objects[@]})); then
  ninja -C "$BUILD" -j "$JOBS" -k 0 "${objects[@]}" || status=1
fi

if grep -qE '^(check|header)' "$BUILD/alone.plan"; then
  grep -E '^(check|header)' "$BUILD/alone.plan" | tr '\n' '\0' |
    xargs -0 -n 1 -P "$JOBS" bash -c 'check_one "$1"' _ || status=1
fi

if ((status)); then
  echo "compile-alone: FAILED"
else
  echo "compile-alone: every touched file compiles on its own"
fi
exit $status
}

main "$@"
