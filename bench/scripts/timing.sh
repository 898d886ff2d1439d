# Timing helpers of the comparison scripts (sourced): the wall time of one
# command after a sync, and the best and the median of several.
now() { date +%s.%N; }
timed() { # command... ; prints seconds
  sync
  local start end
  start=$(now)
  "$@" > /dev/null 2>&1
  end=$(now)
  awk -v a="$end" -v b="$start" 'BEGIN { printf "%.3f", a - b }'
}
stats() { # prints "best median" of the numbers given
  printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {printf "%.3f %.3f", a[1], a[int((NR+1)/2)]}'
}
