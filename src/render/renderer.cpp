// The OpenGL renderer: setup (viewport, blending, the three programs), error
// reporting, and command execution with the sprite batch and the rope
// primitive. Main thread only, with the context current. All state lives in
// the renderer_t at the start of the block that renderer_init is given; the
// platform owns that block. Nothing is allocated here after start-up.
//
// The numbers passed to gl_check are fixed call-site numbers: they identify
// the call in the console output and never change.
//
// Error checks: on the desktop gl_check asks glGetError after every numbered
// call. In the browser every error query is a blocking round trip to the GPU
// process, so there gl_check stays quiet and the shell calls
// renderer_check_frame once after each frame instead; the first error it sees
// is printed and turns the per-call checks on for the rest of the run, so
// that the failing call's site is named from then on.

// Programmer's errors (a texture slot outside 0..31, a negative point count)
// are asserts; the build keeps asserts on in every build type, so a bad index
// never reaches the arrays.
#include <cassert>

#include "render/renderer.h"
#include "render/shaders.h"

#define GL_GLEXT_PROTOTYPES 1
#include "render/gl_functions.h"
#include <GL/gl.h>
#include <GL/glext.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#ifdef __EMSCRIPTEN__
constexpr bool WEBGL = true; // the browser build, on WebGL
#else
constexpr bool WEBGL = false;
#endif

static renderer_t* renderer;           // set by every renderer_init
static bool check_every_call = !WEBGL; // in WebGL, from the first error renderer_check_frame sees
renderer_draw_hook_fn* renderer_draw_hook;

constexpr f64 VIEW_ASPECT = 1.7777777777777777; // the double nearest 16/9
constexpr i32 INFO_LOG_SIZE = 16384;            // bytes
constexpr i32 ROPE_VERTICES = 6;

static char info_log[INFO_LOG_SIZE]; // shader and program logs, main thread only

// ---------------------------------------------------------------- errors

const char* gl_error_name(u32 code)
{
    switch (code) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default:
        return "<Unknown error>";
    }
}

void gl_check(i32 site)
{
    if (!check_every_call) {
        return;
    }
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        printf("%d: %s\n", site, gl_error_name(error));
    }
}

void renderer_check_frame()
{
    if (check_every_call) {
        return; // every call is checked already
    }
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        printf("frame: %s (checking every call from now on)\n", gl_error_name(error));
        check_every_call = true;
    }
}

static void draw_arrays(GLenum mode, i32 first, i32 count)
{
    if (renderer_draw_hook) {
        renderer_draw_hook(mode, first, count);
    }
    glDrawArrays(mode, first, count);
}

// ---------------------------------------------------------------- setup

static void print_compile_failure(u8 number, GLuint shader)
{
    glGetShaderInfoLog(shader, INFO_LOG_SIZE, nullptr, info_log);
    printf("Program: %u\n", (unsigned)number);
    puts("compile_status != GL_TRUE");
    puts(info_log);
}

// The objects of a failed attempt are never recorded: delete them at once so
// that repeated resizes with a broken source do not pile them up.
static void delete_attempt(GLuint program, GLuint vertex_shader, GLuint fragment_shader)
{
    glDeleteShader(fragment_shader);
    glDeleteShader(vertex_shader);
    glDeleteProgram(program);
}

