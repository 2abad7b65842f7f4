#!/usr/bin/env bash
# A picture missing from data/: the game says which and why on stderr, and
# draws the generated 64x64 substitute in its place. With data/planet.png
# gone, the title screen's planet quad shows the substitute's XOR pattern,
# scaled to the quad with linear filtering, top row at the top.
# Usage: missing-picture.sh TETHRIX FIND_CLIP
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"

rm "$E2E_DIR/data/planet.png"
start_game
# The substitute's row 32 column 1 is (46, 103, 66); it lands near (152, 364).
pattern_drawn() { ! near "$(pixel "$(screenshot title)" 152 364)" "0 0 0" 8; }
wait_until "the title screen" pattern_drawn
shot=$E2E_DIR/title.png

expected_lines=$'Failed to load image: \'data/planet.png\'\n   reason: can\'t fopen'
grep -A1 -F "Failed to load image: 'data/planet.png'" "$E2E_DIR/stderr" >"$E2E_DIR/planet_lines"
[ "$(cat "$E2E_DIR/planet_lines")" = "$expected_lines" ] ||
    fail "stderr does not report the missing planet as expected: $(cat "$E2E_DIR/planet_lines")"
[ "$(grep -c '^Failed' "$E2E_DIR/stderr")" -eq 1 ] || fail "other loads failed too"

# The substitute, computed from its definition: for row r and column c,
# u = c/64, v = r/64, k = 4 (r XOR c), and each channel the truncation of
# sqrt(...) x k / 1.4142135 (red from the top-left corner's distance, green
# from the top-right's, blue weighted by the row alone).
awk 'function xor(a, b,   r, bit) {
        r = 0; bit = 1
        while (a > 0 || b > 0) {
            if ((a % 2) != (b % 2)) r += bit
            a = int(a / 2); b = int(b / 2); bit *= 2
        }
        return r
    }
    BEGIN {
        print "P3\n64 64\n255"
        for (r = 0; r < 64; r++) {
            for (c = 0; c < 64; c++) {
                u = c * 0.015625; v = r * 0.015625; k = 4 * xor(r, c)
                red = int(sqrt(u * u + v * v) * k / 1.4142135)
                green = int(sqrt((1 - u) * (1 - u) + v * v) * k / 1.4142135)
                blue = int(sqrt((1 - v) * (1 - v) + v * v) * k / 1.4142135)
                print red, green, blue
            }
        }
    }' >"$E2E_DIR/substitute.ppm"
# Spot values of the substitute itself, so that a slip in the formula above
# cannot make the comparison meaningless.
sub_pixel() { pixel "$E2E_DIR/substitute.ppm" "$1" "$2"; }
[ "$(sub_pixel 63 0)" = "175 2 178" ] || fail "substitute row 0 column 63 is $(sub_pixel 63 0)"
[ "$(sub_pixel 20 10)" = "29 59 72" ] || fail "substitute row 10 column 20 is $(sub_pixel 20 10)"

# The quad covers pixels 128..1151 x 104..615: 16 x 8 pixels per texel.
# Compare the bands above and below the title text with the substitute
# scaled the same way.
convert "$E2E_DIR/substitute.ppm" -filter Triangle -resize '1024x512!' "$E2E_DIR/quad_expected.png"
for band in "1016x72+132+108" "1016x164+132+448"; do
    read -r size x y <<<"$(echo "$band" | sed 's/+/ /g')"
    convert "$shot" -crop "$band" +repage "$E2E_DIR/band_seen.png"
    convert "$E2E_DIR/quad_expected.png" -crop "$size+$((x - 128))+$((y - 104))" +repage \
        "$E2E_DIR/band_expected.png"
    differing=$(compare -metric AE -fuzz 3% "$E2E_DIR/band_seen.png" \
        "$E2E_DIR/band_expected.png" null: 2>&1)
    [ "${differing%% *}" -le 20 ] 2>/dev/null ||
        fail "the substitute differs in $differing pixels of the band $band"
done
# The quad's corners: row 0 column 0 is black, row 0 column 63 red-violet,
# row 63 column 0 green-white; each texel's middle, away from its neighbours.
expect_pixel "$shot" 135 107 "0 0 0" 12 "the substitute's top-left texel"
expect_pixel "$shot" 1144 107 "175 2 178" 12 "the substitute's top-right texel"
expect_pixel "$shot" 135 611 "175 250 175" 12 "the substitute's bottom-left texel"

quit_game
[ "$GAME_STATUS" -eq 0 ] || fail "Escape ended with status $GAME_STATUS"
note "missing picture: passed"
