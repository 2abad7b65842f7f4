# shellcheck shell=bash
# The variables it sets are read by the scripts that source it.
# shellcheck disable=SC2034
# Helpers of the robustness tests that run the real program, sourced by each
# script. They are the end-to-end tests' helpers (tests/e2e/lib.sh: a scratch
# directory with a copy of data/, the program started there on the display
# that tests/support/with-xvfb.sh gave, keys and resizes through xdotool,
# screenshots through import, and waits that poll with a generous limit),
# with SDL's dummy audio driver unless the test says otherwise, and the
# checks below.
# A script starts with:  source "$(dirname "$0")/lib.sh"; rb_init TETHRIX
# Set RB_KEEP=1 to keep the scratch directory afterwards.

RB_TIMEOUT=${RB_TIMEOUT:-60} # seconds, the limit of every wait
E2E_TIMEOUT=$RB_TIMEOUT
E2E_SCRATCH=tethrix-robustness
E2E_PRESS_SECONDS=0.2 # s, held long enough to span frames
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
E2E_KEEP=${RB_KEEP:-}
RB_REPO=$E2E_REPO

# rb_init TETHRIX: the scratch directory ($RB_DIR) and the program to start.
rb_init()
{
    e2e_init "$1"
    RB_DIR=$E2E_DIR
}

# start_game [VAR=VALUE...]: starts tethrix in the scratch directory and waits
# for its window ($WINDOW).
start_game()
{
    launch_game SDL_AUDIODRIVER=dummy "$@"
}

# still_running SECONDS: the program is alive now and SECONDS later.
still_running()
{
    game_running || fail "tethrix is no longer running"
    sleep "$1"
    game_running || fail "tethrix ended within $1 s"
}

# quit_with_escape: Escape, held until the program ends, must end it with
# status 0.
quit_with_escape()
{
    quit_game
    [ "$GAME_STATUS" -eq 0 ] || fail "Escape ended tethrix with status $GAME_STATUS"
}

# no_gl_errors: no renderer error line ("<site>: GL_..." or an unknown code)
# and no shader build failure on standard output.
no_gl_errors()
{
    local bad
    bad=$(grep -aE '^[0-9]+: (GL_|<Unknown error>)|compile_status|link_status' "$RB_DIR/stdout")
    [ -z "$bad" ] || fail "OpenGL errors on stdout: $(head -n 5 <<<"$bad")"
}
