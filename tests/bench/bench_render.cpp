// Renderer benchmarks: one typical game frame (tiles, room number, entities,
// a rope, the hearts row) executed by renderer_execute; its floor, the same
// vertices already in one buffer drawn with one call per program; and the
// same sprites with the same textures through SDL_Renderer's "opengl" driver
// with batching on, for comparison. Each has its own 1280x720 window and GL context, made
// current at the start of its benchmark; both end every frame with glFinish so
// that the GPU work (llvmpipe's, under Xvfb) is inside the measured time.
// Main thread only. The command list and the peer's draw list are recorded
// once, outside the timed loop.
#include "render/renderer.h"
#include "render/segment_font.h"
#include "tests/bench/bare_window/sdl_peer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <SDL.h>

#include <benchmark/benchmark.h>

#include <stdlib.h>

namespace
{

constexpr i32 WINDOW_WIDTH = 1280; // pixels
constexpr i32 WINDOW_HEIGHT = 720; // pixels
constexpr f32 TOP = 0.5625f;       // y of the viewport's top edge
constexpr i32 MAX_FRAME_COMMANDS = 512;
constexpr i32 SLOTS = 5;            // planet, tile, heart, heart container, walker
constexpr f32 TILE = 0.125f;        // screen units per tile: 16 tiles across
constexpr f32 TILE_OVERLAP = 0.07f; // tiles, on each side

enum bench_slot_t : i32 {
    SLOT_PLANET = 0,
    SLOT_TILE = 1,
    SLOT_HEART = 2,
    SLOT_HEART_CONTAINER = 3,
    SLOT_WALKER = 4,
};

struct frame_t {
    render_command_t commands[MAX_FRAME_COMMANDS];
    i32 count;
};

frame_t frame; // the recorded frame, shared by both benchmarks

void append(const render_command_t* commands, i32 count)
{
    for (i32 i = 0; i < count && frame.count < MAX_FRAME_COMMANDS; ++i) {
        frame.commands[frame.count++] = commands[i];
    }
}

void append_sprite(f32 x0, f32 y0, f32 w, f32 h, i32 slot)
{
    render_command_t c = {};
    c.type = RENDER_SPRITE;
    c.sprite.corners[0] = {x0, y0};
    c.sprite.corners[1] = {x0 + w, y0};
    c.sprite.corners[2] = {x0 + w, y0 + h};
    c.sprite.corners[3] = {x0, y0 + h};
    c.sprite.slot = slot;
    append(&c, 1);
}

// A room's walls, floor and a few ledges as the world drawing submits them,
// the room number in segment-font ropes, walkers and hearts, the player with
// its rope, the hearts row, and the closing flush.
void record_frame()
{
    frame.count = 0;
    render_command_t clear = {};
    clear.type = RENDER_CLEAR;
    append(&clear, 1);

    for (i32 row = 0; row < 10; ++row) {
        for (i32 column = 0; column < 16; ++column) {
            const bool wall = column == 0 || column == 15;
            const bool floor = row == 0;
            const bool ledge =
                (row == 3 && column >= 3 && column < 8) || (row == 6 && column >= 9 && column < 13);
            if (!(wall || floor || ledge)) {
                continue;
            }
            const f32 x0 = ((f32)column - 8.0f - TILE_OVERLAP) * TILE;
            const f32 y0 = ((f32)row - 5.0f - TILE_OVERLAP) * TILE;
            append_sprite(x0, y0, 1.14f * TILE, 1.14f * TILE, SLOT_TILE);
        }
    }

    platform_api_t services = {};
    services.submit_commands = append;
    const color_t grey = {0.5f, 0.5f, 0.5f, 1.0f};
    draw_segment_text(&services, "12", -0.6f, 0.2f, 0.06f, 0.05f, 0.05f, grey, 0.01f);

    for (i32 i = 0; i < 3; ++i) {
        append_sprite(-0.5f + 0.4f * (f32)i, -0.5f + TILE, TILE, TILE, SLOT_WALKER);
    }
    append_sprite(0.3f, 0.3f, 0.5f * TILE, 0.5f * TILE, SLOT_HEART);
    append_sprite(-0.2f, -0.1f, 0.5f * TILE, 0.5f * TILE, SLOT_HEART);

    render_command_t rope = {};
    rope.type = RENDER_ROPE;
    rope.rope.from = {0.0f, -0.3f};
    rope.rope.to = {0.35f, 0.1f};
    rope.rope.thickness = 0.01f;
    rope.rope.color = {1.0f, 1.0f, 1.0f, 1.0f};
    append(&rope, 1);
    append_sprite(-0.04f, -0.375f, 0.8f * TILE, 0.8f * TILE, SLOT_TILE); // player
    append_sprite(0.33f, 0.08f, 0.3f * TILE, 0.3f * TILE, SLOT_TILE);    // hook

    constexpr f32 HEART = 0.07f; // width and height of one heart
    for (i32 m = 0; m < 5; ++m) {
        append_sprite(-1.0f + HEART * (f32)m, TOP - HEART, HEART, HEART,
                      m < 3 ? SLOT_HEART : SLOT_HEART_CONTAINER);
    }

    render_command_t flush = {};
    flush.type = RENDER_FLUSH;
    append(&flush, 1);
}

// Generated pictures of the game's sizes: a 512x256 planet, 64x64 others.
struct picture_t {
    loaded_image_t image;
};

picture_t pictures[SLOTS];

void make_pictures()
{
    for (i32 slot = 0; slot < SLOTS; ++slot) {
        const i32 w = slot == SLOT_PLANET ? 512 : 64;
        const i32 h = slot == SLOT_PLANET ? 256 : 64;
        u8* pixels = (u8*)malloc((size_t)(w * h * 4));
        for (i32 y = 0; y < h; ++y) {
            for (i32 x = 0; x < w; ++x) {
                u8* p = &pixels[(y * w + x) * 4];
                p[0] = (u8)(x * 4 + slot * 40);
                p[1] = (u8)(y * 4);
                p[2] = (u8)(slot * 50);
                p[3] = (u8)(((x / 8 + y / 8) % 2 == 0) ? 255 : 160);
            }
        }
        pictures[slot].image = {w, h, pixels};
    }
}

SDL_Window* open_window(const char* title)
{
    static bool sdl_ready = false;
    if (!sdl_ready) {
        SDL_Init(SDL_INIT_VIDEO);
        make_pictures();
        record_frame();
        sdl_ready = true;
    }
    return SDL_CreateWindow(title, 0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, SDL_WINDOW_OPENGL);
}

// ---------------------------------------------------------------- ours

SDL_Window* own_window;
SDL_GLContext own_context;
void* render_block;

bool set_up_renderer()
{
    if (own_window == nullptr) {
        own_window = open_window("renderer bench");
        if (own_window == nullptr) {
            return false;
        }
        own_context = SDL_GL_CreateContext(own_window);
        render_block = calloc(1, sizeof(renderer_t));
    }
    if (own_context == nullptr || SDL_GL_MakeCurrent(own_window, own_context) != 0) {
        return false;
    }
    renderer_init(render_block, WINDOW_WIDTH, WINDOW_HEIGHT);
    for (i32 slot = 0; slot < SLOTS; ++slot) {
        render_command_t upload = {};
        upload.type = RENDER_UPLOAD_TEXTURE;
        upload.upload.image = &pictures[slot].image;
        upload.upload.slot = slot;
        renderer_execute(&upload, 1);
    }
    return true;
}

void BM_RenderFrame(benchmark::State& state)
{
    if (!set_up_renderer()) {
        state.SkipWithError("no OpenGL window (run on a display, e.g. under Xvfb)");
        return;
    }
    for (auto _ : state) {
        for (i32 i = 0; i < frame.count; ++i) {
            renderer_execute(&frame.commands[i], 1); // one at a time, as the game does
        }
        glFinish();
    }
    state.counters["commands"] = (double)frame.count;
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- floor

// The least any renderer can pay for this frame on this OpenGL: the very
// vertices our renderer sends for it, captured once into one buffer of their
// own, then drawn with the same programs, textures and state in one call per
// program (a frame with sprites and ropes needs both programs): all the
// sprites with the tile texture, which holds most of them, and all the rope
// quads with one rope's uniforms. No per-command work, no uploads.
constexpr i32 MAX_FLOOR_VERTICES = 4096;

struct floor_capture_t {
    sprite_vertex_t sprites[MAX_FLOOR_VERTICES];
    sprite_vertex_t ropes[MAX_FLOOR_VERTICES];
    i32 sprite_count;
    i32 rope_count;
    f32 rope_length; // u_length of the last rope drawn
    f32 rope_color[4];
};

floor_capture_t floor_capture;
GLuint floor_buffer;

// Draw hook: copies the vertices of each draw from the bound array buffer.
void capture_draw(u32 mode, i32 first, i32 count)
{
    (void)mode;
    const renderer_t* r = (const renderer_t*)render_block;
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    const GLintptr offset = (GLintptr)first * (GLintptr)sizeof(sprite_vertex_t);
    const GLsizeiptr bytes = (GLsizeiptr)count * (GLsizeiptr)sizeof(sprite_vertex_t);
    if ((GLuint)program == r->programs[PROGRAM_SPRITE].program &&
        floor_capture.sprite_count + count <= MAX_FLOOR_VERTICES) {
        glGetBufferSubData(GL_ARRAY_BUFFER, offset, bytes,
                           &floor_capture.sprites[floor_capture.sprite_count]);
        floor_capture.sprite_count += count;
    } else if ((GLuint)program == r->programs[PROGRAM_ROPE].program &&
               floor_capture.rope_count + count <= MAX_FLOOR_VERTICES) {
        glGetBufferSubData(GL_ARRAY_BUFFER, offset, bytes,
                           &floor_capture.ropes[floor_capture.rope_count]);
        floor_capture.rope_count += count;
        glGetUniformfv((GLuint)program, glGetUniformLocation((GLuint)program, "u_length"),
                       &floor_capture.rope_length);
        glGetUniformfv((GLuint)program, glGetUniformLocation((GLuint)program, "u_color"),
                       floor_capture.rope_color);
    }
}

bool set_up_floor()
{
    if (!set_up_renderer()) {
        return false;
    }
    if (floor_buffer == 0) {
        floor_capture = {};
        renderer_draw_hook = capture_draw;
        for (i32 i = 0; i < frame.count; ++i) {
            renderer_execute(&frame.commands[i], 1);
        }
        renderer_draw_hook = nullptr;
        glGenBuffers(1, &floor_buffer);
        glBindBuffer(GL_ARRAY_BUFFER, floor_buffer);
        const GLsizeiptr sprite_bytes =
            (GLsizeiptr)floor_capture.sprite_count * (GLsizeiptr)sizeof(sprite_vertex_t);
        const GLsizeiptr rope_bytes =
            (GLsizeiptr)floor_capture.rope_count * (GLsizeiptr)sizeof(sprite_vertex_t);
        glBufferData(GL_ARRAY_BUFFER, sprite_bytes + rope_bytes, nullptr, GL_STATIC_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, sprite_bytes, floor_capture.sprites);
        glBufferSubData(GL_ARRAY_BUFFER, sprite_bytes, rope_bytes, floor_capture.ropes);
    }
    return floor_capture.sprite_count > 0;
}

// Points the program's two attributes at its vertices in the floor buffer.
void floor_attributes(GLuint program, i32 first_vertex)
{
    constexpr GLsizei STRIDE = sizeof(sprite_vertex_t); // 16 bytes
    const GLintptr base = (GLintptr)first_vertex * STRIDE;
    const GLint position = glGetAttribLocation(program, "a_position");
    const GLint texcoord = glGetAttribLocation(program, "a_texcoord");
    glEnableVertexAttribArray((GLuint)position);
    glEnableVertexAttribArray((GLuint)texcoord);
    glVertexAttribPointer((GLuint)position, 2, GL_FLOAT, GL_FALSE, STRIDE, (const void*)base);
    glVertexAttribPointer((GLuint)texcoord, 2, GL_FLOAT, GL_FALSE, STRIDE,
                          (const void*)(base + 2 * (GLintptr)sizeof(f32)));
}

void floor_disable(GLuint program)
{
    glDisableVertexAttribArray((GLuint)glGetAttribLocation(program, "a_position"));
    glDisableVertexAttribArray((GLuint)glGetAttribLocation(program, "a_texcoord"));
}

void BM_RenderFloor(benchmark::State& state)
{
    if (!set_up_floor()) {
        state.SkipWithError("no OpenGL window (run on a display, e.g. under Xvfb)");
        return;
    }
    const renderer_t* r = (const renderer_t*)render_block;
    const GLuint sprite = r->programs[PROGRAM_SPRITE].program;
    const GLuint rope = r->programs[PROGRAM_ROPE].program;
    const f32* color = floor_capture.rope_color;
    glBindBuffer(GL_ARRAY_BUFFER, floor_buffer);
    for (auto _ : state) {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(sprite);
        floor_attributes(sprite, 0);
        glBindTexture(GL_TEXTURE_2D, r->textures[SLOT_TILE]);
        glUniform1i(glGetUniformLocation(sprite, "u_sampler"), 0);
        glDrawArrays(GL_TRIANGLES, 0, floor_capture.sprite_count);
        floor_disable(sprite);
        if (floor_capture.rope_count > 0) {
            glUseProgram(rope);
            floor_attributes(rope, floor_capture.sprite_count);
            glUniform1f(glGetUniformLocation(rope, "u_length"), floor_capture.rope_length);
            glUniform4f(glGetUniformLocation(rope, "u_color"), color[0], color[1], color[2],
                        color[3]);
            glDrawArrays(GL_TRIANGLES, 0, floor_capture.rope_count);
            floor_disable(rope);
        }
        glFinish();
    }
    // Leave the renderer's own buffer bound and its program state unknown,
    // as renderer_init (run before each of its benchmarks) expects.
    glBindBuffer(GL_ARRAY_BUFFER, r->vertex_buffer);
    glUseProgram(0);
    state.counters["sprite_vertices"] = (double)floor_capture.sprite_count;
    state.counters["rope_vertices"] = (double)floor_capture.rope_count;
}
BENCHMARK(BM_RenderFloor)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- peer

SDL_Window* peer_window;
SDL_Renderer* peer_renderer;
SDL_Texture* peer_textures[SLOTS];

peer_item_t peer_items[MAX_FRAME_COMMANDS];
i32 peer_item_count;

bool set_up_peer()
{
    if (peer_window == nullptr) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1"); // linear, like ours
        peer_window = open_window("SDL_Renderer bench");
        if (peer_window == nullptr) {
            return false;
        }
        peer_renderer = SDL_CreateRenderer(peer_window, -1, SDL_RENDERER_ACCELERATED);
        if (peer_renderer == nullptr) {
            return false;
        }
        for (i32 slot = 0; slot < SLOTS; ++slot) {
            const loaded_image_t& image = pictures[slot].image;
            peer_textures[slot] =
                SDL_CreateTexture(peer_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                  image.width, image.height);
            SDL_UpdateTexture(peer_textures[slot], nullptr, image.pixels, image.width * 4);
            SDL_SetTextureBlendMode(peer_textures[slot], SDL_BLENDMODE_BLEND);
        }
        peer_item_count =
            peer_translate(frame.commands, frame.count, peer_items, MAX_FRAME_COMMANDS);
    }
    return peer_renderer != nullptr;
}

void BM_PeerSDLRendererFrame(benchmark::State& state)
{
    if (!set_up_peer()) {
        state.SkipWithError("no SDL_Renderer with the opengl driver (run on a display)");
        return;
    }
    for (auto _ : state) {
        SDL_SetRenderDrawColor(peer_renderer, 0, 0, 0, 0);
        SDL_RenderClear(peer_renderer);
        peer_draw(peer_renderer, peer_textures, peer_items, peer_item_count);
        SDL_RenderFlush(peer_renderer);
        glFinish();
    }
    state.counters["items"] = (double)peer_item_count;
}
BENCHMARK(BM_PeerSDLRendererFrame)->Unit(benchmark::kMicrosecond);

} // namespace
