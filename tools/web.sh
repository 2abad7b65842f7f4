#!/usr/bin/env bash
# The browser build of Tethrix, with Debian's Emscripten.
# Usage: tools/web.sh build | serve [PORT]
#   build  compiles the game, the renderer, the mixer and the services under
#          the browser shell (web/) in build/wasm, with the replay driver for
#          Node beside them, and writes build/web: the page, its script and
#          style, the module (tethrix.js, tethrix.wasm) and data/, a folder
#          that any static file server can serve as it is
#   serve  builds, then serves build/web on 127.0.0.1, port PORT (default
#          8080; 0 takes a free one), prints the address and runs until
#          Ctrl+C
# TETHRIX_JOBS sets the build's parallelism (default: the number of cores).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=${TETHRIX_JOBS:-$(nproc)}
wasm=build/wasm
site=build/web

# Debian's emcc runs Node with the acorn module from Debian's own folder,
# where the installed node does not look unless told.
export NODE_PATH=/usr/share/nodejs

build() {
    mkdir -p build
    echo "== configuring $wasm"
    emcmake cmake -S "$root" -B "$wasm" -DCMAKE_BUILD_TYPE=Release -DTETHRIX_WERROR=ON \
        >"$wasm.configure.log" 2>&1 || { cat "$wasm.configure.log" >&2; return 1; }
    echo "== building $wasm"
    cmake --build "$wasm" -j"$jobs"
}

# The served folder: the page, the module and data/ with data/list.txt,
# the names of the files that the page fetches into the module.
assemble() {
    rm -rf "$site"
    mkdir -p "$site/data"
    cp web/page/index.html web/page/page.js web/page/page.css "$site/"
    cp "$wasm/web/tethrix.js" "$wasm/web/tethrix.wasm" "$site/"
    local file
    for file in data/*; do
        [ -f "$file" ] || continue
        cp "$file" "$site/data/"
        basename "$file" >>"$site/data/list.txt"
    done
    echo "== $site: $(du -sb "$site" | cut -f1) bytes in $(find "$site" -type f | wc -l) files"
}

case "${1:-}" in
build)
    build
    assemble
    ;;
serve)
    port=${2:-8080}
    build
    assemble
    echo "== serving $site (Ctrl+C stops)"
    # The server prints the address it took (also for port 0).
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
    ;;
*)
    echo "usage: tools/web.sh build | serve [PORT]" >&2
    exit 2
    ;;
esac
