#!/usr/bin/env bash
# Hostile window sizes: thirty resizes in a burst, down to 1 x 1, to slivers
# one pixel wide or high, and up past the 1920 x 1080 screen, sent without
# waiting for the game in between, then one last ordinary size. The program
# must keep running, print no OpenGL error, and end up letterboxed right for
# the last size: the bars outside the 16:9 viewport all black, the title
# screen inside it (the first heart of the hearts row at its place, the
# picture not black). Escape then ends it with status 0.
# Usage: window-sizes.sh TETHRIX
source "$(dirname "$0")/lib.sh"
rb_init "$1"

burst=(
    "1 1" "2 2" "1 720" "1280 1" "3 1000" "1000 3" "16 9" "17 9" "1 1" "4000 4000"
    "7680 4320" "1921 1081" "32000 200" "200 8000" "640 360" "1 1" "641 360" "639 360"
    "5000 1" "1 5000" "333 777" "777 333" "2 1" "1 2" "1920 1080" "12 12" "8191 8191"
    "100 57" "99 56" "1 1"
)
final_w=1000
final_h=700 # narrower than 16:9: bars above and below

# window_is WIDTH HEIGHT: the window has that size now.
window_is()
{
    [ "$(window_size)" = "$1 $2" ]
}

# region_stat IMAGE WxH+X+Y STAT: the mean or max (0 to 1) of a region's
# pixels over all channels.
region_stat()
{
    convert "$1" -crop "$2" +repage -format "%[fx:$3]" info: 2>/dev/null
}

shot=$RB_DIR/final.png
# The last size is on screen, drawn: the picture's middle is not black.
final_drawn()
{
    window_is "$final_w" "$final_h" || return 1
    import -window "$WINDOW" "$shot" 2>/dev/null || return 1
    local vx vy vw vh
    read -r vx vy vw vh <<<"$(viewport "$final_w" "$final_h")"
    local top=$((final_h - vy - vh))
    awk -v m="$(region_stat "$shot" "${vw}x${vh}+$vx+$top" mean)" 'BEGIN { exit !(m > 0.02) }'
}

start_game
still_running 1
for size in "${burst[@]}"; do
    read -r w h <<<"$size"
    xdotool windowsize "$WINDOW" "$w" "$h" || fail "xdotool could not resize to ${w}x$h"
done
note "thirty resizes sent"
still_running 2
xdotool windowsize "$WINDOW" "$final_w" "$final_h"
wait_until "the picture at ${final_w}x$final_h" final_drawn

read -r vx vy vw vh <<<"$(viewport "$final_w" "$final_h")"
top=$((final_h - vy - vh)) # rows above the viewport, counted from the top
bottom=$vy
[ "$top" -gt 0 ] && [ "$bottom" -gt 0 ] || fail "the final size should have bars above and below"
max_top=$(region_stat "$shot" "${final_w}x$top+0+0" maxima)
max_bottom=$(region_stat "$shot" "${final_w}x$bottom+0+$((top + vh))" maxima)
[ "$max_top" = 0 ] && [ "$max_bottom" = 0 ] ||
    fail "the bars are not black (brightest channel: top $max_top, bottom $max_bottom)"
# The first heart of the hearts row, just inside the viewport's top left.
hx=$(awk -v x="$vx" -v w="$vw" 'BEGIN { print int(x + (-0.965 + 1) / 2 * w) }')
hy=$(awk -v t="$top" -v h="$vh" 'BEGIN { print int(t + (0.5625 - 0.5275) / 1.125 * h) }')
heart=$(convert "$shot" -crop "1x1+$hx+$hy" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}')
red=$((16#${heart:1:2})) green=$((16#${heart:3:2}))
[ "$red" -gt 150 ] && [ "$green" -lt 100 ] ||
    fail "no heart at ($hx, $hy) inside the viewport: $heart"
note "letterboxed at ${final_w}x$final_h: viewport $vx $vy $vw $vh, bars black, heart at its place"

no_gl_errors
quit_with_escape
