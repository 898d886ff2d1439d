#!/bin/sh
# The viewer's hex editor on FILE (varkel-ui-bench hexview: first paint,
# Ctrl+End, a thumb drag, Page Down steps), then hexedit and vim -b in tmux,
# each timed from its start until the pane shows the file's first row (tmux's
# own start-up included); a peer that shows nothing within 60 s is stopped.
#   nice bench/scripts/hexview_peers.sh build-release/bench/varkel-ui-bench FILE
set -eu
bench=$1
file=$2
peer() { # command, text the first screen shows
    session=hx$$
    start=$(date +%s%N)
    tmux new-session -d -s "$session" -x 200 -y 50 "$1 '$file'"
    shown=no
    while [ $(( ($(date +%s%N) - start) / 1000000000 )) -lt 60 ]; do
        if tmux capture-pane -p -t "$session" 2>/dev/null | grep -qF -- "$2"; then
            shown=yes
            break
        fi
        sleep 0.002
    done
    end=$(date +%s%N)
    tmux kill-session -t "$session"
    if [ $shown = yes ]; then
        echo "$1: $(( (end - start) / 1000000 )) ms to the first row"
    else
        echo "$1: nothing shown within 60 s (stopped)"
    fi
}
QT_QPA_PLATFORM=offscreen "$bench" hexview "$file"
# hexedit's first row starts at offset 00000000; vim names the file at
# once but gives its size in bytes only when it has read it all.
peer hexedit "00000000"
peer "vim -b" "$(stat -c %s "$file")"
