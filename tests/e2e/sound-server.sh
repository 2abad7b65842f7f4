#!/usr/bin/env bash
# The game's sound through a real sound server, as a Linux desktop plays it:
# tests/e2e/sounds.tape (a heart pickup and three jumps, four sounds with
# silence between) played once with SDL's disk driver, which writes the very
# stream the mixer fills, and once through SDL's pulseaudio driver to a
# private PulseAudio (sound-lib.sh), whose sink is recorded. Through the
# server the clips' own samples arrive unchanged (both WAV files are found in
# the recording, the jump after the pickup), the four sounds are there, no
# sample is at full scale, and the loudest 100 ms are within 1 dB of the
# driver's stream.
# Usage: sound-server.sh TETHRIX FIND_CLIP LOUDNESS
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/sound-lib.sh"
e2e_init "$1" "$2"
LOUDNESS=$(realpath "${3:?the e2e_loudness program}")
trap 'sound_cleanup; e2e_cleanup' EXIT

TAPE_SOUNDS=4 # the pickup and three jumps
tape=$E2E_REPO/tests/e2e/sounds.tape

note "the tape through SDL's disk driver"
play_tape "$tape" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_AUDIO"
wait_until "the tape's sounds in the driver's stream" holds_sounds "$TAPE_SOUNDS" "$E2E_AUDIO"
quit_game
[ "$GAME_STATUS" -eq 0 ] || fail "Escape ended the game with status $GAME_STATUS"
measure "$E2E_AUDIO"
stream_dbfs=$(measured loudest_100ms_dbfs)

note "the tape through the sound server"
sound_server_start
capture=$E2E_DIR/server.raw
capture_start "$capture"
play_tape "$tape" SDL_AUDIODRIVER=pulseaudio
heard_in_capture()
{
    local out
    out=$("$FIND_CLIP" "$1" "$capture" "${2:-0}") || return 1
    CLIP_FRAME=$out
}
wait_until "the pickup's samples in the recording" heard_in_capture "$E2E_DIR/data/pickup_heart.wav"
wait_until "a jump's samples after the pickup in the recording" \
    heard_in_capture "$E2E_DIR/data/jump.wav" "$CLIP_FRAME"
wait_until "the tape's sounds in the recording" holds_sounds "$TAPE_SOUNDS" "$capture"
quit_game
[ "$GAME_STATUS" -eq 0 ] || fail "Escape ended the game with status $GAME_STATUS"
capture_stop
grep -q "Failed to open audio\|We didn't get" "$E2E_DIR/stderr" &&
    fail "the device: $(grep "Failed to open audio\|We didn't get" "$E2E_DIR/stderr")"
measure "$capture"
[ "$(measured sounds)" -eq "$TAPE_SOUNDS" ] ||
    fail "$(measured sounds) sounds in the recording, not $TAPE_SOUNDS"
[ "$(measured full_scale)" -eq 0 ] || fail "$(measured full_scale) samples at full scale"
server_dbfs=$(measured loudest_100ms_dbfs)
within_db "$server_dbfs" "$stream_dbfs" 1 ||
    fail "the loudest 100 ms are $server_dbfs dBFS through the server, $stream_dbfs dBFS in the driver's stream"
note "passed: the loudest 100 ms at $server_dbfs dBFS through the server, $stream_dbfs dBFS in the stream"
