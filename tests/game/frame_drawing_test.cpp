// The drawing as the game's one entry produces it: whole frames through
// game_update_and_render on a 32 MiB block, read from the recorded commands.
#include "api/game.h"
#include "game/game_state.h"
#include "harness/service_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{

// Runs whole frames through game_update_and_render on a zeroed memory block and reads back the
// render commands the services recorded. The fixture's frame() empties the recording before each
// call, so a returned list holds one frame's commands, while the game state in the block carries
// on from frame to frame. Tests steer the game with hold_z() or by writing the mode straight into
// the state. Sprites are told apart by texture slot and, where two share a slot, by their width on
// screen.
constexpr f64 FRAME_SECONDS = 1.0 / 60.0;

struct FrameDrawing : ::testing::Test {
    void* memory = nullptr;
    game_input_t input{};
    platform_api_t services{};

    void SetUp() override
    {
        memory = calloc(1, GAME_MEMORY_SIZE);
        // A fatal failure in SetUp skips the test body, so no test runs on a null block; TearDown
        // still runs, and free accepts null.
        ASSERT_NE(memory, nullptr);
        services = recording_services();
        recording_reset();
    }
    void TearDown() override
    {
        free(memory);
    }

    game_state_t* state()
    {
        return static_cast<game_state_t*>(memory);
    }

    std::vector<render_command_t> frame(f64 dt = FRAME_SECONDS)
    {
        recording_reset();
        EXPECT_TRUE(game_update_and_render(memory, GAME_MEMORY_SIZE, dt, &input, &services));
        // Returned by value, so a list a test keeps outlives the next reset.
        return recording.commands;
    }

    void hold_z(bool down)
    {
        input.buttons[BUTTON_Z].ended_down = down ? 1 : 0;
        input.buttons[BUTTON_Z].half_transition_count = 1;
    }
};

bool is_sprite_of_width(const render_command_t& c, i32 slot, f32 world_width)
{
    // The view is 17 world units wide and spans 2 units on screen, so a 0.4 wide sprite measures
    // about 0.047 and a 0.8 wide one about 0.094, far further apart than the tolerance.
    const f32 scale = 2.0f / 17.0f;
    return c.type == RENDER_SPRITE && c.sprite.slot == slot &&
           std::fabs(c.sprite.corners[1].x - c.sprite.corners[0].x - world_width * scale) < 1e-5f;
}

} // namespace

TEST_F(FrameDrawing, EveryModesFrameEndsWithItsFlush)
{
    // Title on the first frame, play after z, the death screen, and play again
    // once the countdown has run out.
    std::vector<render_command_t> title = frame();
    ASSERT_EQ(state()->mode, MODE_TITLE);
    ASSERT_FALSE(title.empty());
    EXPECT_EQ(title.back().type, RENDER_FLUSH);
    EXPECT_TRUE(std::any_of(title.begin(), title.end(), [](const render_command_t& c) {
        return c.type == RENDER_SPRITE && c.sprite.slot == TEXTURE_PLANET;
    }));

    hold_z(true);
    frame();
    hold_z(false);
    ASSERT_EQ(state()->mode, MODE_PLAYING);
    for (i32 k = 0; k < 3; ++k) {
        std::vector<render_command_t> playing = frame();
        ASSERT_FALSE(playing.empty());
        EXPECT_EQ(playing.back().type, RENDER_FLUSH);
        EXPECT_FALSE(std::any_of(playing.begin(), playing.end(), [](const render_command_t& c) {
            return c.type == RENDER_SPRITE && c.sprite.slot == TEXTURE_PLANET;
        }));
    }

    state()->mode = MODE_DEAD;
    // The first dead frame takes 0.01 off and leaves about 0.01, so the death screen stays; the
    // next takes 0.02, which runs the countdown out and brings play back in that same frame.
    state()->death_countdown = 0.02f;
    std::vector<render_command_t> dead = frame(0.01);
    ASSERT_EQ(state()->mode, MODE_DEAD);
    EXPECT_EQ(dead.back().type, RENDER_FLUSH);
    std::vector<render_command_t> back = frame(0.02);
    EXPECT_EQ(state()->mode, MODE_PLAYING);
    EXPECT_EQ(back.back().type, RENDER_FLUSH);
}

TEST_F(FrameDrawing, FirstFrameDrawsTheStartViewAfterTheClear)
{
    std::vector<render_command_t> commands = frame();
    size_t clear_at = 0;
    while (clear_at < commands.size() && commands[clear_at].type != RENDER_CLEAR) {
        ++clear_at;
    }
    // Also fails when there is no clear at all, since clear_at then equals the size, and it keeps
    // the index below in range.
    ASSERT_LT(clear_at + 1, commands.size());
    EXPECT_EQ(state()->view_center_x, 8.0f);
    EXPECT_FLOAT_EQ(state()->view_center_y, 3.01f);
    // The world's first picture is the floor's left tile.
    const render_command_t& floor = commands[clear_at + 1];
    ASSERT_EQ(floor.type, RENDER_SPRITE);
    EXPECT_EQ(floor.sprite.slot, TEXTURE_TILE);
    // The corner lies 0.07 world units left of and below the world's origin: (0 - 8 - 0.07) * 2/17
    // is about -0.949.
    EXPECT_NEAR(floor.sprite.corners[0].x, (0.0 - 8.0 - 0.07) * (2.0 / 17.0), 2e-6);
    EXPECT_NEAR(floor.sprite.corners[0].y, (0.0 - 3.01 - 0.07) * (2.0 / 17.0), 2e-6);
}

TEST_F(FrameDrawing, CarriedHookIsCoveredByThePlayerInPlay)
{
    frame();
    hold_z(true);
    frame();
    hold_z(false);
    // A few steps: the hand carries the hook at the player's middle.
    std::vector<render_command_t> commands;
    for (i32 k = 0; k < 5; ++k) {
        commands = frame();
    }
    // The list's size stands for "not found yet"; the loop keeps the first match of each width,
    // and the asserts after it catch a sprite that never turned up.
    size_t hook_at = commands.size();
    size_t player_at = commands.size();
    for (size_t i = 0; i < commands.size(); ++i) {
        if (hook_at == commands.size() && is_sprite_of_width(commands[i], TEXTURE_TILE, 0.4f)) {
            hook_at = i;
        }
        if (player_at == commands.size() && is_sprite_of_width(commands[i], TEXTURE_TILE, 0.8f)) {
            player_at = i;
        }
    }
    ASSERT_LT(hook_at, commands.size());
    ASSERT_LT(player_at, commands.size());
    // Commands are drawn in order, so the later player sprite covers the hook.
    EXPECT_LT(hook_at, player_at);
    const render_command_t& h = commands[hook_at];
    const render_command_t& p = commands[player_at];
    // Corners 0 and 2 are diagonal, so their mean is the sprite's middle whatever its height.
    const f32 hook_middle_y = (h.sprite.corners[0].y + h.sprite.corners[2].y) * 0.5f;
    const f32 player_middle_y = (p.sprite.corners[0].y + p.sprite.corners[2].y) * 0.5f;
    EXPECT_NEAR(hook_middle_y, player_middle_y, 1e-5f);
    EXPECT_TRUE(recorded_of_type(RENDER_ROPE).size() == 6); // only the room number "0"
}
