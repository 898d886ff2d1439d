# Helpers the benchmark scripts share (sourced, not run).

now() { date +%s.%N; }
time_of() { # command... ; runs it with its output discarded, prints seconds
  local start end
  start=$(now)
  "$@" > /dev/null 2>&1
  end=$(now)
  awk -v a="$end" -v b="$start" 'BEGIN { printf "%.3f", a - b }'
}

timed() { # command... ; prints the seconds it took, after a sync
  sync
  time_of "$@"
}

stats() { # prints "best median" of the numbers given
  printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {printf "%.3f %.3f", a[1], a[int((NR+1)/2)]}'
}