void renderer_build_program(u8 number, const char* vertex_source, const char* fragment_source)
{
    assert(number < PROGRAM_SLOT_COUNT && "renderer_build_program: program numbers are 0..31");
    GLuint program = glCreateProgram();
    gl_check(163);
    GLuint vertex_shader = glCreateShader(GL_VERTEX_SHADER);
    gl_check(164);
    GLuint fragment_shader = glCreateShader(GL_FRAGMENT_SHADER);
    gl_check(165);

    GLint status = GL_FALSE;
    glShaderSource(vertex_shader, 1, &vertex_source, nullptr);
    gl_check(167);
    glCompileShader(vertex_shader);
    gl_check(168);
    glGetShaderiv(vertex_shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        print_compile_failure(number, vertex_shader);
        delete_attempt(program, vertex_shader, fragment_shader);
        return;
    }

    glShaderSource(fragment_shader, 1, &fragment_source, nullptr);
    gl_check(181);
    glCompileShader(fragment_shader);
    gl_check(182);
    glGetShaderiv(fragment_shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        print_compile_failure(number, fragment_shader);
        delete_attempt(program, vertex_shader, fragment_shader);
        return;
    }

    glAttachShader(program, vertex_shader);
    gl_check(194);
    glAttachShader(program, fragment_shader);
    gl_check(195);
    glLinkProgram(program);
    gl_check(196);
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        glGetProgramInfoLog(program, INFO_LOG_SIZE, nullptr, info_log);
        puts("link_status != GL_TRUE");
        puts(info_log);
        delete_attempt(program, vertex_shader, fragment_shader);
        return;
    }

    shader_program_t* record = &renderer->programs[number];
    if (record->linked == 1) {
        glDeleteShader(record->fragment_shader);
        glDeleteShader(record->vertex_shader);
        glDeleteProgram(record->program);
    }
    record->linked = 1;
    record->program = program;
    record->vertex_shader = vertex_shader;
    record->fragment_shader = fragment_shader;
    // Looked up once here, not per command: in the browser each look-up is a
    // round trip to the GPU process. A name the program lacks gives -1.
    record->a_position = glGetAttribLocation(program, "a_position");
    record->a_texcoord = glGetAttribLocation(program, "a_texcoord");
    record->u_color = glGetUniformLocation(program, "u_color");
    record->u_length = glGetUniformLocation(program, "u_length");
}

void renderer_init(void* block, i32 width, i32 height)
{
    assert(block != nullptr && "renderer_init needs the zero-filled render block");
    renderer = (renderer_t*)block;

    if (renderer->initialized == 0) {
        glGenBuffers(1, &renderer->vertex_buffer);
        gl_check(419);
        glBindBuffer(GL_ARRAY_BUFFER, renderer->vertex_buffer);
        gl_check(420);
        glGenTextures(TEXTURE_SLOT_COUNT, renderer->textures);
        gl_check(421);
        renderer->initialized = 1;
    }

    // Letterbox: the widest 16:9 rectangle that fits, centred; the odd pixel
    // of an odd margin goes to the right or the top.
    f64 aspect = (f64)width / (f64)height;
    i32 view_x = 0;
    i32 view_y = 0;
    i32 view_width = width;
    i32 view_height = height;
    if (aspect < VIEW_ASPECT) {
        view_height = (i32)((f64)width / VIEW_ASPECT);
        view_y = (height - view_height) / 2;
    } else {
        view_width = (i32)(VIEW_ASPECT * (f64)height);
        view_x = (width - view_width) / 2;
    }
    glViewport(view_x, view_y, view_width, view_height);
    gl_check(439);

    glEnable(GL_BLEND);
    gl_check(442);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl_check(443);

    renderer_build_program(PROGRAM_SOLID, SOLID_VERTEX_SOURCE, SOLID_FRAGMENT_SOURCE);
    renderer_build_program(PROGRAM_ROPE, TEXTURED_VERTEX_SOURCE, ROPE_FRAGMENT_SOURCE);
    renderer_build_program(PROGRAM_SPRITE, TEXTURED_VERTEX_SOURCE, SPRITE_FRAGMENT_SOURCE);

    // current_program goes back to PROGRAM_NONE below, and the next solid or
    // rope command disables the sprite arrays only when it finds the sprite
    // program current: disable them now, at the locations they were enabled
    // at, or a line drawn next would have them read past its own upload.
    if (renderer->current_program == PROGRAM_SPRITE) {
        glDisableVertexAttribArray((GLuint)renderer->sprite_a_position);
        glDisableVertexAttribArray((GLuint)renderer->sprite_a_texcoord);
    }

    GLuint sprite = renderer->programs[PROGRAM_SPRITE].program;
    // WebGL throws for a program name that names nothing, where GL flags an
    // error and answers -1: a sprite program that never linked has none of
    // its locations, and the first sprite ends with the unlinked program's
    // message as on the desktop.
    if (WEBGL && sprite == 0) {
        renderer->sprite_a_position = -1;
        renderer->sprite_a_texcoord = -1;
        renderer->sprite_u_time = -1;
        renderer->sprite_u_sampler = -1;
    } else {
        renderer->sprite_a_position = glGetAttribLocation(sprite, "a_position");
        renderer->sprite_a_texcoord = glGetAttribLocation(sprite, "a_texcoord");
        renderer->sprite_u_time = glGetUniformLocation(sprite, "u_time");
        renderer->sprite_u_sampler = glGetUniformLocation(sprite, "u_sampler");
    }

    renderer->current_program = PROGRAM_NONE;
    renderer->current_texture = 0;
}

