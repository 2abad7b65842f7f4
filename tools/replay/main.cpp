// tethrix-replay: runs the game headless from a script of frames and prints
// one line per frame, for tests, bug reports and determinism checks across
// builds. Usage: tethrix-replay SCRIPT, in a directory that holds data/.
//
// SCRIPT has one frame a line, "DT KEYS": DT the frame's seconds (a decimal
// number, 0 to 86400), KEYS "-" or the comma-separated names of the buttons
// held during the frame (left right up down z x s a escape f1 ... f12). Blank
// lines and lines starting with '#' are skipped. A malformed line stops the
// run before any frame, naming its line number, with exit status 2.
//
// Before each frame the buttons no longer held go up, then the newly held ones
// go down, each in button order, through the program's own key-event rule.
// After each frame it prints
//   frame N mode M entities E health H x X y Y steps S commands C hash HASH
// and before that line a "play jump" / "play pickup_heart" for every sound the
// frame started. When the game asks to end (Escape) it prints "quit" and exits
// with 0; the game's own exits keep their status. It uses the real image and
// sound loaders but no display, no OpenGL and no audio device. One thread;
// the game memory block is allocated once and kept until exit.
#include <SDL_keycode.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/input.h"
#include "game/game.h"
#include "game/game_frame.h"
#include "game/game_state.h"
#include "services/loaders.h"
#include "tools/replay/state_hash.h"

namespace
{

constexpr int EXIT_BAD_SCRIPT = 2;
constexpr f64 MAX_FRAME_SECONDS = 86400.0; // s; far longer frames would stall the step clock

// SDL's key symbols for the buttons, in button order.
constexpr i32 BUTTON_KEYS[BUTTON_COUNT] = {
    SDLK_LEFT, SDLK_RIGHT,  SDLK_UP, SDLK_DOWN, SDLK_z,   SDLK_x,   SDLK_s,
    SDLK_a,    SDLK_ESCAPE, SDLK_F1, SDLK_F2,   SDLK_F3,  SDLK_F4,  SDLK_F5,
    SDLK_F6,   SDLK_F7,     SDLK_F8, SDLK_F9,   SDLK_F10, SDLK_F11, SDLK_F12,
};

struct script_frame_t {
    f64 dt_seconds;
    bool held[BUTTON_COUNT];
};

// What the services see of the frame being run.
struct replay_t {
    game_state_t* state;
    u64 hash;
    u32 command_count;
};

replay_t replay; // zero-initialised; the one run of this process

void replay_submit_commands(const render_command_t* commands, i32 count)
{
    for (i32 i = 0; i < count; ++i) {
        replay.hash = hash_render_command(replay.hash, replay.state, &commands[i]);
        replay.command_count += 1;
    }
}

void replay_play_sound(const loaded_sound_t* sound)
{
    replay.hash = hash_play_request(replay.hash, replay.state, sound);
    printf("play %s\n", sound_record_name(sound_record_of(replay.state, sound)));
    fflush(stdout);
}

i32 button_by_name(const char* name, size_t length)
{
    for (i32 button = 0; button < BUTTON_COUNT; ++button) {
        const char* candidate = button_name(button);
        if (strlen(candidate) == length && strncmp(candidate, name, length) == 0) {
            return button;
        }
    }
    return -1;
}

// Splits off the next blank-separated word of *cursor; false when none is left.
bool next_word(char** cursor, char** word)
{
    char* p = *cursor;
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    if (*p == '\0') {
        return false;
    }
    *word = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') {
        ++p;
    }
    if (*p != '\0') {
        *p++ = '\0';
    }
    *cursor = p;
    return true;
}

void script_error(const char* path, u32 line_number, const char* what, const char* detail)
{
    fprintf(stderr, "tethrix-replay: %s: line %u: %s '%s'\n", path, line_number, what, detail);
}

// Parses one non-blank, non-comment line; prints the error and returns false
// when it is malformed.
bool parse_frame_line(char* line, const char* path, u32 line_number, script_frame_t* frame)
{
    memset(frame, 0, sizeof(*frame));
    char* cursor = line;
    char* dt_word = nullptr;
    char* keys_word = nullptr;
    char* extra_word = nullptr;
    if (!next_word(&cursor, &dt_word) || !next_word(&cursor, &keys_word)) {
        script_error(path, line_number, "expected DT and KEYS, got", line);
        return false;
    }
    if (next_word(&cursor, &extra_word)) {
        script_error(path, line_number, "unexpected text after KEYS:", extra_word);
        return false;
    }

    // Plain decimals only: no signs, hexadecimal, infinities or NaNs.
    bool decimal = dt_word[0] != '\0';
    for (const char* p = dt_word; *p != '\0'; ++p) {
        if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E' ||
              ((*p == '-' || *p == '+') && p > dt_word && (p[-1] == 'e' || p[-1] == 'E')))) {
            decimal = false;
        }
    }
    char* end = nullptr;
    errno = 0;
    f64 dt = decimal ? strtod(dt_word, &end) : 0.0;
    if (!decimal || end == dt_word || *end != '\0' || errno == ERANGE || !std::isfinite(dt) ||
        dt < 0.0 || dt > MAX_FRAME_SECONDS) {
        script_error(path, line_number, "DT is not a number of seconds from 0 to 86400:", dt_word);
        return false;
    }
    frame->dt_seconds = dt;

    if (strcmp(keys_word, "-") == 0) {
        return true;
    }
    const char* name = keys_word;
    for (;;) {
        const char* comma = strchr(name, ',');
        size_t length = comma ? (size_t)(comma - name) : strlen(name);
        i32 button = button_by_name(name, length);
        if (button < 0) {
            script_error(path, line_number, "unknown button in", keys_word);
            return false;
        }
        frame->held[button] = true;
        if (!comma) {
            break;
        }
        name = comma + 1;
    }
    return true;
}

