// tethrix-bare-window: the least that a program like tethrix does before its
// first frame, as a yardstick for tests/bench/startup-cost.sh. It initialises SDL's
// video and audio, creates a resizable 1280x720 window titled
// "tethrix-bare-window" with the same OpenGL attributes, opens a 48 kHz
// 16-bit stereo device of 2048-frame buffers that plays silence, then clears
// and swaps until it is closed (SIGTERM or the window's close), exit status 0.
// With --gl-info it prints the OpenGL renderer and version and exits instead.
// With --renderer it also runs tethrix's renderer the way the game's title
// frame does, without the game: renderer_init, the five pictures of data/
// uploaded, and every frame a clear, a sprite of each picture, a rope and a
// flush; that splits tethrix's cost into the renderer's and the game's.
// With --sdl-renderer it is the peer a developer might write instead: the
// game's own title frame (taken once from the game on a block of its own,
// which is then given back with its pictures and sounds) drawn every frame
// through SDL_Renderer's OpenGL driver, the five pictures as its textures, the
// ropes as flat quads; no OpenGL context of its own.
// Main thread, plus SDL's audio thread for the silent callback.
//
// Its SDL set-up repeats src/shells/desktop/shell_startup.cpp's on purpose: a yardstick
// that shared the shell's code would move with it and measure nothing.
#include "api/game.h"
#include "assets/loaders.h"
#include "audio/mixer.h"
#include "harness/game_block.h"
#include "render/renderer.h"
#include "tests/bench/bare_window/sdl_peer.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

constexpr i32 PICTURE_COUNT = 5;
constexpr const char* PICTURE_PATHS[PICTURE_COUNT] = {
    "data/planet.png",          "data/tile_01.png", "data/heart.png",
    "data/heart_container.png", "data/walker.png",
};

static void submit(const render_command_t& command)
{
    renderer_execute(&command, 1);
}

static void draw_renderer_frame()
{
    render_command_t clear = {};
    clear.type = RENDER_CLEAR;
    submit(clear);
    for (i32 slot = 0; slot < PICTURE_COUNT; ++slot) {
        const f32 x = -0.9f + 0.35f * (f32)slot; // screen units
        render_command_t sprite = {};
        sprite.type = RENDER_SPRITE;
        sprite.sprite.slot = slot;
        sprite.sprite.corners[0] = {x, -0.2f};
        sprite.sprite.corners[1] = {x + 0.3f, -0.2f};
        sprite.sprite.corners[2] = {x + 0.3f, 0.1f};
        sprite.sprite.corners[3] = {x, 0.1f};
        submit(sprite);
    }
    render_command_t rope = {};
    rope.type = RENDER_ROPE;
    rope.rope.from = {-0.5f, 0.3f};
    rope.rope.to = {0.5f, 0.4f};
    rope.rope.thickness = 0.01f;
    rope.rope.color = {1.0f, 1.0f, 1.0f, 1.0f};
    submit(rope);
    render_command_t flush = {};
    flush.type = RENDER_FLUSH;
    submit(flush);
}

// ---------------------------------------------------------------- peer

constexpr i32 MAX_TITLE_COMMANDS = 512;

static SDL_Renderer* peer_renderer;
static SDL_Texture* peer_textures[TEXTURE_SLOT_COUNT];
static render_command_t title_commands[MAX_TITLE_COMMANDS];
static i32 title_command_count;
static peer_item_t title_items[MAX_TITLE_COMMANDS];
static i32 title_item_count;

// The game's submit_commands for the one frame taken from it: uploads become
// textures at once (the image lives only as long as the game's block), the
// rest is kept.
static void take_commands(const render_command_t* commands, i32 count)
{
    for (i32 i = 0; i < count; ++i) {
        const render_command_t& c = commands[i];
        if (c.type == RENDER_UPLOAD_TEXTURE) {
            const loaded_image_t* image = c.upload.image;
            SDL_Texture* texture =
                SDL_CreateTexture(peer_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                  image->width, image->height);
            SDL_UpdateTexture(texture, nullptr, image->pixels, image->width * 4);
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            if (peer_textures[c.upload.slot] != nullptr) {
                SDL_DestroyTexture(peer_textures[c.upload.slot]);
            }
            peer_textures[c.upload.slot] = texture;
        } else if (title_command_count < MAX_TITLE_COMMANDS) {
            title_commands[title_command_count++] = c;
        }
    }
}

static void ignore_sound(const loaded_sound_t* sound)
{
    (void)sound;
}

