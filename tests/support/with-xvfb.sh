#!/usr/bin/env bash
# Runs a command with a display of its own: starts Xvfb on a free display
# (Xvfb picks it and reports it through -displayfd, so parallel tests never
# collide), runs the command with DISPLAY set, stops Xvfb, and passes the
# command's exit status through.
# Usage: with-xvfb.sh [-s WxH] COMMAND [ARGS...]
set -u
screen=1920x1080
if [ "${1:-}" = "-s" ]; then screen=$2; shift 2; fi

dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$dir/display" \
  >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT

for _ in $(seq 1 200); do
  [ -s "$dir/display" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "with-xvfb: Xvfb did not start:" >&2; cat "$dir/xvfb.log" >&2; exit 1
  fi
  sleep 0.05
done
[ -s "$dir/display" ] || { echo "with-xvfb: no display from Xvfb after 10 s" >&2; exit 1; }

DISPLAY=":$(head -n1 "$dir/display")"
export DISPLAY
"$@"
status=$?
exit $status
