#!/usr/bin/env bash
# Start-up and the ways out, one case per run:
#   escape     - the type sizes on stdout, the 1280x720 "Tethrix" window, every
#                asset loaded, Escape ends with status 0
#   sigterm    - SIGTERM (what closing the window does) ends with status 0
#   no_audio   - without an audio device the game says so and still runs
#   no_audio_driver - the same when no audio driver at all can start
#   no_display - without a display: one clear line on stderr and status 1
#   bad_audio_drivers - 20 starts in a row under each of two sound drivers
#                that cannot start (one that does not exist, PipeWire where
#                none runs) all reach the title and play silently: a sound
#                driver never refuses the start nor blames the display (each
#                start on a display server of its own, which resets when its
#                last client leaves)
#   escape_mid_sound, sigterm_mid_sound - either way out while the jump sound
#                plays: the captured stream fades it out to silence instead
#                of stopping mid-wave
# Usage: startup.sh TETHRIX FIND_CLIP CASE
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
case_name=${3:?case}

expected_sizes=$'u8 :1\nu16 :2\nu32 :4\nu64 :8\ni8 :1\ni16 :2\ni32 :4\ni64 :8'

check_type_sizes()
{
    local got
    got=$(head -n 8 "$E2E_DIR/stdout")
    [ "$got" = "$expected_sizes" ] || fail "stdout does not begin with the eight type sizes: $got"
}

# The title screen is up: the planet's middle is drawn (not the black clear).
title_drawn()
{
    local shot
    shot=$(screenshot title)
    ! near "$(pixel "$shot" 560 300)" "0 0 0" 8
}

# Prints "SILENT_TAIL LAST_MS_PEAK" of the captured stream: how many silent
# frames end it, and the largest magnitude in the 1 ms of sound before them.
stream_end()
{
    od -An -v -td2 -w4 "$E2E_AUDIO" | awk '
        { v = $1 < 0 ? -$1 : $1; m[NR] = v; if (v != 0) last = NR }
        END {
            peak = 0
            for (i = last - 47; i <= last; i++) if (i > 0 && m[i] > peak) peak = m[i]
            print NR - last, peak
        }'
}

# le32 N: N as four little-endian bytes.
le32()
{
    printf "\\x%02x\\x%02x\\x%02x\\x%02x" $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) \
        $(($1 >> 24 & 255))
}

# Makes the scratch directory's jump sound 16 times as long, the jump's own
# samples over and over (about 2.9 s), so that the way out comes while it
# plays however slowly a busy machine passes the keys on.
lengthen_jump()
{
    local wav=$E2E_DIR/data/jump.wav repeats=16 i
    local data_size=$((($(stat -c %s "$wav") - 44) * repeats))
    {
        head -c 4 "$wav"                   # "RIFF"
        printf "$(le32 $((data_size + 36)))" # the size of what follows
        tail -c +9 "$wav" | head -c 32     # "WAVE", the format chunk, "data"
        printf "$(le32 "$data_size")"
        for ((i = 0; i < repeats; i++)); do tail -c +45 "$wav"; done
    } >"$wav.long" && mv "$wav.long" "$wav"
}

# The captured stream holds sound: a sample that is not zero (the title
# screen is silent).
stream_sounds()
{
    [ -s "$E2E_AUDIO" ] && [ -n "$(tr -d '\000' <"$E2E_AUDIO" | head -c 1)" ]
}

# One try at leaving while the (lengthened) jump sound plays: z is held
# until the jump's first samples reach the captured stream, and the way out
# follows at once, well inside the sound. Fails the test if the stream stops
# mid-wave; returns 1 if the way out missed the sound (a machine too slow
# even for the long sound), so that the caller tries again.
leave_mid_sound()
{
    local way=$1 end silent peak
    start_game
    wait_until "the title screen" title_drawn
    hold z "the jump to sound" stream_sounds
    if [ "$way" = escape ]; then
        quit_game
    else
        kill -TERM "$GAME_PID"
        wait_exit
    fi
    [ "$GAME_STATUS" -eq 0 ] || fail "$way ended with status $GAME_STATUS"
    end=$(stream_end)
    read -r silent peak <<<"$end"
    if captured_clip "$E2E_DIR/data/jump.wav" || [ "$peak" -eq 0 ]; then
        note "the way out came when no sound played (silent tail, peak: $end); again"
        return 1
    fi
    note "the stream ends with $silent silent frames after a last 1 ms peaking at $peak"
    # The faded buffer ramps down over 480 frames and is silent for the rest
    # of its 2048; a stream cut mid-wave ends on loud samples instead.
    [ "$silent" -ge 1568 ] || fail "the stream stops mid-wave: only $silent silent frames at its end"
    [ "$peak" -le 1000 ] || fail "the sound stops at $peak instead of fading out"
}

case $case_name in
escape_mid_sound | sigterm_mid_sound)
    lengthen_jump
    for attempt in 1 2 3; do
        leave_mid_sound "${case_name%_mid_sound}" && break
        [ "$attempt" -lt 3 ] || fail "three tries missed the sound"
    done
    ;;
