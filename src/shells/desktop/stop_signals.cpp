// The watchdog behind SIGTERM and SIGINT (see stop_signals.h).
#include "shells/desktop/stop_signals.h"

#include "shells/desktop/tape_deck.h"

#ifdef _WIN32

bool stop_signals_start()
{
    return true;
}

#else

#include <SDL2/SDL.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

namespace
{

sem_t stop_asked; // posted by the handler, once per signal

void on_stop_signal(int)
{
    const int saved = errno; // the interrupted code may be about to read it
    sem_post(&stop_asked);
    errno = saved;
}

void sleep_seconds(f64 seconds)
{
    const f64 whole = floor(seconds);
    struct timespec left = {time_t(whole), long((seconds - whole) * 1e9)};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void* watch_for_stop(void*)
{
    while (sem_wait(&stop_asked) != 0) {
        // Interrupted by the signal itself: wait again, the post follows.
    }
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    sleep_seconds(STOP_GRACE_SECONDS);
    // Still running: the game is in a long call (or start-up is stuck).
    tape_end_for_stop(STOP_LINE_WAIT_SECONDS);
    _exit(0);
}

} // namespace

bool stop_signals_start()
{
    if (sem_init(&stop_asked, 0, 0) != 0) {
        fprintf(stderr, "tethrix: cannot set up the stop signals: %s\n", strerror(errno));
        return false;
    }
    // Both signals stay blocked in the watchdog, so the handler runs on
    // another thread and never interrupts the waits above needlessly.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &stops, &previous);
    pthread_t watchdog;
    const int started = pthread_create(&watchdog, nullptr, watch_for_stop, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (started != 0) {
        fprintf(stderr, "tethrix: cannot start the stop watchdog: %s\n", strerror(started));
        return false;
    }
    pthread_detach(watchdog);
    // In place of the handlers that SDL_Init set up.
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return true;
}

#endif
