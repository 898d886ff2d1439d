# A private smbd for the comparison scripts (sourced, not run).

# start_smbd PORT FOLDER: serves FOLDER as the guest share "share" on
# 127.0.0.1:PORT from a private configuration, and returns once it accepts
# connections. Its processes form a PID namespace of their own, killed when
# the script exits.
start_smbd() {
  local port=$1 folder=$2
  SMBD_STATE=$(mktemp -d)
  mkdir -p "$SMBD_STATE"/{private,lock,var,cache,pid,ncalrpc}
  cat > "$SMBD_STATE/smb.conf" <<EOF
[global]
  smb ports = $port
  interfaces = 127.0.0.1
  bind interfaces only = yes
  disable netbios = yes
  server role = standalone server
  map to guest = Bad User
  passdb backend = tdbsam:$SMBD_STATE/private/passdb.tdb
  private dir = $SMBD_STATE/private
  lock directory = $SMBD_STATE/lock
  state directory = $SMBD_STATE/var
  cache directory = $SMBD_STATE/cache
  pid directory = $SMBD_STATE/pid
  ncalrpc dir = $SMBD_STATE/ncalrpc
  log file = $SMBD_STATE/smbd.log
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
[share]
  path = $folder
  read only = yes
  guest ok = yes
EOF
  setsid unshare --fork --pid --kill-child /usr/sbin/smbd --foreground --no-process-group \
    --debug-stdout -s "$SMBD_STATE/smb.conf" < /dev/null > "$SMBD_STATE/smbd.log" 2>&1 &
  SMBD_PID=$!
  disown "$SMBD_PID"
  trap 'kill -9 -- -$SMBD_PID 2>/dev/null; rm -rf "$SMBD_STATE"' EXIT
  for _ in $(seq 200); do
    (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && return 0
    sleep 0.05
  done
  echo "smbd did not start" >&2
  return 1
}