// ---------------------------------------------------------------- programs

[[noreturn]] static void exit_unlinked()
{
    puts("cannot bind uninitialized program");
    fflush(stdout); // the browser build's exit does not flush the streams
    exit(1);
}

// Makes PROGRAM_SOLID or PROGRAM_ROPE current, drawing and disabling the
// sprite state first when the sprite program was current.
static void use_program(u8 number)
{
    if (renderer->current_program == number) {
        return;
    }
    shader_program_t* record = &renderer->programs[number];
    if (!record->linked) {
        exit_unlinked();
    }
    if (renderer->current_program == PROGRAM_SPRITE) {
        if (renderer->vertex_count > 0) {
            renderer_flush_sprites();
        }
        glDisableVertexAttribArray((GLuint)renderer->sprite_a_position);
        gl_check(249);
        glDisableVertexAttribArray((GLuint)renderer->sprite_a_texcoord);
        gl_check(250);
    }
    glUseProgram(record->program);
    gl_check(253);
    renderer->current_program = number;
}

void renderer_use_sprite_program()
{
    if (renderer->current_program == PROGRAM_SPRITE) {
        return;
    }
    shader_program_t* record = &renderer->programs[PROGRAM_SPRITE];
    if (!record->linked) {
        exit_unlinked();
    }
    glUseProgram(record->program);
    gl_check(253);
    glEnableVertexAttribArray((GLuint)renderer->sprite_a_position);
    gl_check(256);
    glEnableVertexAttribArray((GLuint)renderer->sprite_a_texcoord);
    gl_check(257);
    renderer->current_program = PROGRAM_SPRITE;
}

void renderer_flush_sprites()
{
    constexpr GLsizei STRIDE = sizeof(sprite_vertex_t);                 // 16 bytes
    const void* const TEXCOORD_OFFSET = (const void*)(2 * sizeof(f32)); // 8 bytes
    renderer_use_sprite_program();
    glBufferData(GL_ARRAY_BUFFER, renderer->vertex_count * STRIDE, renderer->vertices,
                 GL_DYNAMIC_DRAW);
    gl_check(225);
    glVertexAttribPointer((GLuint)renderer->sprite_a_position, 2, GL_FLOAT, GL_FALSE, STRIDE,
                          nullptr);
    gl_check(228);
    glVertexAttribPointer((GLuint)renderer->sprite_a_texcoord, 2, GL_FLOAT, GL_FALSE, STRIDE,
                          TEXCOORD_OFFSET);
    gl_check(231);
    glUniform1i(renderer->sprite_u_sampler, 0);
    gl_check(232);
    glUniform1f(renderer->sprite_u_time, 0.0f);
    gl_check(233);
    draw_arrays(GL_TRIANGLES, 0, renderer->vertex_count);
    gl_check(234);
    renderer->vertex_count = 0;
}

// ---------------------------------------------------------------- commands

