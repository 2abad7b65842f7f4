// The OpenGL renderer: one record, renderer_t, at the start of the platform's
// zeroed render block; renderer_init sets the letterboxed 16:9 viewport and
// builds the three shader programs; renderer_execute runs render commands
// (render_commands.h) at once, batching sprites. Main thread only, with the
// OpenGL context current. The platform owns the block; the renderer reaches
// it through a module-level pointer set by each renderer_init.
#pragma once

#include "api/render_commands.h"
#include "api/types.h"

enum renderer_program_t : u8 {
    PROGRAM_NONE = 0,
    PROGRAM_SOLID = 1,  // lines
    PROGRAM_ROPE = 2,   // ropes
    PROGRAM_SPRITE = 3, // sprites
};

// Programs are addressed by number and 1 to 3 are the only ones built; the
// other 29 slots of the 32 stay zero (never linked) and nothing reads them.
// The record keeps room for more numbered programs without a change of its
// layout, and the numbers 0..31 are what renderer_build_program accepts.
constexpr i32 PROGRAM_SLOT_COUNT = 32;      // entries of renderer_t::programs
constexpr i32 SPRITE_BATCH_CAPACITY = 1024; // vertices, 170 sprites
constexpr i32 SPRITE_VERTICES = 6;          // two triangles per sprite

struct shader_program_t {
    u8 linked; // 1 once the record holds a linked program
    u32 program;
    u32 vertex_shader;
    u32 fragment_shader;
    // The program's locations, looked up once when it linked; -1 for a name
    // it does not have.
    i32 a_position;
    i32 a_texcoord;
    i32 u_color;
    i32 u_length;
};

struct sprite_vertex_t {
    f32 x;
    f32 y;
    f32 u;
    f32 v;
};

struct renderer_t {
    u8 initialized;      // 1 once the buffer and the textures exist
    u8 current_program;  // a renderer_program_t
    u32 current_texture; // texture bound for the sprite batch, 0 = none
    u32 vertex_buffer;   // the one array buffer, bound for the whole run
    shader_program_t programs[PROGRAM_SLOT_COUNT];
    u32 textures[TEXTURE_SLOT_COUNT];
    i32 sprite_u_sampler;
    i32 sprite_u_time;
    i32 sprite_a_position;
    i32 sprite_a_texcoord;
    i32 vertex_count; // vertices waiting in the batch, 0..SPRITE_BATCH_CAPACITY
    sprite_vertex_t vertices[SPRITE_BATCH_CAPACITY];
};

// The render block every shell allocates once, zero-filled, and hands to
// renderer_init: room for the renderer_t at its start (about 17 KiB), the
// rest unused.
constexpr u64 RENDER_BLOCK_SIZE = 8ull * 1024 * 1024; // bytes
static_assert(sizeof(renderer_t) <= RENDER_BLOCK_SIZE, "renderer_t outgrew the render block");

// Called after the context is created and again on every resize, with the
// drawable's size in pixels. `block` is zero-filled the first time and large
// enough for a renderer_t (RENDER_BLOCK_SIZE bytes).
void renderer_init(void* block, i32 width, i32 height);

// Compiles and links one program into programs[number]; on failure prints the
// log and leaves the record as it was.
void renderer_build_program(u8 number, const char* vertex_source, const char* fragment_source);

// Prints "site: error name" when glGetError reports an error; in the
// browser build only once renderer_check_frame has seen an error.
void gl_check(i32 site);
// The browser shell's one error query per frame, after the frame: the first
// error seen is printed and turns gl_check's per-call queries on. Does
// nothing where every call is checked already (the desktop).
void renderer_check_frame();
const char* gl_error_name(u32 code);

// The submit_commands service: runs `count` commands in order; count < 1 does
// nothing; kinds 7 and above are skipped.
void renderer_execute(const render_command_t* commands, i32 count);

void renderer_use_sprite_program();
void renderer_flush_sprites(); // only while vertex_count > 0

// Called with glDrawArrays' arguments right before every draw the renderer
// makes, when set; null (the default) costs one test per draw. For tests and
// benchmarks that count draw calls.
typedef void renderer_draw_hook_fn(u32 mode, i32 first, i32 count);
extern renderer_draw_hook_fn* renderer_draw_hook;