escape)
    start_game
    [ "$(xdotool getwindowname "$WINDOW")" = "Tethrix" ] || fail "window name"
    [ "$(window_size)" = "1280 720" ] || fail "window is $(window_size), not 1280 720"
    wait_until "the title screen" title_drawn
    check_type_sizes
    if grep -q "^Failed" "$E2E_DIR/stderr"; then
        fail "a load or the audio device failed: $(grep '^Failed' "$E2E_DIR/stderr")"
    fi
    quit_game
    [ "$GAME_STATUS" -eq 0 ] || fail "Escape ended with status $GAME_STATUS"
    ;;
sigterm)
    start_game
    wait_until "the title screen" title_drawn
    kill -TERM "$GAME_PID"
    wait_exit
    [ "$GAME_STATUS" -eq 0 ] || fail "SIGTERM ended with status $GAME_STATUS"
    check_type_sizes
    ;;
no_audio | no_audio_driver)
    if [ "$case_name" = no_audio ]; then
        start_game SDL_AUDIODRIVER=alsa
    else
        start_game SDL_AUDIODRIVER=no_such_driver
    fi
    wait_until "the title screen" title_drawn
    grep -Eq '^Failed to open audio: .+' "$E2E_DIR/stderr" ||
        fail "no 'Failed to open audio: ...' line on stderr"
    # Still playing: z starts the game, which takes the planet away.
    play_started() { near "$(pixel "$(screenshot play)" 560 300)" "0 0 0" 8; }
    hold z "play to start" play_started
    quit_game
    [ "$GAME_STATUS" -eq 0 ] || fail "Escape ended with status $GAME_STATUS"
    ;;
bad_audio_drivers)
    STARTS=20 # per driver
    # No PipeWire server here: a private runtime folder without its socket.
    mkdir -m 700 "$E2E_DIR/runtime"
    # Each start on a display server of its own that resets whenever its
    # last client leaves (as xvfb-run's does): the game is its first client.
    # The servers take numbers from 600 up, each start a new one, where the
    # other tests' servers (the lowest free numbers) never are: a test that
    # has just ended may still have a client on its way to its old number,
    # whose coming and going would reset the server under the game.
    next_display=600
    fresh_display()
    {
        local tries
        for ((tries = 0; tries < 100; tries++)); do
            local number=$next_display
            next_display=$((next_display + 1))
            [ -e "/tmp/.X$number-lock" ] && continue
            rm -f "$E2E_DIR/display"
            Xvfb ":$number" -displayfd 3 -screen 0 1280x720x24 -nolisten tcp \
                3>"$E2E_DIR/display" >"$E2E_DIR/xvfb.log" 2>&1 &
            XVFB_PID=$!
            # Up when it names its display; gone when the number was taken.
            started() { [ -s "$E2E_DIR/display" ] || ! kill -0 "$XVFB_PID" 2>/dev/null; }
            wait_until "a display server" started
            if [ -s "$E2E_DIR/display" ]; then
                DISPLAY=":$(head -n1 "$E2E_DIR/display")"
                return 0
            fi
            wait "$XVFB_PID" 2>/dev/null
        done
        fail "no free display from :600 up"
    }
    end_display()
    {
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
        rm -f "$E2E_DIR/display"
    }
    trap 'end_display; e2e_cleanup' EXIT
    for driver in nosuchdriver pipewire; do
        for ((i = 1; i <= STARTS; i++)); do
            fresh_display
            (
                cd "$E2E_DIR" && exec env SDL_AUDIODRIVER=$driver XDG_RUNTIME_DIR="$E2E_DIR/runtime" \
                    "$TETHRIX" >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr"
            ) &
            GAME_PID=$!
            # No other client of the display until the game has its window
            # and has tried the sound (the line comes after the window): a
            # client that came and went would reset the server under the
            # game's own connection.
            audio_tried() { grep -Eq '^Failed to open audio: .+|^Could not' "$E2E_DIR/stderr"; }
            wait_until "$driver, start $i: the audio device's line" audio_tried
            grep -q '^Could not' "$E2E_DIR/stderr" && fail "$driver, start $i: the start was refused"
            wait_until "the Tethrix window" find_window
            # The game's first frame is the title's first stroke.
            wait_until "the game's first frame" first_frame_drawn
            kill -TERM "$GAME_PID"
            wait_exit
            [ "$GAME_STATUS" -eq 0 ] || fail "$driver, start $i: status $GAME_STATUS"
            end_display
        done
        note "$driver: $STARTS starts reached the title"
    done
    ;;
no_display)
    # A session's private runtime directory, as a login has: without one the
    # Wayland client library adds a complaint of its own on stderr.
    mkdir -m 700 "$E2E_DIR/runtime"
    (cd "$E2E_DIR" && exec env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$E2E_DIR/runtime" \
        SDL_AUDIODRIVER=dummy \
        timeout "$E2E_TIMEOUT" "$TETHRIX" >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr")
    status=$?
    [ "$status" -eq 1 ] || fail "without a display the status is $status, not 1"
    [ "$(wc -l <"$E2E_DIR/stderr")" -eq 1 ] || fail "stderr is not one line: $(cat "$E2E_DIR/stderr")"
    grep -Eq '^Could not initialise SDL: .+' "$E2E_DIR/stderr" ||
        fail "stderr does not say what failed: $(cat "$E2E_DIR/stderr")"
    check_type_sizes
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
note "$case_name: passed"
