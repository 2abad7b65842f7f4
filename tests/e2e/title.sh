#!/usr/bin/env bash
# The title screen as it first appears in a 1280x720 window: the planet
# picture on its quad, the title's strokes white along their centre lines
# with the picture between them, and the hearts row of three full and seven
# empty hearts from the top-left corner.
# Usage: title.sh TETHRIX FIND_CLIP
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"

start_game
title_drawn() { ! near "$(pixel "$(screenshot title)" 560 300)" "0 0 0" 8; }
wait_until "the title screen" title_drawn
shot=$E2E_DIR/title.png

# --- The planet: at 1280x720 its quad (-0.8, -0.4)..(0.8, 0.4) covers pixels
# 128..1151 x 104..615, twice the picture's 512x256. Compare a patch of the
# opaque globe, below the text, with the picture scaled the same way.
qx=128 # (-0.8 + 1) / 2 x 1280
qy=104 # (0.5625 - 0.4) / 1.125 x 720
patch="280x55+500+445"
convert "$shot" -crop "$patch" +repage "$E2E_DIR/globe_seen.png"
convert "$E2E_DIR/data/planet.png" -filter Triangle -resize '1024x512!' \
    -crop "280x55+$((500 - qx))+$((445 - qy))" +repage -background black -alpha remove \
    "$E2E_DIR/globe_expected.png"
differing=$(compare -metric AE -fuzz 3% "$E2E_DIR/globe_seen.png" "$E2E_DIR/globe_expected.png" \
    null: 2>&1)
[ "${differing%% *}" -le 20 ] 2>/dev/null ||
    fail "the planet's globe differs from data/planet.png in $differing of 15400 pixels"
# Outside the quad, below it, the world is black there.
expect_pixel "$shot" 640 620 "0 0 0" 2 "below the planet"

# --- The title "Tethrix": seven glyphs from x = -0.5, 0.15 apart, 0.1 wide
# and 0.25 high on the base line y = 0, drawn with ropes 0.02 thick.
white="255 255 255"
strokes=(
    "-0.5 0.2 t: left side"
    "-0.3 0.0 e: bottom bar"
    "-0.05 0.06 h: lower left side"
    "0.025 0.125 h: middle bar"
    "0.35 0.2 i: upper right side"
    "0.45 0.125 x: crossing of the diagonals"
)
for s in "${strokes[@]}"; do
    read -r sx sy what <<<"$s"
    read -r px py <<<"$(to_pixel "$sx" "$sy" 1280 720)"
    expect_pixel "$shot" "$px" "$py" "$white" 2 "title stroke ($what)"
done
# Between the two sides of the h, above its middle bar: the planet, not ink.
read -r px py <<<"$(to_pixel 0.0 0.2 1280 720)"
near "$(pixel "$shot" "$px" "$py")" "$white" 60 && fail "the inside of the h is white"

# --- The hearts row: ten hearts 0.07 wide from the top-left corner, the
# first three full. At 1280 pixels a heart is 44.8 pixels square.
full="219 43 61"       # data/heart.png at its middle, opaque
empty="12 12 19"       # data/heart_container.png at its middle: (20, 20, 31) at alpha 0.6, over black
for i in $(seq 0 9); do
    px=$(awk -v i="$i" 'BEGIN { print int(44.8 * i + 22.4) }')
    if [ "$i" -lt 3 ]; then
        expect_pixel "$shot" "$px" 22 "$full" 12 "heart $i (full)"
    else
        expect_pixel "$shot" "$px" 22 "$empty" 6 "heart $i (empty)"
    fi
done
expect_pixel "$shot" 470 22 "0 0 0" 2 "after the tenth heart"

quit_game
[ "$GAME_STATUS" -eq 0 ] || fail "Escape ended with status $GAME_STATUS"
note "title: passed"
