# Helpers the benchmark scripts share (sourced, not run).

now() { date +%s.%N; }
time_of() { # command... ; runs it with its output discarded, prints seconds
  local start end
  start=$(now)
  "$@" > /dev/null 2>&1
  end=$(now)
  awk -v a="$end" -v b="$start" 'BEGIN { printf "%.3f", a - b }'
}

stats() { # prints "best median" of the numbers given
  printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {printf "%.3f %.3f", a[1], a[int((NR+1)/2)]}'
}
drop_cache() { # FILE: drops the file's pages from the page cache
  dd if="$1" iflag=nocache count=0 status=none
}
timed() { # cold|warm FILE command... ; prints seconds: cold drops FILE's pages first, warm runs once before
  local mode=$1 file=$2
  shift 2
  if [[ $mode == cold ]]; then drop_cache "$file"; else "$@" > /dev/null 2>&1; fi
  time_of "$@"
}

# Text of made-up words; "quetzalcoatl" appears only in the last file.
make_tree() { # folder count size-in-bytes folders
  /usr/bin/python3 - "$@" <<'PY'
import os, random, sys
root, count, size, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rng = random.Random(5)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 9)))
         for _ in range(5000)]
for i in range(count):
    folder = os.path.join(root, 'd%03d' % (i % folders))
    os.makedirs(folder, exist_ok=True)
    out, n = [], 0
    while n < size:
        w = rng.choice(words)
        out.append(w)
        n += len(w) + 1
    if i == count - 1:
        out.append('quetzalcoatl')
    with open(os.path.join(folder, 'f%06d.txt' % i), 'w') as f:
        f.write(' '.join(out))
PY
}

# Runs both ROUNDS times in turn (alternating which goes first) and prints
# the best and the median of each with their ratio (varkel / 7z).
compare() { # label, peer command (string), varkel command (string)
  local label=$1 peer=$2 ours=$3 p=() v=()
  for ((i = 0; i < ROUNDS; i++)); do
    if ((i % 2)); then
      sync; v+=("$(time_of bash -c "$ours")"); sync; p+=("$(time_of bash -c "$peer")")
    else
      sync; p+=("$(time_of bash -c "$peer")"); sync; v+=("$(time_of bash -c "$ours")")
    fi
  done
  read -r pb pm <<< "$(stats "${p[@]}")"
  read -r vb vm <<< "$(stats "${v[@]}")"
  awk -v l="$label" -v pb="$pb" -v pm="$pm" -v vb="$vb" -v vm="$vm" 'BEGIN {
    printf "%-28s 7z best %7.3f s median %7.3f s | varkel best %7.3f s median %7.3f s | ratio best %.2f median %.2f\n",
      l, pb, pm, vb, vm, vb / pb, vm / pm }'
}
