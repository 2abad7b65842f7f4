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
# standard error; the WAV reader's line on standard output, without colour
# since it is not a terminal, and one line per sound on standard error), and the game plays on: it keeps running, z
# starts play, a jump asks for the empty jump sound and is refused with its
# line, no OpenGL error appears, and Escape ends it with status 0.
# Then once more with the data files whole but for data/planet.png, a picture
# whose header says 3 x 2 pixels and whose data inflates to 256 MiB of zeros:
# it is refused with the loader's two lines, the title shows the substitute,
# and the program's peak resident memory stays within 24 MiB of the first
# run's (96 MiB under AddressSanitizer, whose quarantine moves the peaks; the
# data is refused before the memory is taken).
# Usage: damaged-data.sh TETHRIX [address]
#   "address": the program is built with AddressSanitizer (the build says so).
source "$(dirname "$0")/lib.sh"
rb_init "$1"
sanitizer=${2:-}
data=$RB_DIR/data

# patch FILE OFFSET BYTES: overwrites bytes in place (BYTES as printf escapes).
patch()
{
    printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

head -c 1000 "$RB_REPO/data/planet.png" >"$data/planet.png"
patch "$data/tile_01.png" 16 '\x00\x00\xff\xff\x00\x00\xff\xff' # IHDR width, height
cp "$RB_REPO/tests/fuzz/corpus/png/regress-idat-claims-past-end.png" "$data/heart.png"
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
expected_stdout=(
    "^ERR: \\(loadwav\\.cpp:[0-9]+: errno: [^)]*\\) .+!\$"
    "^ERR: \\(loadwav\\.cpp:41: errno: [^)]*\\) Invalid chunk_size '4096' where '$((jump_size - 8))' was expected!\$"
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
# vm_peak_kb: the game's peak resident memory so far, in KiB.
vm_peak_kb()
{
    awk '$1 == "VmHWM:" { print $2 }' "/proc/$GAME_PID/status"
}
first_peak_kb=$(vm_peak_kb)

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

# be32 N: N as four big-endian bytes, as printf escapes.
be32()
{
    printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 >> 24 & 255)) $(($1 >> 16 & 255)) \
        $(($1 >> 8 & 255)) $(($1 & 255))
}
# png_chunk TYPE DATA_FILE: the chunk, its CRC-32 the one that gzip's trailer
# holds for the same bytes (little-endian there).
png_chunk()
{
    local body=$RB_DIR/chunk.body
    { printf '%s' "$1"; cat "$2"; } >"$body"
    printf "$(be32 "$(stat -c %s "$2")")"
    cat "$body"
    printf "$(be32 "$(gzip -1 -c <"$body" | tail -c 8 | head -c 4 | od -An -tu4 | tr -d ' ')")"
}
inflated=$((256 << 20)) # bytes of zeros behind the 3 x 2 header
printf "$(be32 3)$(be32 2)"'\x08\x02\x00\x00\x00' >"$RB_DIR/ihdr" # 8-bit RGB, not interlaced
{
    printf '\x78\xda' # zlib: deflate, 32 KiB window
    # gzip's deflate data, without its 10-byte header and 8-byte trailer.
    head -c "$inflated" /dev/zero | gzip -9 -n | tail -c +11 | head -c -8
    printf "$(be32 $(((inflated % 65521) << 16 | 1)))" # Adler-32 of zeros
} >"$RB_DIR/idat"
: >"$RB_DIR/iend"
rm -rf "$data" && cp -r "$RB_REPO/data" "$data"
{
    printf '\x89PNG\r\n\x1a\n'
    png_chunk IHDR "$RB_DIR/ihdr"
    png_chunk IDAT "$RB_DIR/idat"
    png_chunk IEND "$RB_DIR/iend"
} >"$data/planet.png"
note "data/planet.png: 3 x 2 pixels in $(stat -c %s "$data/planet.png") bytes that inflate to 256 MiB"

start_game
# The substitute's row 32 column 1 is (46, 103, 66); it lands near (152, 364).
substitute_drawn() { ! near "$(window_pixel 152 364)" "0 0 0" 8; }
wait_until "the substitute on the title screen" substitute_drawn
expected_stderr="Failed to load image: 'data/planet.png'
   reason: output buffer limit"
got=$(grep -v '^Failed to open audio' "$RB_DIR/stderr")
[ "$got" = "$expected_stderr" ] || fail "stderr is not the planet's two lines: $got"
peak_kb=$(vm_peak_kb)
note "peak resident memory: $((peak_kb / 1024)) MiB, $((first_peak_kb / 1024)) MiB in the first run"
# Under AddressSanitizer freed blocks wait in its quarantine, so the peaks of
# two runs part by tens of MiB with the timing alone; a decoder that took the
# 256 MiB would still pass it.
margin_mib=24 # MiB
[ "$sanitizer" = address ] && margin_mib=96
[ "$peak_kb" -lt $((first_peak_kb + margin_mib * 1024)) ] ||
    fail "loading the picture took the memory its data inflates to: peak $peak_kb KiB"
no_gl_errors
quit_with_escape