// The game's first frame, the title screen, into title_items.
static bool take_title_frame()
{
    void* memory = calloc(1, size_t(GAME_MEMORY_SIZE));
    if (memory == nullptr) {
        fprintf(stderr, "Could not allocate the game memory\n");
        return false;
    }
    platform_api_t services = {};
    services.submit_commands = take_commands;
    services.play_sound = ignore_sound;
    services.load_image = load_image;
    services.load_sound = load_sound;
    game_input_t input = {};
    const f64 FRAME_SECONDS = 1.0 / 60.0; // s
    game_update_and_render(memory, GAME_MEMORY_SIZE, FRAME_SECONDS, &input, &services);
    release_game_block(memory);
    title_item_count =
        peer_translate(title_commands, title_command_count, title_items, MAX_TITLE_COMMANDS);
    return true;
}

static bool set_up_peer(SDL_Window* window)
{
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1"); // linear, like ours
    peer_renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (peer_renderer == nullptr) {
        fprintf(stderr, "Could not create the SDL_Renderer: %s\n", SDL_GetError());
        return false;
    }
    return take_title_frame();
}

static void draw_peer_frame()
{
    SDL_SetRenderDrawColor(peer_renderer, 0, 0, 0, 0);
    SDL_RenderClear(peer_renderer);
    peer_draw(peer_renderer, peer_textures, title_items, title_item_count);
    SDL_RenderPresent(peer_renderer);
}

// ---------------------------------------------------------------- main

static void write_silence(void* user_data, Uint8* buffer, int length)
{
    (void)user_data;
    memset(buffer, 0, size_t(length));
}

int main(int argc, char** argv)
{
    const bool gl_info = argc > 1 && strcmp(argv[1], "--gl-info") == 0;
    const bool with_renderer = argc > 1 && strcmp(argv[1], "--renderer") == 0;
    const bool with_sdl_renderer = argc > 1 && strcmp(argv[1], "--sdl-renderer") == 0;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
        fprintf(stderr, "Could not initialise SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);

    const int WINDOW_WIDTH = 1280; // pixels
    const int WINDOW_HEIGHT = 720; // pixels
    SDL_Window* window = SDL_CreateWindow(
        "tethrix-bare-window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WINDOW_WIDTH,
        WINDOW_HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        fprintf(stderr, "Could not create the window: %s\n", SDL_GetError());
        return 1;
    }
    if (!with_sdl_renderer) {
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (context == nullptr) {
            fprintf(stderr, "Could not create the OpenGL context: %s\n", SDL_GetError());
            return 1;
        }
        SDL_GL_SetSwapInterval(1);
    }
    if (gl_info) {
        printf("renderer: %s\n", (const char*)glGetString(GL_RENDERER));
        printf("version: %s\n", (const char*)glGetString(GL_VERSION));
        return 0;
    }

    SDL_AudioSpec desired = {};
    desired.freq = AUDIO_FREQUENCY;
    desired.format = AUDIO_S16LSB;
    desired.channels = AUDIO_CHANNELS;
    desired.samples = AUDIO_BUFFER_FRAMES;
    desired.callback = write_silence;
    SDL_AudioSpec obtained = {};
    if (SDL_OpenAudio(&desired, &obtained) < 0) {
        fprintf(stderr, "Failed to open audio: %s\n", SDL_GetError());
    }
    SDL_PauseAudio(0);

    if (with_sdl_renderer && !set_up_peer(window)) {
        return 1;
    }

    static loaded_image_t pictures[PICTURE_COUNT]; // kept for the whole run, as the game does
    if (with_renderer) {
        void* block = calloc(1, size_t(RENDER_BLOCK_SIZE)); // what tethrix allocates
        if (block == nullptr) {
            fprintf(stderr, "Could not allocate the render block\n");
            return 1;
        }
        renderer_init(block, WINDOW_WIDTH, WINDOW_HEIGHT);
        for (i32 slot = 0; slot < PICTURE_COUNT; ++slot) {
            pictures[slot] = load_image(PICTURE_PATHS[slot]);
            render_command_t upload = {};
            upload.type = RENDER_UPLOAD_TEXTURE;
            upload.upload.image = &pictures[slot];
            upload.upload.slot = slot;
            submit(upload);
        }
    }

    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                return 0;
            }
        }
        if (with_sdl_renderer) {
            draw_peer_frame();
            continue;
        }
        if (with_renderer) {
            draw_renderer_frame();
        } else {
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        SDL_GL_SwapWindow(window);
    }
}
