#!/bin/sh
# Times `less FILE` and `vim -R FILE` in tmux from start until the pane shows
# the file's first line (tmux's own start-up included), beside viewer_bench's
# figures for the same file. NOVIM=1 skips vim (it reads the whole file).
#   nice bench/scripts/viewer_peers.sh build-rel/bench/viewer_bench FILE
set -eu
bench=$1
file=$2
first=$(head -c 40 "$file" | head -n 1 | cut -c1-20)
peer() {
    session=vb$$
    start=$(date +%s%N)
    tmux new-session -d -s "$session" -x 200 -y 50 "$1 '$file'"
    while ! tmux capture-pane -p -t "$session" 2>/dev/null | grep -qF -- "$first"; do
        sleep 0.002
    done
    end=$(date +%s%N)
    tmux kill-session -t "$session"
    echo "$1: $(( (end - start) / 1000000 )) ms to the first line"
}
QT_QPA_PLATFORM=offscreen "$bench" "$file"
peer less
[ -n "${NOVIM:-}" ] || peer "vim -R"
