#!/usr/bin/env bash
# Writers killed with kill -9 at many moments. A Replace All (`replacefiles`)
# and a copy job (`copy`, new files and replaced ones) are held at their Nth
# call of the file layer (VARKEL_BENCH_HOLD_STEP=N:FILE) and killed there,
# for moments spread over their whole run. After each kill every file is
# whole, old or new, and after the next run no temporary is left, the user's
# files named like temporaries are still the user's, and the walk lists as
# many files as the user has.
#
#   bench_killed_writers_test.sh VARKEL_BENCH [MOMENTS]
set -uo pipefail
BENCH=$1
MOMENTS=${2:-16}
source "$(dirname "$0")/held_run.sh"
HOLD_SEAM=VARKEL_BENCH_HOLD_STEP
work=$(mktemp -d)
trap 'kill -9 $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
status() { "$@" >out.txt 2>err.txt; echo $?; }
mkdir -m 700 runtime
export XDG_RUNTIME_DIR=$work/runtime TMPDIR=$work

FILES=12
lookalikes=(.f1.txt.abcdef.tmp f1.txt.~tmp .f2.txt.replace-Ab12Cd)
# The program's temporaries: hidden, six characters, ".tmp"; the user's
# lookalikes left out.
temporaries() {
  find "$1" -name '.*.??????.tmp' ! -name "${lookalikes[0]}" | wc -l
}
# The file layer's calls of a whole run, read from one that is never held.
steps_of() {
  VARKEL_BENCH_HOLD_STEP="1000000000:$work/never" "$@" 2>&1 >/dev/null |
    sed -n 's/^file steps: //p'
}
moments() { # STEPS: MOMENTS steps spread over the run
  local k
  for ((k = 1; k <= MOMENTS; k++)); do echo $(((k * $1) / (MOMENTS + 1) + 1)); done | uniq
}

# ---- Replace All: each file is rewritten through a temporary beside it.
old_text() { printf 'the quick fox %d\nand the dog\n' "$1"; }
new_text() { printf 'THE quick fox %d\nand THE dog\n' "$1"; }
make_texts() {
  rm -rf rf && mkdir rf
  for ((i = 1; i <= FILES; i++)); do old_text $i > rf/f$i.txt; done
  for name in "${lookalikes[@]}"; do printf 'the user keeps this\n' > "rf/$name"; done
}
replace=("$BENCH" replacefiles --threads 1 the THE "$work/rf")
make_texts
steps=$(steps_of "${replace[@]}")
[[ $steps -gt 0 ]] || fail "no steps counted"
for n in $(moments "$steps"); do
  make_texts
  held_run "$n" "${replace[@]}"
  kill_held
  for ((i = 1; i <= FILES; i++)); do
    text=$(cat rf/f$i.txt)
    [[ $text == "$(old_text $i)" || $text == "$(new_text $i)" ]] ||
      fail "killed at step $n of $steps: f$i.txt is neither old nor new: $text"
  done
  [[ $(status "${replace[@]}") == 0 ]] || fail "the run after step $n: $(cat out.txt err.txt)"
  listed=$(sed -n 's/^\([0-9]*\) files listed.*/\1/p' out.txt)
  [[ $listed == $((FILES + ${#lookalikes[@]})) ]] ||
    fail "killed at step $n: $listed files listed of $((FILES + ${#lookalikes[@]})): $(ls -A rf)"
  [[ $(temporaries rf) == 0 ]] || fail "killed at step $n: temporaries left: $(ls -A rf)"
  for ((i = 1; i <= FILES; i++)); do
    [[ $(cat rf/f$i.txt) == "$(new_text $i)" ]] || fail "after step $n: f$i.txt: $(cat rf/f$i.txt)"
  done
  for name in "${lookalikes[@]}"; do
    [[ $(cat "rf/$name") == "THE user keeps this" ]] || fail "after step $n: the user's $name"
  done
done

# ---- The copy job: odd files replace old ones, even ones are new.
make_copies() {
  rm -rf src dst && mkdir src dst
  for ((i = 1; i <= FILES; i++)); do
    printf 'new %d\n' $i > src/c$i.txt
    ((i % 2)) && printf 'old %d\n' $i > dst/c$i.txt
  done
  head -c $((1 << 20)) /dev/urandom > src/big.bin
  printf 'the user keeps this\n' > "dst/${lookalikes[0]}"
}
make_copies
copy=("$BENCH" copy --answer yes "$work/dst" "$work"/src/*)
steps=$(steps_of "${copy[@]}")
[[ $steps -gt 0 ]] || fail "no steps counted in the copy"
for n in $(moments "$steps"); do
  make_copies
  held_run "$n" "${copy[@]}"
  kill_held
  for ((i = 1; i <= FILES; i++)); do
    [[ ! -e dst/c$i.txt ]] && ((i % 2 == 0)) && continue
    text=$(cat dst/c$i.txt)
    [[ $text == "new $i" || ($text == "old $i" && $((i % 2)) == 1) ]] ||
      fail "copy killed at step $n of $steps: c$i.txt is $text"
  done
  [[ ! -e dst/big.bin ]] || cmp -s dst/big.bin src/big.bin ||
    fail "copy killed at step $n: big.bin is in place but not whole"
  [[ $(status "${copy[@]}") == 0 ]] || fail "the copy after step $n: $(cat out.txt err.txt)"
  [[ $(temporaries dst) == 0 ]] || fail "copy killed at step $n: temporaries left: $(ls -A dst)"
  [[ $(ls -A dst | wc -l) == $((FILES + 2)) ]] || fail "copy killed at step $n: $(ls -A dst)"
  for ((i = 1; i <= FILES; i++)); do
    [[ $(cat dst/c$i.txt) == "new $i" ]] || fail "after step $n: c$i.txt: $(cat dst/c$i.txt)"
  done
  cmp -s dst/big.bin src/big.bin || fail "after step $n: big.bin differs"
  [[ $(cat "dst/${lookalikes[0]}") == "the user keeps this" ]] || fail "the user's lookalike"
done
echo ok
