#!/usr/bin/env bash
# Takes the README's picture of the browser build (docs/web.png): the page
# as served by tools/web.sh, in Debian's chromium, headless, with WebGL on
# SwiftShader, after the title screen has come up.
# Usage: tools/doc/web-screenshot.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"

tools/web.sh build >/dev/null
port_file=$(mktemp)
python3 -m http.server 0 --bind 127.0.0.1 --directory build/web >"$port_file" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$port_file"' EXIT
# The server's first line names the port it took.
for _ in $(seq 100); do
    port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$port_file")
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "web-screenshot: the server did not start" >&2; exit 1; }

# A window whose canvas is about 1280 x 720 above the page's footer; the
# virtual time lets the page load and draw before the picture is taken.
WINDOW=1280,810
LOAD_MS=6000 # ms of virtual time
chromium --headless=new --no-sandbox --use-angle=swiftshader --enable-unsafe-swiftshader \
    --window-size="$WINDOW" --virtual-time-budget="$LOAD_MS" --screenshot="$root/docs/web.png" \
    "http://127.0.0.1:$port/" 2>/dev/null
echo "docs/web.png: $(stat -c %s docs/web.png) bytes"
