// A prepared world for the drawing tests: a zeroed game_state_t on the heap,
// reset the way the game resets it (player, hook, camera, generated level),
// and helpers that draw one frame's world or HUD into the recording services
// table and pick the recorded commands apart. Single-threaded tests only.
#pragma once

#include "game/camera.h"
#include "game/draw.h"
#include "game/entity_pool.h"
#include "game/game_frame.h"
#include "harness/service_tables.h"
#include "render/segment_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

constexpr f32 VIEW_SCALE = 2.0f / 17.0f; // screen units per world unit at the start view

struct DrawFixture : ::testing::Test {
    game_state_t* state = nullptr;
    platform_api_t services{};

    void SetUp() override
    {
        state = static_cast<game_state_t*>(calloc(1, sizeof(game_state_t)));
        ASSERT_NE(state, nullptr);
        reset_world(state);
        state->interpolation = 1.0f;
        services = recording_services();
        recording_reset();
    }

    void TearDown() override
    {
        free(state);
    }

    entity_t* player()
    {
        return &state->entities[0];
    }
    entity_t* hook()
    {
        return &state->entities[1];
    }
    entity_t* camera()
    {
        return state->camera;
    }

    // Puts the record at `p` at the start and at the end of the last step.
    static void place(entity_t* entity, f32 x, f32 y)
    {
        entity->position = vec2_t{x, y};
        entity->prev_position = entity->position;
    }

    // Builds the frame's buckets from the pool as it stands and draws the world.
    std::vector<render_command_t> draw()
    {
        recording_reset();
        row_buckets_t buckets;
        build_row_buckets(state, &buckets);
        draw_world(state, &services, &buckets);
        return recording.commands;
    }

    std::vector<render_command_t> draw_hud()
    {
        recording_reset();
        draw_hud_and_screens(state, &services);
        return recording.commands;
    }
};

// What the font submits for one glyph or one string, for comparing against
// what the drawing code submitted through it.
inline std::vector<render_command_t> font_glyph(char c, f32 x, f32 y, f32 sx, f32 sy, color_t color,
                                                f32 thickness)
{
    std::vector<render_command_t> saved = recording.commands;
    recording.commands.clear();
    platform_api_t services = recording_services();
    draw_segment_glyph(&services, glyph_masks[(u8)c], x, y, sx, sy, color, thickness);
    std::vector<render_command_t> result = recording.commands;
    recording.commands = saved;
    return result;
}

inline std::vector<render_command_t> font_text(const char* text, f32 x, f32 y, f32 advance, f32 sx,
                                               f32 sy, color_t color, f32 thickness)
{
    std::vector<render_command_t> saved = recording.commands;
    recording.commands.clear();
    platform_api_t services = recording_services();
    draw_segment_text(&services, text, x, y, advance, sx, sy, color, thickness);
    std::vector<render_command_t> result = recording.commands;
    recording.commands = saved;
    return result;
}

inline bool same_color(color_t a, color_t b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Ropes compared within `tolerance` screen units (positions computed by the
// test in double precision).
inline void expect_same_ropes(const std::vector<render_command_t>& actual,
                              const std::vector<render_command_t>& expected, f32 tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(actual[i].type, RENDER_ROPE);
        EXPECT_NEAR(actual[i].rope.from.x, expected[i].rope.from.x, tolerance);
        EXPECT_NEAR(actual[i].rope.from.y, expected[i].rope.from.y, tolerance);
        EXPECT_NEAR(actual[i].rope.to.x, expected[i].rope.to.x, tolerance);
        EXPECT_NEAR(actual[i].rope.to.y, expected[i].rope.to.y, tolerance);
        EXPECT_FLOAT_EQ(actual[i].rope.thickness, expected[i].rope.thickness);
        EXPECT_TRUE(same_color(actual[i].rope.color, expected[i].rope.color));
    }
}

inline f32 sprite_width(const render_command_t& c)
{
    return c.sprite.corners[1].x - c.sprite.corners[0].x;
}

inline f32 sprite_height(const render_command_t& c)
{
    return c.sprite.corners[3].y - c.sprite.corners[0].y;
}
