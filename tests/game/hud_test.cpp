// The hearts row, the title and death screens and the closing flush, read from
// the command stream that draw_hud_and_screens submits.
#include "tests/game/draw_fixture.h"

namespace
{

// Checks the commands the HUD submits for a given state: a test sets mode, health, time or
// countdown, calls draw_hud() and reads the returned list. The order is fixed, with the heart
// slots first, then the title or death screen if the mode has one, and the flush last. With ten
// slots a screen therefore starts at index 10. Expected text is built with the font helpers and
// compared rope by rope.
const color_t WHITE = {1.0f, 1.0f, 1.0f, 1.0f};
const color_t RED = {1.0f, 0.0f, 0.0f, 1.0f};

// The first list comes in by value and is extended, so the caller's own list stays as it was.
std::vector<render_command_t> concat(std::vector<render_command_t> a,
                                     const std::vector<render_command_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Needs from + count to be within the list and does not check it; the tests assert the total size
// before they cut.
std::vector<render_command_t> slice(const std::vector<render_command_t>& v, size_t from,
                                    size_t count)
{
    return std::vector<render_command_t>(v.begin() + i64(from), v.begin() + i64(from + count));
}

} // namespace

// full is the smaller of health and max_health, and empty is what remains of max_health: 12 health
// in 10 slots gives 10 and 0, and 3 health in no slots gives 0 and 0.
struct hearts_case_t {
    const char* name;
    u16 max_health;
    u16 health;
    u32 full;  // hearts drawn full
    u32 empty; // then empty slots
};

TEST_F(DrawFixture, HeartsRowShowsFullHeartsThenEmptySlotsFromTheTopLeft)
{
    const hearts_case_t cases[] = {
        {"start", 10, 3, 3, 7}, {"full", 10, 10, 10, 0},  {"more health than slots", 10, 12, 10, 0},
        {"dead", 10, 0, 0, 10}, {"no slots", 0, 3, 0, 0},
    };
    state->mode = MODE_PLAYING;
    state->total_time = 2.5f;
    for (const hearts_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        player()->player.max_health = c.max_health;
        player()->player.health = c.health;
        std::vector<render_command_t> commands = draw_hud();
        // The extra one is the flush, which is all that is left when there are no slots.
        ASSERT_EQ(commands.size(), c.full + c.empty + 1);
        for (u32 m = 0; m < c.full + c.empty; ++m) {
            SCOPED_TRACE(m);
            const render_command_t& h = commands[m];
            ASSERT_EQ(h.type, RENDER_SPRITE);
            EXPECT_EQ(h.sprite.slot, m < c.full ? TEXTURE_HEART : TEXTURE_HEART_CONTAINER);
            EXPECT_EQ(h.sprite.time, 2.5f);
            // Slots are 0.07 wide and touch: slot 9 starts at -1 + 0.63 = -0.37 and ends at -0.30.
            const f64 x0 = -1.0 + 0.07 * m;
            EXPECT_NEAR(h.sprite.corners[0].x, x0, 1e-6);
            EXPECT_NEAR(h.sprite.corners[1].x, x0 + 0.07, 1e-6);
            EXPECT_EQ(h.sprite.corners[1].x, h.sprite.corners[2].x);
            EXPECT_EQ(h.sprite.corners[0].x, h.sprite.corners[3].x);
            // Corners 0 and 1 are the bottom edge, 2 and 3 the top. The row hangs from the view's
            // upper edge at 0.5625, and 0.5625 - 0.07 = 0.4925.
            EXPECT_EQ(h.sprite.corners[0].y, 0.4925f);
            EXPECT_EQ(h.sprite.corners[1].y, 0.4925f);
            EXPECT_EQ(h.sprite.corners[2].y, 0.5625f);
            EXPECT_EQ(h.sprite.corners[3].y, 0.5625f);
        }
        if (c.full + c.empty == 10) {
            EXPECT_NEAR(commands[9].sprite.corners[1].x, -0.3, 1e-6); // the row's right end
        }
        if (c.full == 3) {
            EXPECT_NEAR(commands[2].sprite.corners[1].x, -0.79, 1e-6); // the last full heart
        }
    }
}

// The digit is the countdown with its fraction dropped, not rounded: 2.7 shows 2, and the last
// second shows 0.
struct countdown_case_t {
    f32 countdown;
    char digit;
};

TEST_F(DrawFixture, DeathScreenWritesTheMessageAndTheWholeSecondsLeft)
{
    const countdown_case_t cases[] = {
        {3.0f, '3'}, {2.7f, '2'}, {1.0f, '1'}, {0.4f, '0'}, {0.0001f, '0'},
    };
    state->mode = MODE_DEAD;
    player()->player.health = 0;
    const std::vector<render_command_t> message =
        font_text("You Died", -0.6f, 0.0f, 0.15f, 0.1f, 0.1f, RED, 0.02f);
    // An empty message would make the comparison below pass without proving that any text was
    // drawn.
    ASSERT_FALSE(message.empty());
    for (const countdown_case_t& c : cases) {
        SCOPED_TRACE(c.countdown);
        state->death_countdown = c.countdown;
        std::vector<render_command_t> commands = draw_hud();
        // Built anew for each case, because the number of ropes depends on the digit and enters
        // the expected total.
        const std::vector<render_command_t> digit =
            font_glyph(c.digit, 0.0f, -0.3f, 0.1f, 0.1f, RED, 0.02f);
        // Ten empty hearts, the message, the digit, the flush.
        ASSERT_EQ(commands.size(), 10 + message.size() + digit.size() + 1);
        expect_same_ropes(slice(commands, 10, message.size() + digit.size()),
                          concat(message, digit), 0.0f);
        EXPECT_EQ(commands.back().type, RENDER_FLUSH);
    }
}

TEST_F(DrawFixture, TitleScreenShowsThePlanetTheNameAndThePrompt)
{
    state->mode = MODE_TITLE;
    state->total_time = 0.0f;
    std::vector<render_command_t> commands = draw_hud();
    const std::vector<render_command_t> title =
        font_text("Tethrix", -0.5f, 0.0f, 0.15f, 0.1f, 0.1f, WHITE, 0.02f);
    const std::vector<render_command_t> prompt =
        font_text("z to start", -0.13f, -0.1f, 0.03f, 0.02f, 0.02f, WHITE, 0.005f);
    // Ten heart slots, the planet, the two texts and the flush.
    ASSERT_EQ(commands.size(), 10 + 1 + title.size() + prompt.size() + 1);

    // The hearts first, so the planet would cover them where they met; it
    // ends at y 0.4, under the row's bottom edge.
    const render_command_t& planet = commands[10];
    ASSERT_EQ(planet.type, RENDER_SPRITE);
    EXPECT_EQ(planet.sprite.slot, TEXTURE_PLANET);
    const f32 corners[4][2] = {{-0.8f, -0.4f}, {0.8f, -0.4f}, {0.8f, 0.4f}, {-0.8f, 0.4f}};
    for (i32 k = 0; k < 4; ++k) {
        EXPECT_EQ(planet.sprite.corners[k].x, corners[k][0]);
        EXPECT_EQ(planet.sprite.corners[k].y, corners[k][1]);
    }
    EXPECT_LT(planet.sprite.corners[2].y, commands[0].sprite.corners[0].y);

    expect_same_ropes(slice(commands, 11, title.size() + prompt.size()), concat(title, prompt),
                      0.0f);
    EXPECT_EQ(commands.back().type, RENDER_FLUSH);
}

TEST_F(DrawFixture, EveryModeEndsWithOneFlush)
{
    // 7 and -1 stand for values outside the known modes.
    const i32 modes[] = {MODE_TITLE, MODE_PLAYING, MODE_DEAD, 7, -1};
    state->death_countdown = 1.5f;
    for (i32 mode : modes) {
        SCOPED_TRACE(mode);
        state->mode = mode;
        std::vector<render_command_t> commands = draw_hud();
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back().type, RENDER_FLUSH);
        EXPECT_EQ(recorded_of_type(RENDER_FLUSH).size(), 1u);
        // Playing, and any value that names no mode, draws no screen.
        const bool screen = mode == MODE_TITLE || mode == MODE_DEAD;
        // Ten slots and the flush make 11, so anything above that is a screen.
        EXPECT_EQ(commands.size() > 11, screen);
    }
}

TEST_F(DrawFixture, HudWritesNothingToTheState)
{
    state->mode = MODE_DEAD;
    state->death_countdown = 2.0f;
    game_state_t* before = static_cast<game_state_t*>(malloc(sizeof(game_state_t)));
    ASSERT_NE(before, nullptr);
    // Raw bytes are copied and compared, so a write to any field shows up, including the
    // countdown, which the death screen reads but must not advance.
    memcpy(before, state, sizeof(game_state_t));
    draw_hud();
    EXPECT_EQ(memcmp(before, state, sizeof(game_state_t)), 0);
    free(before);
}
