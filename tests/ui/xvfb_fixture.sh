#!/usr/bin/env bash
# A private X server for the window tests.   xvfb_fixture.sh start|stop DISPLAY DIR
# Listens on its Unix socket only; stopped by the PID it was started with. Tall enough
# for the main window (715 pixels) at the login window's centred place.
set -euo pipefail
cmd=$1; display=$2; dir=$3
pidfile="$dir/xvfb${display#:}.pid"
mkdir -p "$dir"
case "$cmd" in
  start)
    if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then exit 0; fi
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -dpi 96 </dev/null >"$dir/xvfb.log" 2>&1 &
    echo $! > "$pidfile"
    for _ in $(seq 100); do
      [ -S "/tmp/.X11-unix/X${display#:}" ] && exit 0
      kill -0 "$(cat "$pidfile")" 2>/dev/null || { cat "$dir/xvfb.log" >&2; exit 1; }
      sleep 0.1
    done
    echo "Xvfb did not come up on $display" >&2; exit 1 ;;
  stop)
    [ -f "$pidfile" ] || exit 0
    pid=$(cat "$pidfile"); rm -f "$pidfile"
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true ;;
  *) echo "usage: xvfb_fixture.sh start|stop DISPLAY DIR" >&2; exit 2 ;;
esac
