// Process entry of tethrix: start-up, then the frame loop until the game asks
// to stop (status 0) or the window is closed (status 0, at once). A start-up
// failure of SDL, the window, the context or a block ends with status 1.
// A sound still playing at the end is faded out first (in under 50 ms).
// Takes no arguments and reads no configuration. The shell's state lives for
// the whole run, past main's return too: the render block, the game memory
// and through it the loaded pictures and sounds stay reachable to the end of
// the process, which releases them (the audio thread may still be reading the
// sounds then).
#include "desktop/shell_loop.h"
#include "desktop/shell_startup.h"

#include <cstdlib>

int main(int, char**)
{
    static shell_t shell; // zero-filled, like every static
    const shell_seams_t seams = shell_real_seams();
    if (!shell_startup(&shell, &seams)) {
        return 1;
    }
    for (;;) {
        switch (shell_run_pass(&shell, &seams)) {
        case SHELL_QUIT:
            // Closing the window: nothing else is released or drawn.
            shell_fade_out_audio();
            exit(0);
        case SHELL_STOP:
            shell_fade_out_audio();
            return 0;
        case SHELL_CONTINUE:
            break;
        }
    }
}
