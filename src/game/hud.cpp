// The hearts row, the title and death screens and the frame's closing flush.
//
// draw_hud_and_screens is the last drawing of every frame: called once per
// frame by the game's frame function on the main thread, after draw_world.
// It reads the state (mode, death_countdown, total_time, the player list)
// and writes nothing; everything is in screen units, independent of the
// camera. Commands are zeroed locals submitted one at a time with a count of 1.
#include "game/draw.h"

#include "render/segment_font.h"

#include <assert.h>
#include <string.h>

static const color_t WHITE = {1.0f, 1.0f, 1.0f, 1.0f};
static const color_t RED = {1.0f, 0.0f, 0.0f, 1.0f};

static const f32 BIG_TEXT_SCALE = 0.1f;      // screen units, title, death message and digit
static const f32 BIG_TEXT_ADVANCE = 0.15f;   // screen units per character
static const f32 BIG_TEXT_THICKNESS = 0.02f; // screen units

// One heart per slot from the viewport's top-left corner, full ones first.
static void draw_hearts(game_state_t* state, platform_api_t* services)
{
    const f32 heart_size = 0.07f;   // screen units, side and step
    const f32 row_left = -1.0f;     // screen x of the first heart's left edge
    const f32 row_bottom = 0.4925f; // screen y
    const f32 row_top = 0.5625f;    // screen y, the viewport's top
    for (const entity_t* player = state->entity_lists[ENTITY_PLAYER]; player;
         player = player->list_next) {
        for (u32 m = 0; m < player->player.max_health; ++m) {
            f32 x0 = (f32)m * heart_size + row_left;
            f32 x1 = heart_size + x0;
            i32 slot = m < player->player.health ? TEXTURE_HEART : TEXTURE_HEART_CONTAINER;
            submit_sprite_rect(services, x0, row_bottom, x1, row_top, slot, state->total_time);
        }
    }
}

static void draw_death_screen(game_state_t* state, platform_api_t* services)
{
    const f32 message_x = -0.6f; // screen units
    const f32 message_y = 0.0f;
    const f32 digit_x = 0.0f;
    const f32 digit_y = -0.3f;
    draw_segment_text(services, "You Died", message_x, message_y, BIG_TEXT_ADVANCE, BIG_TEXT_SCALE,
                      BIG_TEXT_SCALE, RED, BIG_TEXT_THICKNESS);
    // The countdown runs from 3 down to 0 while this screen shows.
    assert(state->death_countdown >= 0.0f && state->death_countdown < 10.0f &&
           "death_countdown must be 0..10 s in MODE_DEAD: set it to 3.0 on death");
    i32 seconds = (i32)state->death_countdown;
    u16 mask = glyph_masks['0' + seconds];
    draw_segment_glyph(services, mask, digit_x, digit_y, BIG_TEXT_SCALE, BIG_TEXT_SCALE, RED,
                       BIG_TEXT_THICKNESS);
}

static void draw_title_screen(game_state_t* state, platform_api_t* services)
{
    const f32 planet_half_width = 0.8f;  // screen units
    const f32 planet_half_height = 0.4f; // screen units
    const f32 title_x = -0.5f;
    const f32 title_y = 0.0f;
    const f32 prompt_x = -0.13f;
    const f32 prompt_y = -0.1f;
    const f32 prompt_scale = 0.02f;
    const f32 prompt_advance = 0.03f;
    const f32 prompt_thickness = 0.005f;
    submit_sprite_rect(services, -planet_half_width, -planet_half_height, planet_half_width,
                       planet_half_height, TEXTURE_PLANET, state->total_time);
    draw_segment_text(services, "Tethrix", title_x, title_y, BIG_TEXT_ADVANCE, BIG_TEXT_SCALE,
                      BIG_TEXT_SCALE, WHITE, BIG_TEXT_THICKNESS);
    draw_segment_text(services, "z to start", prompt_x, prompt_y, prompt_advance, prompt_scale,
                      prompt_scale, WHITE, prompt_thickness);
}

void draw_hud_and_screens(game_state_t* state, platform_api_t* services)
{
    draw_hearts(state, services);
    if (state->mode == MODE_DEAD) {
        draw_death_screen(state, services);
    } else if (state->mode == MODE_TITLE) {
        draw_title_screen(state, services);
    }
    render_command_t flush;
    memset(&flush, 0, sizeof(flush));
    flush.type = RENDER_FLUSH;
    services->submit_commands(&flush, 1);
}
