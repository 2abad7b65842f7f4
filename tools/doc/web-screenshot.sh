#!/usr/bin/env bash
# Renews the browser build's pictures and sizes in docs/web.md: builds the
# served folder (tools/web.sh build), takes docs/web.png (the page at
# 1280 x 720), docs/web-portrait.png and docs/web-landscape.png (an emulated
# phone with touch) in Debian's chromium, headless with WebGL on SwiftShader
# (tools/doc/web-screenshot.mjs, with the browser suite's puppeteer-core),
# and writes the served folder's sizes between the web-sizes markers of
# docs/web.md.
# Usage: tools/doc/web-screenshot.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
site=build/web

tools/web.sh build >/dev/null
[ -d tests/shells/web/node_modules ] || (cd tests/shells/web && npm ci --no-audit --no-fund >/dev/null)
node tools/doc/web-screenshot.mjs "$site" docs
for picture in web.png web-portrait.png web-landscape.png; do
    echo "docs/$picture: $(stat -c %s "docs/$picture") bytes"
done

bytes() { cat "$@" | wc -c; }
wasm=$(bytes "$site/tethrix.wasm")
js=$(bytes "$site/tethrix.js")
data=$(bytes "$site"/data/*)
total=$(find "$site" -type f -printf '%s\n' | awk '{ bytes += $1 } END { print bytes }')
page=$((total - wasm - js - data))
sizes=$(mktemp)
trap 'rm -f "$sizes"' EXIT
awk -v total="$total" -v wasm="$wasm" -v js="$js" -v page="$page" -v data="$data" '
    function n(x,    s, r) {
        s = sprintf("%d", x)
        r = ""
        while (length(s) > 3) { r = "," substr(s, length(s) - 2) r; s = substr(s, 1, length(s) - 3) }
        return s r
    }
    BEGIN {
        printf "The served folder holds %s bytes (%.2f MiB, goal under 1 MiB): the module %s bytes\n", n(total), total / 1048576, n(wasm)
        printf "of WebAssembly and %s of JavaScript, the page %s (with its scripts, worklet, service worker,\nmanifest and icons), `data/` %s.\n", n(js), n(page), n(data)
    }' >"$sizes"
tools/doc/replace-between-markers.sh docs/web.md '<!-- web-sizes:begin -->' '<!-- web-sizes:end -->' "$sizes"
cat "$sizes"
