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

case "${1:-}" in
build)
    build
    ;;
*)
    echo "usage: tools/web.sh build | serve [PORT]" >&2
    exit 2
    ;;
esac