// Reads the whole script; false (after printing why) when it cannot be read
// or a line is malformed.
bool read_script(const char* path, std::vector<script_frame_t>* frames)
{
    FILE* file = fopen(path, "rb");
    if (!file) {
        fprintf(stderr, "tethrix-replay: cannot open '%s': %s\n", path, strerror(errno));
        return false;
    }
    char* line = nullptr;
    size_t capacity = 0;
    u32 line_number = 0;
    bool ok = true;
    ssize_t length;
    while ((length = getline(&line, &capacity, file)) >= 0) {
        line_number += 1;
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) {
            line[--length] = '\0';
        }
        if ((size_t)length != strlen(line)) {
            script_error(path, line_number, "NUL byte in line", "");
            ok = false;
            break;
        }
        const char* first = line;
        while (*first == ' ' || *first == '\t') {
            ++first;
        }
        if (*first == '\0' || *first == '#') {
            continue;
        }
        script_frame_t frame;
        if (!parse_frame_line(line, path, line_number, &frame)) {
            ok = false;
            break;
        }
        frames->push_back(frame);
    }
    if (ok && ferror(file)) {
        fprintf(stderr, "tethrix-replay: cannot read '%s': %s\n", path, strerror(errno));
        ok = false;
    }
    free(line);
    fclose(file);
    return ok;
}

void press_buttons(game_input_t* input, const bool* was_held, const bool* held)
{
    for (i32 button = 0; button < BUTTON_COUNT; ++button) {
        if (was_held[button] && !held[button]) {
            apply_key_event(input, BUTTON_KEYS[button], false);
        }
    }
    for (i32 button = 0; button < BUTTON_COUNT; ++button) {
        if (!was_held[button] && held[button]) {
            apply_key_event(input, BUTTON_KEYS[button], true);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: tethrix-replay SCRIPT\n");
        return EXIT_BAD_SCRIPT;
    }
    for (i32 button = 0; button < BUTTON_COUNT; ++button) {
        if (button_for_key(BUTTON_KEYS[button]) != button) {
            fprintf(stderr, "tethrix-replay: key table out of step with the game's at '%s'\n",
                    button_name(button));
            return 1;
        }
    }
    std::vector<script_frame_t> frames;
    if (!read_script(argv[1], &frames)) {
        return EXIT_BAD_SCRIPT;
    }

    void* memory = calloc(1, GAME_MEMORY_SIZE);
    if (!memory) {
        fprintf(stderr, "tethrix-replay: cannot allocate the game memory\n");
        return 1;
    }
    replay.state = (game_state_t*)memory;
    platform_api_t services = {replay_submit_commands, replay_play_sound, load_image, load_sound};
    game_input_t input;
    memset(&input, 0, sizeof(input));
    bool held[BUTTON_COUNT] = {};

    u32 frame_number = 0;
    for (const script_frame_t& frame : frames) {
        frame_number += 1;
        press_buttons(&input, held, frame.held);
        memcpy(held, frame.held, sizeof(held));

        game_state_t* state = replay.state;
        // The game runs steps only in play, and no key of the frame changes
        // the mode before the steps would run.
        u32 steps = state->mode == MODE_PLAYING
                        ? steps_in_frame(state->step_accumulator, frame.dt_seconds)
                        : 0;
        replay.hash = FNV_OFFSET_BASIS;
        replay.command_count = 0;
        bool keep_going =
            game_update_and_render(memory, GAME_MEMORY_SIZE, frame.dt_seconds, &input, &services);
        if (!keep_going) {
            puts("quit");
            fflush(stdout);
            return 0;
        }
        u64 hash = hash_game_state(replay.hash, state);
        const entity_t* player = &state->entities[0];
        printf("frame %u mode %d entities %u health %u x %.9g y %.9g steps %u commands %u hash "
               "%016llx\n",
               frame_number, state->mode, state->entity_count, (u32)player->player.health,
               (f64)player->position.x, (f64)player->position.y, steps, replay.command_count,
               (unsigned long long)hash);
        fflush(stdout);
    }
    return 0;
}
