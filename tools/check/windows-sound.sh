#!/usr/bin/env bash
# The Windows build's sound as a player hears it: tethrix.exe under wine with
# a real sound server behind it (a private PulseAudio with a null sink, whose
# monitor is recorded: tests/e2e/sound-lib.sh), playing tests/e2e/sounds.tape
# (a heart pickup and three jumps, four sounds with silence between) with
# SDL's default Windows audio driver (WASAPI, which wine's pulse driver
# offers in 32-bit float) and with winmm. The reference is the Linux build's
# tethrix playing the same tape through the same server. For each Windows
# driver: the device opens in the mixer's format (no line about the device),
# the four sounds are recorded, no sample is at full scale, and the loudest
# 100 ms are within 1 dB of the Linux recording.
# Usage: tests/support/with-xvfb.sh tools/check/windows-sound.sh TETHRIX_EXE X64_BUILD_DIR
#   X64_BUILD_DIR: the x86-64 build, for its tethrix and e2e_loudness.
# WINEPREFIX: the wine prefix (default: build/windows-wine of this tree).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
exe=$(realpath "${1:?usage: windows-sound.sh TETHRIX_EXE X64_BUILD_DIR}")
x64=$(realpath "${2:?usage: windows-sound.sh TETHRIX_EXE X64_BUILD_DIR}")
source "$root/tools/check/wine-lib.sh"
[ -f "$exe" ] || { echo "windows-sound: no program at $exe" >&2; exit 1; }
for program in tethrix tests/e2e/e2e_loudness; do
    [ -x "$x64/$program" ] || { echo "windows-sound: no $program in $x64" >&2; exit 1; }
done

wine_launcher "$exe"
wine_fresh_server

E2E_TIMEOUT=${E2E_TIMEOUT:-120}
source "$root/tests/e2e/lib.sh"
source "$root/tests/e2e/sound-lib.sh"
e2e_init "$x64/tethrix"
LOUDNESS=$x64/tests/e2e/e2e_loudness
trap 'sound_cleanup; e2e_cleanup; rm -rf "$launcher_dir"; wineserver -k 2>/dev/null' EXIT
TAPE_SOUNDS=4 # the pickup and three jumps
tape=$E2E_DIR/sounds.tape
cp "$root/tests/e2e/sounds.tape" "$tape"

# record NAME TAPE [VAR=VALUE...]: plays TAPE with $TETHRIX and that
# environment through the server into $E2E_DIR/NAME.raw, until its sounds are
# recorded, then Escape; sets MEASURED for the recording.
record()
{
    local name=$1 tape_path=$2
    shift 2
    local capture=$E2E_DIR/$name.raw
    capture_start "$capture"
    play_tape "$tape_path" "$@"
    wait_until "the tape's sounds in the recording ($name)" holds_sounds "$TAPE_SOUNDS" "$capture"
    # What reaches the server says which format the driver asked SDL for.
    # (The short listing's fifth column: format, channels and rate.)
    note "$name: the server plays $(pactl list short sink-inputs 2>/dev/null |
        awk -F'\t' 'NR == 1 { print $5 }')"
    quit_game
    [ "$GAME_STATUS" -eq 0 ] || fail "$name: Escape ended the game with status $GAME_STATUS"
    capture_stop
    cp "$E2E_DIR/stderr" "$E2E_DIR/$name.stderr"
    measure "$capture"
}

sound_server_start

note "the Linux build through the server"
record linux "$tape" SDL_AUDIODRIVER=pulseaudio
linux_dbfs=$(measured loudest_100ms_dbfs)
[ "$(measured full_scale)" -eq 0 ] || fail "the Linux build: $(measured full_scale) samples at full scale"
[ "$(measured sounds)" -eq "$TAPE_SOUNDS" ] ||
    fail "the Linux build: $(measured sounds) sounds recorded, not $TAPE_SOUNDS"

# Each Windows case: its name and the SDL_AUDIODRIVER it sets (none for
# SDL's default, WASAPI).
TETHRIX=$launcher
windows_tape=$(winepath -w "$tape" 2>/dev/null)
failures=()
for case_line in "default:" "winmm:winmm"; do
    name=${case_line%%:*} driver=${case_line#*:}
    note "tethrix.exe with the $name driver"
    if [ -n "$driver" ]; then
        record "$name" "$windows_tape" SDL_AUDIODRIVER="$driver"
    else
        record "$name" "$windows_tape" -u SDL_AUDIODRIVER
    fi
    dbfs=$(measured loudest_100ms_dbfs)
    if grep -q "Failed to open audio\|We didn't get" "$E2E_DIR/$name.stderr"; then
        failures+=("$name: $(grep "Failed to open audio\|We didn't get" "$E2E_DIR/$name.stderr" | head -n1)")
    fi
    [ "$(measured sounds)" -eq "$TAPE_SOUNDS" ] ||
        failures+=("$name: $(measured sounds) sounds recorded, not $TAPE_SOUNDS")
    [ "$(measured full_scale)" -eq 0 ] ||
        failures+=("$name: $(measured full_scale) samples at full scale")
    within_db "$dbfs" "$linux_dbfs" 1 ||
        failures+=("$name: the loudest 100 ms at $dbfs dBFS, the Linux build's at $linux_dbfs dBFS")
done
[ ${#failures[@]} -eq 0 ] || fail "$(printf '%s; ' "${failures[@]}")"
note "passed: every driver within 1 dB of the Linux build's $linux_dbfs dBFS, nothing at full scale"