static void execute_upload(const render_upload_t* upload)
{
    assert(upload->slot >= 0 && upload->slot < TEXTURE_SLOT_COUNT &&
           "RENDER_UPLOAD_TEXTURE: upload.slot must be a texture slot 0..31 (texture_slot_t)");
    assert(upload->image != nullptr &&
           "RENDER_UPLOAD_TEXTURE: upload.image must point to an image");
    const loaded_image_t* image = upload->image;
    glBindTexture(GL_TEXTURE_2D, renderer->textures[upload->slot]);
    gl_check(393);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image->width, image->height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image->pixels);
    gl_check(396);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (GLfloat)GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (GLfloat)GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The upload bound its own texture to unit 0; put the batch's texture
    // back, or the waiting sprites, and the next ones of current_texture,
    // would be drawn with the uploaded picture.
    glBindTexture(GL_TEXTURE_2D, renderer->current_texture);
}

static void assert_points(const render_lines_t* lines)
{
    assert(lines->count >= 0 && "RENDER_LINE_STRIP/RENDER_LINES: lines.count is a number of "
                                "points and cannot be negative");
    assert((lines->count == 0 || lines->points != nullptr) &&
           "RENDER_LINE_STRIP/RENDER_LINES: lines.points must hold lines.count points");
}

// The call sites of one line command's checks, by kind.
struct line_sites_t {
    i32 color;
    i32 upload;
    i32 enable;
    i32 pointer;
    i32 draw;
    i32 disable;
};
constexpr line_sites_t LINE_STRIP_SITES = {341, 342, 343, 345, 346, 347};
constexpr line_sites_t LINES_SITES = {357, 361, 358, 362, 363, 364};

// RENDER_LINE_STRIP (GL_LINE_STRIP) and RENDER_LINES (GL_LINES): the points
// uploaded as they are, two floats each, drawn in one colour.
static void execute_lines(const render_lines_t* lines, GLenum mode, const line_sites_t& sites)
{
    assert_points(lines);
    use_program(PROGRAM_SOLID);
    const shader_program_t* solid = &renderer->programs[PROGRAM_SOLID];
    const GLuint position = (GLuint)solid->a_position;
    const color_t c = lines->color;
    glUniform4f(solid->u_color, c.r, c.g, c.b, c.a);
    gl_check(sites.color);
    glBufferData(GL_ARRAY_BUFFER, lines->count * 8, lines->points, GL_DYNAMIC_DRAW);
    gl_check(sites.upload);
    glEnableVertexAttribArray(position);
    gl_check(sites.enable);
    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl_check(sites.pointer);
    draw_arrays(mode, 0, lines->count);
    gl_check(sites.draw);
    glDisableVertexAttribArray(position);
    gl_check(sites.disable);
}

static void execute_rope(const render_rope_t* rope)
{
    use_program(PROGRAM_ROPE);

    const f32 x0 = rope->from.x;
    const f32 y0 = rope->from.y;
    const f32 x1 = rope->to.x;
    const f32 y1 = rope->to.y;
    const f32 t = rope->thickness;
    const f32 dx = x1 - x0;
    const f32 dy = y1 - y0;
    const f32 length = sqrtf(dx * dx + dy * dy);
    f32 ux = 0.0f;
    f32 uy = 0.0f;
    if (length > 0.0f) { // false for 0 and for NaN
        ux = dx / length;
        uy = dy / length;
    }
    // One unit of (u, v) is 2t: u = 0.5 lies on `from`, u_length - 0.5 on `to`.
    const f32 u_length = (length + 2.0f * t) / (2.0f * t);
    const f32 ax = ux * t; // a step of t along the rope; (ay, -ax) across it
    const f32 ay = uy * t;
    const sprite_vertex_t vertices[ROPE_VERTICES] = {
        {x0 - ax + ay, y0 - ay - ax, 0.0f, 0.0f},     // behind `from`, one side
        {x1 + ax + ay, y1 + ay - ax, u_length, 0.0f}, // beyond `to`, same side
        {x0 - ax - ay, y0 - ay + ax, 0.0f, 1.0f},     // behind `from`, other side
        {x1 + ax + ay, y1 + ay - ax, u_length, 0.0f}, // second triangle: as vertex 2
        {x0 - ax - ay, y0 - ay + ax, 0.0f, 1.0f},     // as vertex 3
        {x1 + ax - ay, y1 + ay + ax, u_length, 1.0f}, // beyond `to`, other side
    };

    constexpr GLsizei STRIDE = sizeof(sprite_vertex_t);                 // 16 bytes
    const void* const TEXCOORD_OFFSET = (const void*)(2 * sizeof(f32)); // 8 bytes
    const shader_program_t* program = &renderer->programs[PROGRAM_ROPE];
    const GLuint position = (GLuint)program->a_position;
    const GLuint texcoord = (GLuint)program->a_texcoord;
    glUniform1f(program->u_length, u_length);
    gl_check(301);
    const color_t c = rope->color;
    glUniform4f(program->u_color, c.r, c.g, c.b, c.a);
    gl_check(306);
    glEnableVertexAttribArray(position);
    gl_check(323);
    glEnableVertexAttribArray(texcoord);
    gl_check(324);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_DYNAMIC_DRAW);
    gl_check(325);
    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, STRIDE, nullptr);
    gl_check(327);
    glVertexAttribPointer(texcoord, 2, GL_FLOAT, GL_FALSE, STRIDE, TEXCOORD_OFFSET);
    gl_check(329);
    draw_arrays(GL_TRIANGLES, 0, ROPE_VERTICES);
    gl_check(330);
    glDisableVertexAttribArray(position);
    gl_check(331);
    glDisableVertexAttribArray(texcoord);
    gl_check(332);
}

