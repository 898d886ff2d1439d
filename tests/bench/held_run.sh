# Sourced by the bench tests that kill a run in the middle of its work:
# held_run N COMMAND... starts COMMAND held at its Nth write (the bench's
# VARKEL_BENCH_HOLD_WRITE seam; with HOLD_SEAM=VARKEL_BENCH_HOLD_STEP at its
# Nth call of the file layer of any kind) and waits until it is held there;
# kill_held kills it with SIGKILL and reaps it. Needs $work and fail().

held_run() {
  local n=$1; shift
  rm -f held
  env "${HOLD_SEAM:-VARKEL_BENCH_HOLD_WRITE}=$n:$work/held" "$@" >/dev/null 2>&1 &
  held_pid=$!
  # Waits for the run to be held; the bound only guards against a hang.
  for ((i = 0; i < 6000; i++)); do
    [[ -e held ]] && break
    kill -0 $held_pid 2>/dev/null || fail "the run ended before it was held: $*"
    sleep 0.05
  done
  [[ -e held ]] || fail "the run was never held: $*"
}
kill_held() { kill -9 $held_pid; wait $held_pid 2>/dev/null; }
