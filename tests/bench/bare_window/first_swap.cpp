// tethrix-first-swap.so: preloaded into a program (LD_PRELOAD) by
// tests/bench/startup-cost.sh, it notes when that program first swaps its window's
// buffers, i.e. when its first frame is on screen. On the first call of
// SDL_GL_SwapWindow, or of SDL_RenderPresent for a program that draws through
// SDL_Renderer (whose own swap inside SDL cannot be caught), it writes the wall-clock time in
// nanoseconds (the clock of `date +%s%N`) as one line to the file named by TETHRIX_FIRST_SWAP_FILE,
// then every call goes on to SDL's own function. Main thread (the caller's).
#include <SDL_render.h>
#include <SDL_video.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

typedef void swap_window_fn(SDL_Window* window);
typedef void render_present_fn(SDL_Renderer* renderer);

static swap_window_fn* sdl_swap_window;       // SDL's function, found on the first call
static render_present_fn* sdl_render_present; // likewise
static bool swapped_once;

static void note_first_swap()
{
    if (swapped_once) {
        return;
    }
    swapped_once = true;
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    const char* path = getenv("TETHRIX_FIRST_SWAP_FILE");
    FILE* file = path != nullptr ? fopen(path, "w") : nullptr;
    if (file != nullptr) {
        fprintf(file, "%lld%09ld\n", (long long)now.tv_sec, (long)now.tv_nsec);
        fclose(file);
    }
}

extern "C" void SDL_GL_SwapWindow(SDL_Window* window)
{
    if (sdl_swap_window == nullptr) {
        sdl_swap_window = (swap_window_fn*)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    }
    if (sdl_swap_window != nullptr) {
        sdl_swap_window(window);
    }
    note_first_swap();
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer)
{
    if (sdl_render_present == nullptr) {
        sdl_render_present = (render_present_fn*)dlsym(RTLD_NEXT, "SDL_RenderPresent");
    }
    if (sdl_render_present != nullptr) {
        sdl_render_present(renderer);
    }
    note_first_swap();
}
