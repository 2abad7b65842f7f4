#!/usr/bin/env bash
# The browser build of Tethrix, with Debian's Emscripten.
# Usage: tools/web.sh build | serve [PORT] | bench | stamp DIR
#   build  compiles the game, the renderer, the mixer and the services under
#          the browser shell (src/shells/web/) in build/wasm, with the replay driver for
#          Node beside them, and writes build/web: the page, its script and
#          style, its sound worklet, manifest, icons and service worker, the
#          module (tethrix.js, tethrix.wasm) and data/, a folder that any
#          static file server can serve as it is
#   serve  builds, then serves build/web on 127.0.0.1, port PORT (default
#          8080; 0 takes a free one), prints the address and runs until
#          Ctrl+C
#   bench  times the game frame of the benchmarks in WebAssembly under Node
#          (tethrix-frame-time of build/wasm) beside the native one: the
#          x86-64 build's BM_GameFrame/0 and its tethrix-frame-time
#   stamp  writes into DIR/service-worker.js the names of DIR's other files
#          and a hash of them all, the version of the build that it keeps for
#          offline play (build does it; again after DIR's files changed)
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
    # The preset wasm of CMakePresets.json (Release, warnings as errors);
    # emcmake adds Emscripten's toolchain and Node as the emulator.
    emcmake cmake --preset wasm >"$wasm.configure.log" 2>&1 ||
        { cat "$wasm.configure.log" >&2; return 1; }
    echo "== building $wasm"
    cmake --build --preset wasm -j"$jobs"
}

# The served folder: the page with the game's icon, the module and data/,
# and files.txt, the size and name of every other file ("BYTES PATH" a
# line): the page fetches the files of data/ that it names into the module,
# and knows from the sizes the whole of what it fetches before the first
# byte comes.
assemble() {
    rm -rf "$site"
    mkdir -p "$site/data"
    local page=src/shells/web/page icons=tools/packaging/icons
    cp "$page/index.html" "$page/page.js" "$page/tapes.js" "$page/page.css" \
        "$page/sound-worklet.js" "$page/manifest.webmanifest" "$page/service-worker.js" "$site/"
    cp "$icons/tethrix-64.png" "$site/icon.png"
    cp "$icons/tethrix-192.png" "$site/icon-192.png"
    cp "$icons/tethrix-512.png" "$site/icon-512.png"
    cp "$wasm/src/shells/web/tethrix.js" "$wasm/src/shells/web/tethrix.wasm" "$site/"
    local file
    for file in data/*; do
        [ -f "$file" ] || continue
        cp "$file" "$site/data/"
    done
    (cd "$site" && find . -type f ! -path ./files.txt -printf '%s %P\n' | LC_ALL=C sort -k 2 >files.txt)
    stamp "$site"
    find "$site" -type f -printf '%s\n' | awk -v site="$site" \
        '{ bytes += $1; files += 1 } END { printf "== %s: %d bytes (%.2f MiB) in %d files\n", site, bytes, bytes / 1048576, files }'
}

# The service worker of the served folder DIR learns its build: FILES, the
# names of every other file (and "./", the page as a visit asks for it), and
# VERSION, a hash of their names and bytes, so that any change of a file
# makes another worker, which the browser installs in place of the old one.
stamp() {
    local dir=$1 worker=$1/service-worker.js
    [ -f "$worker" ] || { echo "no service worker in $dir" >&2; return 1; }
    local files
    files=$(cd "$dir" && find . -type f ! -path ./service-worker.js -printf '%P\n' | LC_ALL=C sort)
    # The names go into a script: only plain ones.
    if grep -qv '^[A-Za-z0-9._/-]*$' <<<"$files"; then
        echo "a file name in $dir is not plain enough for the service worker" >&2
        return 1
    fi
    local version list
    version=$(cd "$dir" && xargs sha256sum <<<"$files" | sha256sum | cut -c1-16)
    list=$(awk 'BEGIN { printf "\"./\"" } { printf ", \"%s\"", $0 }' <<<"$files")
    sed -i -e "s|^const VERSION = .*|const VERSION = \"$version\";|" \
        -e "s|^const FILES = .*|const FILES = [$list];|" "$worker"
    echo "== $worker: version $version"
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
bench)
    build
    TETHRIX_JOBS=$jobs tools/build.sh x86_64 tethrix-bench tethrix-frame-time >/dev/null
    # From the repository root, where data/ lies, like the benchmarks.
    native=$(tests/support/with-xvfb.sh build/x86_64/tests/bench/tethrix-bench \
        --benchmark_filter='^BM_GameFrame/0$' --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true 2>/dev/null | awk '$1 ~ /_median$/ { print $2 }')
    native_timer=$(build/x86_64/tests/bench/frame_time/tethrix-frame-time | sed 's/^game frame: //')
    wasm_timer=$("$wasm/tests/bench/frame_time/tethrix-frame-time" | sed 's/^game frame: //')
    echo "BM_GameFrame/0, x86-64 (median of 5): $native us"
    echo "tethrix-frame-time, x86-64:           $native_timer"
    echo "tethrix-frame-time, WebAssembly/Node: $wasm_timer"
    awk -v n="${native_timer%% *}" -v w="${wasm_timer%% *}" \
        'BEGIN { printf "WebAssembly / native: %.2f\n", w / n }'
    ;;
stamp)
    [ $# -eq 2 ] || { echo "usage: tools/web.sh stamp DIR" >&2; exit 2; }
    stamp "$2"
    ;;
*)
    echo "usage: tools/web.sh build | serve [PORT] | bench | stamp DIR" >&2
    exit 2
    ;;
esac
