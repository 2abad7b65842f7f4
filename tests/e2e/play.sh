#!/usr/bin/env bash
# Play as a player meets it: z on the title screen starts the game and jumps,
# and the jump's samples from data/jump.wav come out of the audio device,
# the same on both channels; running right along the floor takes the heart
# lying there, which fills the fourth heart of the row and plays
# data/pickup_heart.wav.
# Usage: play.sh TETHRIX FIND_CLIP
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"

start_game
title_drawn() { ! near "$(pixel "$(screenshot title)" 560 300)" "0 0 0" 8; }
wait_until "the title screen" title_drawn
captured_clip "$E2E_DIR/data/jump.wav" && fail "the jump sound played before any key"

# Held until the jump is heard: the title frame that sees z held starts play,
# and the first step of the next frame must still see z pressed to jump.
hold z "the jump sound in the captured audio" captured_clip "$E2E_DIR/data/jump.wav"
jump_frame=$CLIP_FRAME
note "jump heard from frame $jump_frame"
planet_gone() { near "$(pixel "$(screenshot play)" 560 300)" "0 0 0" 8; }
wait_until "the title screen to go" planet_gone

# The fourth heart of the row (pixels 134 to 179) turns from empty to full.
full="219 43 61"
fourth_heart_full() { near "$(pixel "$(screenshot play)" 156 22)" "$full" 12; }
fourth_heart_full && fail "the fourth heart is full before the pickup"
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool keydown Right
wait_until "the fourth heart to fill" fourth_heart_full
xdotool keyup Right
wait_until "the pickup sound in the captured audio" \
    captured_clip "$E2E_DIR/data/pickup_heart.wav" "$jump_frame"
note "pickup heard from frame $CLIP_FRAME"
[ "$CLIP_FRAME" -gt "$jump_frame" ] || fail "the pickup sound came before the jump"
expect_pixel "$E2E_DIR/play.png" 201 22 "12 12 19" 6 "the fifth heart (still empty)"

quit_game
[ "$GAME_STATUS" -eq 0 ] || fail "Escape ended with status $GAME_STATUS"
note "play: passed"