static void execute_sprite(const render_sprite_t* sprite)
{
    assert(sprite->slot >= 0 && sprite->slot < TEXTURE_SLOT_COUNT &&
           "RENDER_SPRITE: sprite.slot must be a texture slot 0..31 (texture_slot_t)");
    renderer_use_sprite_program();

    const u32 texture = renderer->textures[sprite->slot];
    if (texture != renderer->current_texture) {
        if (renderer->vertex_count > 0) {
            renderer_flush_sprites();
        }
        glBindTexture(GL_TEXTURE_2D, texture);
        renderer->current_texture = texture;
    }
    if (renderer->vertex_count + SPRITE_VERTICES > SPRITE_BATCH_CAPACITY) {
        renderer_flush_sprites();
    }

    // Corners bottom-left, bottom-right, top-right, top-left; v = 0 is the
    // image's top row. Triangles (0, 1, 3) and (2, 1, 3).
    const vec2_t* c = sprite->corners;
    sprite_vertex_t* v = &renderer->vertices[renderer->vertex_count];
    v[0] = {c[0].x, c[0].y, 0.0f, 1.0f};
    v[1] = {c[1].x, c[1].y, 1.0f, 1.0f};
    v[2] = {c[3].x, c[3].y, 0.0f, 0.0f};
    v[3] = {c[2].x, c[2].y, 1.0f, 0.0f};
    v[4] = {c[1].x, c[1].y, 1.0f, 1.0f};
    v[5] = {c[3].x, c[3].y, 0.0f, 0.0f};
    renderer->vertex_count += SPRITE_VERTICES;
}

void renderer_execute(const render_command_t* commands, i32 count)
{
    for (i32 i = 0; i < count; ++i) {
        const render_command_t* command = &commands[i];
        switch (command->type) {
        case RENDER_CLEAR: {
            const color_t c = command->clear.color;
            glClearColor(c.r, c.g, c.b, c.a);
            glClear(GL_COLOR_BUFFER_BIT);
            break;
        }
        case RENDER_FLUSH:
            if (renderer->vertex_count > 0) {
                renderer_flush_sprites();
            }
            break;
        case RENDER_UPLOAD_TEXTURE:
            execute_upload(&command->upload);
            break;
        case RENDER_LINE_STRIP:
            execute_lines(&command->lines, GL_LINE_STRIP, LINE_STRIP_SITES);
            break;
        case RENDER_LINES:
            execute_lines(&command->lines, GL_LINES, LINES_SITES);
            break;
        case RENDER_ROPE:
            execute_rope(&command->rope);
            break;
        case RENDER_SPRITE:
            execute_sprite(&command->sprite);
            break;
        default: // 7 and above are not kinds
            break;
        }
    }
}
