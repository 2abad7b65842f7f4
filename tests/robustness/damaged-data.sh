#!/usr/bin/env bash
# The real program with every data file damaged at once, each in its own way:
#   data/planet.png          truncated in the middle of its picture data
#   data/tile_01.png         a header that claims 65535 x 65535 pixels
#   data/heart.png           a chunk that claims 1.1 GB in a file of 106 bytes
#   data/heart_container.png an empty file
#   data/walker.png          a directory
#   data/pickup_heart.wav    a directory
#   data/jump.wav            a header whose RIFF size lies
# Each is reported with the loaders' exact lines (two per picture on
# standard error; the WAV reader's line on standard output and one line per
# sound on standard error), and the game plays on: it keeps running, z
# starts play, a jump asks for the empty jump sound and is refused with its
# line, no OpenGL error appears, and Escape ends it with status 0.
# Usage: damaged-data.sh TETHRIX
source "$(dirname "$0")/lib.sh"
rb_init "$1"
data=$RB_DIR/data

# patch FILE OFFSET BYTES: overwrites bytes in place (BYTES as printf escapes).
patch()
{
    printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

head -c 1000 "$RB_REPO/data/planet.png" >"$data/planet.png"
patch "$data/tile_01.png" 16 '\x00\x00\xff\xff\x00\x00\xff\xff' # IHDR width, height
cp "$RB_REPO/fuzz/corpus/png/regress-idat-claims-past-end.png" "$data/heart.png"
: >"$data/heart_container.png"
rm "$data/walker.png" && mkdir "$data/walker.png"
rm "$data/pickup_heart.wav" && mkdir "$data/pickup_heart.wav"
patch "$data/jump.wav" 4 '\x00\x10\x00\x00' # chunk_size 4096
jump_size=$(stat -c %s "$data/jump.wav")

expected_stderr="Failed to load image: 'data/planet.png'
   reason: outofdata
Failed to load image: 'data/tile_01.png'
   reason: too large
Failed to load image: 'data/heart.png'
   reason: outofdata
Failed to load image: 'data/heart_container.png'
   reason: unknown image type
Failed to load image: 'data/walker.png'
   reason: unknown image type
Failed to load audio: 'data/pickup_heart.wav'
Failed to load audio: 'data/jump.wav'"

# The reader's lines, with the pending errno's text left open: one for the
# directory (refused before anything is read; which check and words it uses
# is the reader's own business) and the exact one for the lying size.
red_err=$'\033\\[0;31mERR:\033\\[0m'
expected_stdout=(
    "^$red_err \\(loadwav\\.cpp:[0-9]+: errno: [^)]*\\) .+!\$"
    "^$red_err \\(loadwav\\.cpp:41: errno: [^)]*\\) Invalid chunk_size '4096' where '$((jump_size - 8))' was expected!\$"
)

load_lines_seen()
{
    [ "$(grep -c '' "$RB_DIR/stderr")" -ge 12 ]
}

start_game
wait_until "the load failures on stderr" load_lines_seen
got=$(grep -v '^Failed to open audio' "$RB_DIR/stderr")
[ "$got" = "$expected_stderr" ] ||
    fail "stderr differs from the expected failure lines:$(diff <(echo "$expected_stderr") <(echo "$got"))"
for pattern in "${expected_stdout[@]}"; do
    grep -aqE "$pattern" "$RB_DIR/stdout" || fail "no line on stdout matching: $pattern"
done
errs=$(grep -ac 'ERR:' "$RB_DIR/stdout")
[ "$errs" -eq 2 ] || fail "$errs WAV reader lines on stdout, expected one per sound"
note "all seven damaged files reported"

still_running 3
# z held: the title frame that sees it starts play, the first step jumps.
jump_refused()
{
    grep -aqx 'Not playing audio chunk: no samples' "$RB_DIR/stdout"
}
hold z "a jump to ask for the empty jump sound" jump_refused
note "playing on substitutes; the empty jump sound is refused"
still_running 2
no_gl_errors
quit_with_escape
note "Escape ended it with status 0"
