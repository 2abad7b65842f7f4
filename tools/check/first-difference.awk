# Finds the first line in which two tethrix-replay outputs differ and prints
# it with the frame it belongs to: a "frame N" line is frame N, any other line
# ("play ...", a hook-hit line, "quit") is printed while the frame after the
# last "frame" line runs. Exits 0 when the outputs are the same, 1 otherwise.
# Used by tools/check/compare-builds.sh and tools/check/goldens.sh:
#   awk -v tape=NAME -v a_file=A -v b_file=B -v a_name=LABEL -v b_name=LABEL \
#       -f first-difference.awk
function frame_of(line, previous,   f) {
    if (split(line, f, " ") >= 2 && f[1] == "frame") {
        return f[2]
    }
    return previous + 1
}
BEGIN {
    width = 1 + (length(a_name) > length(b_name) ? length(a_name) : length(b_name))
    done_frame = 0
    line_number = 0
    for (;;) {
        a_ok = (getline a < a_file) > 0
        b_ok = (getline b < b_file) > 0
        if (!a_ok && !b_ok) {
            exit 0
        }
        line_number += 1
        if (!a_ok) {
            a = "(no more output)"
        }
        if (!b_ok) {
            b = "(no more output)"
        }
        if (!a_ok || !b_ok || a != b) {
            frame = frame_of(a_ok ? a : b, done_frame)
            printf "%s: frame %d differs (output line %d)\n", tape, frame, line_number
            printf "  %-" width "s %s\n", a_name ":", a
            printf "  %-" width "s %s\n", b_name ":", b
            exit 1
        }
        if (split(a, f, " ") >= 2 && f[1] == "frame") {
            done_frame = f[2]
        }
    }
}
