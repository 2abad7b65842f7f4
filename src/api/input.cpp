// The key-event rule behind game_input_t (see api/input.h). The shells call
// it, or the merge of input/merged_input.h, for every key event once their
// own key map has named the button. Main thread only; no state of its own.
#include "api/input.h"

void apply_button_event(game_input_t* input, i32 button, bool is_down)
{
    if (button < 0 || button >= BUTTON_COUNT) {
        return;
    }
    button_state_t* state = &input->buttons[button];
    // Only a change counts: auto-repeat downs on a held key and an up for a
    // key that was never seen going down leave the button as it is.
    const bool was_down = state->ended_down != 0;
    if (was_down != is_down) {
        state->ended_down = is_down ? 1 : 0;
        state->half_transition_count += 1;
    }
}
