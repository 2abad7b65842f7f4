# shellcheck shell=bash
# The variables it sets are read by the scripts that source it.
# shellcheck disable=SC2034
# Helpers of the tests that listen to tethrix through a real sound server,
# sourced after lib.sh (they use its E2E_DIR, fail, note and wait_until).
# The server is a PulseAudio of the test's own, started in the scratch
# directory with a private runtime folder, socket, cookie and client
# configuration, so that it meets no other server and no client starts one;
# its one sink is a null sink at 48 kHz whose monitor parec records. Every
# process started here is ended by its PID (sound_cleanup), so nothing is
# left running.
#
#   sound_server_start   starts the server, waits until it answers, and
#                        exports what points clients at it (SDL's pulseaudio
#                        driver and wine's pulse driver read the same)
#   play_tape TAPE [VAR=VALUE...]  starts tethrix (TETHRIX, in the scratch
#                        directory, with that environment) playing TAPE and
#                        waits for its window; the tape starts at once, so
#                        nothing waits for a title frame: what is awaited is
#                        in the sound
#   capture_start FILE   records the sink into FILE, 16-bit stereo at 48 kHz
#   capture_stop         ends the recording, whole frames on disk
#   measure FILE         prints e2e_loudness's line for FILE (into $MEASURED)
#   measured NAME        one value of $MEASURED ("peak", "sounds" ...)
#   holds_sounds N FILE  true when FILE holds at least N sounds and the last
#                        has ended (sets $MEASURED): the state to wait for
#   sound_cleanup        ends the recording and the server (for the EXIT trap)
#
# LOUDNESS must name the e2e_loudness program before measure is used.

SOUND_SERVER_PID=
CAPTURE_PID=

sound_server_start()
{
    local dir=$E2E_DIR/pulse
    mkdir -p "$dir/run" "$dir/home" || fail "cannot make $dir"
    chmod 700 "$dir/run"
    echo "autospawn = no" >"$dir/client.conf"
    export PULSE_SERVER=unix:$dir/run/native
    export PULSE_COOKIE=$dir/cookie
    export PULSE_CLIENTCONFIG=$dir/client.conf
    # -n: none of the system's start-up modules, only the two given here.
    XDG_RUNTIME_DIR=$dir/run HOME=$dir/home pulseaudio -n --daemonize=no --exit-idle-time=-1 \
        --use-pid-file=no --log-target=stderr \
        --load="module-null-sink sink_name=null rate=48000 format=s16le channels=2" \
        --load="module-native-protocol-unix socket=$dir/run/native auth-anonymous=1" \
        >"$dir/server.log" 2>&1 &
    SOUND_SERVER_PID=$!
    wait_until "the sound server to answer" sound_server_answers
    note "sound server $SOUND_SERVER_PID at $PULSE_SERVER"
}

play_tape()
{
    local tape=$1
    shift
    (
        cd "$E2E_DIR" &&
            exec env "$@" "$TETHRIX" --play "$tape" >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr"
    ) &
    GAME_PID=$!
    wait_until "the Tethrix window" find_window
}

sound_server_answers()
{
    kill -0 "$SOUND_SERVER_PID" 2>/dev/null ||
        fail "the sound server ended: $(tail -n 5 "$E2E_DIR/pulse/server.log")"
    pactl list short sinks 2>/dev/null | grep -q '^[0-9]*[[:space:]]null[[:space:]]'
}

capture_start()
{
    CAPTURE_FILE=$1
    rm -f "$CAPTURE_FILE"
    # A short latency, so that what is played reaches the file at once.
    parec -d null.monitor --format=s16le --rate=48000 --channels=2 --latency-msec=20 \
        >"$CAPTURE_FILE" 2>"$E2E_DIR/pulse/parec.log" &
    CAPTURE_PID=$!
    # The monitor of an idle sink delivers silence: the recording runs once
    # the file grows.
    wait_until "the recording to start" capture_running
}

capture_running()
{
    kill -0 "$CAPTURE_PID" 2>/dev/null ||
        fail "parec ended: $(cat "$E2E_DIR/pulse/parec.log")"
    [ -s "$CAPTURE_FILE" ]
}

capture_stop()
{
    if [ -n "$CAPTURE_PID" ]; then
        kill -TERM "$CAPTURE_PID" 2>/dev/null
        wait "$CAPTURE_PID" 2>/dev/null
        CAPTURE_PID=
    fi
}

measure()
{
    MEASURED=$("$LOUDNESS" "$1") || fail "e2e_loudness could not read $1"
    echo "$MEASURED"
}

measured()
{
    awk -v name="$1" '{ for (i = 1; i < NF; i += 2) if ($i == name) print $(i + 1) }' <<<"$MEASURED"
}

holds_sounds()
{
    local ENDED_MS=300 # ms of quiet: more than the 200 ms gaps that one sound may hold
    [ -e "$2" ] || return 1 # no stream yet
    MEASURED=$("$LOUDNESS" "$2") || fail "e2e_loudness could not read $2"
    [ "$(measured sounds)" -ge "$1" ] && [ "$(measured silent_tail_ms)" -ge "$ENDED_MS" ]
}

# within_db A B LIMIT: true when A and B (dB) differ by at most LIMIT.
within_db()
{
    awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'
}

sound_cleanup()
{
    capture_stop
    if [ -n "$SOUND_SERVER_PID" ]; then
        kill -TERM "$SOUND_SERVER_PID" 2>/dev/null
        wait "$SOUND_SERVER_PID" 2>/dev/null
        SOUND_SERVER_PID=
    fi
}
