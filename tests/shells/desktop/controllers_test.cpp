// Game controllers on the real shell: the program's own start-up and frame
// loop with the real game, on a display of its own (Xvfb), played with SDL's
// virtual game controllers and keyboard events pushed into SDL's queue. The
// cases share one run of the shell and follow each other: the title is left
// first, the later ones play.
#include "game/game_state.h"
#include "shells/desktop/shell_loop.h"
#include "shells/desktop/shell_startup.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

constexpr i16 STICK_FULL = 32767; // stick units

shell_t shell = {};
shell_seams_t seams = {};

game_state_t* state()
{
    return static_cast<game_state_t*>(shell.game_memory);
}

f32 player_x()
{
    return state()->entities[0].position.x;
}

bool held(i32 button)
{
    return shell.input.buttons[button].ended_down != 0;
}

void run_passes(i32 count)
{
    for (i32 i = 0; i < count; ++i) {
        ASSERT_EQ(shell_run_pass(&shell, &seams), SHELL_CONTINUE);
    }
}

struct virtual_pad_t {
    SDL_Joystick* joystick;
};

virtual_pad_t plug_in()
{
    virtual_pad_t pad = {};
    const i32 device_index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    EXPECT_GE(device_index, 0) << SDL_GetError();
    pad.joystick = SDL_JoystickOpen(device_index);
    EXPECT_NE(pad.joystick, nullptr) << SDL_GetError();
    run_passes(2); // the shell sees the arrival and opens it
    return pad;
}

// Device indices shift as controllers leave: the pad's own is looked up.
void pull_out(virtual_pad_t* pad)
{
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad->joystick);
    i32 index = -1;
    for (i32 i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            index = i;
        }
    }
    SDL_JoystickClose(pad->joystick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
}

void set_button(const virtual_pad_t& pad, SDL_GameControllerButton button, bool down)
{
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad.joystick, button, down ? 1 : 0), 0);
}

void set_stick_x(const virtual_pad_t& pad, i16 value)
{
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_LEFTX, value), 0);
}

void push_key(SDL_Keycode key, bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

class Controllers : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // No window manager gives the window the focus here.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        seams = shell_real_seams();
        ASSERT_TRUE(shell_startup(&shell, &seams));
        run_passes(2);
    }
};

TEST_F(Controllers, SouthButtonOnTheTitleStartsPlay)
{
    virtual_pad_t pad = plug_in();
    ASSERT_EQ(state()->mode, MODE_TITLE);
    run_passes(10);
    EXPECT_EQ(state()->mode, MODE_TITLE);
    set_button(pad, SDL_CONTROLLER_BUTTON_A, true);
    run_passes(2);
    EXPECT_EQ(state()->mode, MODE_PLAYING);
    set_button(pad, SDL_CONTROLLER_BUTTON_A, false);
    run_passes(60); // land and settle
    pull_out(&pad);
    run_passes(1);
}

TEST_F(Controllers, StickRunsOnlyPastTheDeadZoneAndUnpluggingReleases)
{
    virtual_pad_t pad = plug_in();
    const f32 start_x = player_x();
    set_stick_x(pad, 9000); // resting drift, well inside the dead zone
    run_passes(30);
    EXPECT_FALSE(held(BUTTON_RIGHT));
    EXPECT_EQ(player_x(), start_x);

    set_stick_x(pad, -STICK_FULL);
    run_passes(10);
    EXPECT_TRUE(held(BUTTON_LEFT));
    EXPECT_LT(player_x(), start_x);

    // Pulled out with the stick still over: left goes up and the box slows
    // down to a stop instead of running on (a slow machine may have run it
    // into the wall already; then both distances are 0).
    const f32 running_x = player_x();
    run_passes(10);
    const f32 run_per_10_passes = running_x - player_x();
    pull_out(&pad);
    run_passes(30);
    EXPECT_FALSE(held(BUTTON_LEFT));
    const f32 stopping_x = player_x();
    run_passes(10);
    EXPECT_LE(stopping_x - player_x(), 0.1f * run_per_10_passes);
}

TEST_F(Controllers, TwoControllersAndTheKeyboardHoldOneButtonTogether)
{
    virtual_pad_t first = plug_in();
    virtual_pad_t second = plug_in();
    push_key(SDLK_RIGHT, true);
    run_passes(1);
    set_button(first, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    set_stick_x(second, STICK_FULL);
    run_passes(2);
    EXPECT_TRUE(held(BUTTON_RIGHT));

    push_key(SDLK_RIGHT, false);
    run_passes(2);
    EXPECT_TRUE(held(BUTTON_RIGHT));
    set_button(first, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    run_passes(2);
    EXPECT_TRUE(held(BUTTON_RIGHT));
    set_stick_x(second, 0);
    run_passes(2);
    EXPECT_FALSE(held(BUTTON_RIGHT));
    pull_out(&first);
    pull_out(&second);
    run_passes(1);
}

TEST_F(Controllers, BackAndStartHeldForASecondQuit)
{
    virtual_pad_t pad = plug_in();
    set_button(pad, SDL_CONTROLLER_BUTTON_BACK, true);
    run_passes(30);
    EXPECT_FALSE(held(BUTTON_ESCAPE)); // Back alone does nothing
    const f64 start = shell_monotonic_seconds(&seams);
    set_button(pad, SDL_CONTROLLER_BUTTON_START, true);
    const f64 GIVE_UP_SECONDS = 20.0; // s, a very busy machine
    shell_pass_result_t result = SHELL_CONTINUE;
    while (result == SHELL_CONTINUE && shell_monotonic_seconds(&seams) - start < GIVE_UP_SECONDS) {
        result = shell_run_pass(&shell, &seams);
    }
    EXPECT_EQ(result, SHELL_STOP);
    EXPECT_GE(shell_monotonic_seconds(&seams) - start, QUIT_HOLD_SECONDS);
}

} // namespace
