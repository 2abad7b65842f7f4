#!/usr/bin/env bash
# The picture in windows of other shapes, one case per run:
#   resize     - the window resized narrower and then wider than 16:9: the
#                16:9 picture is letterboxed into it, the bars black
#   fullscreen - F11 enters desktop fullscreen: the window takes the screen's
#                size (run on a 1600x1200 screen) and the picture is
#                letterboxed to it. A window manager does the switch, as on a
#                desktop (without one SDL only pretends), so this case runs
#                openbox first.
# Usage: window.sh TETHRIX FIND_CLIP CASE
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
case_name=${3:?case}

full="219 43 61" # a full heart's middle
white="255 255 255"

# The title screen fitted to a window of W x H: the first heart and a title
# stroke where the letterboxed viewport puts them.
picture_fitted()
{
    local w=$1 h=$2 shot px py
    [ "$(window_size)" = "$w $h" ] || return 1
    shot=$(screenshot "fitted_${w}x$h")
    [ "$(image_size "$shot")" = "$w $h" ] || return 1
    read -r px py <<<"$(to_pixel -0.965 0.5275 "$w" "$h")"
    near "$(pixel "$shot" "$px" "$py")" "$full" 16 || return 1
    read -r px py <<<"$(to_pixel -0.5 0.2 "$w" "$h")"
    near "$(pixel "$shot" "$px" "$py")" "$white" 4
}

# Pixels sampled across every bar (first, middle and last row or column of
# each, at several places along it) are black.
check_bars()
{
    local w=$1 h=$2 shot=$E2E_DIR/fitted_${1}x$2.png vx vy vw vh
    read -r vx vy vw vh <<<"$(viewport "$w" "$h")"
    # Bars as "first last" pixel ranges, rows counted from the top.
    local top="0 $((h - vy - vh - 1))" bottom="$((h - vy)) $((h - 1))"
    local left="0 $((vx - 1))" right="$((vx + vw)) $((w - 1))"
    local along_x="0 $((w / 3)) $((w / 2)) $((w - 1))"
    local along_y="0 $((h / 3)) $((h / 2)) $((h - 1))"
    local bar first last x y
    for bar in "$top" "$bottom"; do
        read -r first last <<<"$bar"
        [ "$first" -le "$last" ] || continue
        for x in $along_x; do
            for y in "$first" $(((first + last) / 2)) "$last"; do
                expect_pixel "$shot" "$x" "$y" "0 0 0" 0 "bar of the ${w}x$h window"
            done
        done
    done
    for bar in "$left" "$right"; do
        read -r first last <<<"$bar"
        [ "$first" -le "$last" ] || continue
        for y in $along_y; do
            for x in "$first" $(((first + last) / 2)) "$last"; do
                expect_pixel "$shot" "$x" "$y" "0 0 0" 0 "bar of the ${w}x$h window"
            done
        done
    done
    # Just inside the viewport's top edge the hearts row begins.
    read -r x y <<<"$(to_pixel -0.965 0.5275 "$w" "$h")"
    expect_pixel "$shot" "$x" "$y" "$full" 16 "first heart in the ${w}x$h window"
}

if [ "$case_name" = fullscreen ]; then
    command -v openbox >/dev/null || fail "openbox is not installed (tools/setup.sh test installs it)"
    openbox --sm-disable --startup "touch $E2E_DIR/wm-ready" >"$E2E_DIR/openbox.log" 2>&1 &
    wm_pid=$!
    trap 'kill "$wm_pid" 2>/dev/null; e2e_cleanup' EXIT
    wait_until "openbox to start" test -e "$E2E_DIR/wm-ready"
fi

start_game
wait_until "the title screen at 1280x720" picture_fitted 1280 720

case $case_name in
resize)
    # Narrower than 16:9 (bars above and below), then wider (bars left and
    # right), then a size whose width is odd.
    for size in "1000 700" "1400 600" "801 450"; do
        read -r w h <<<"$size"
        xdotool windowsize "$WINDOW" "$w" "$h"
        wait_until "the picture fitted to ${w}x$h" picture_fitted "$w" "$h"
        check_bars "$w" "$h"
        note "${w}x$h: viewport $(viewport "$w" "$h")"
    done
    ;;
fullscreen)
    read -r sw sh <<<"$(xdotool getdisplaygeometry)"
    hold F11 "the window to fill the ${sw}x$sh screen" picture_fitted "$sw" "$sh"
    check_bars "$sw" "$sh"
    note "fullscreen ${sw}x$sh: viewport $(viewport "$sw" "$sh")"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac

quit_game
[ "$GAME_STATUS" -eq 0 ] || fail "Escape ended with status $GAME_STATUS"
note "$case_name: passed"
