// The camera rule (see camera.h). Called by the world reset and, for every
// camera record, by the contact pass of each step, on the main thread. There
// is no smoothing and no limit at the ends of the world.
#include "game/camera.h"

#include "game/entity_pool.h"

constexpr f32 CAMERA_X = 8.0f;                 // world units, the shaft's middle
constexpr f32 CAMERA_FEET_BELOW_MIDDLE = 2.0f; // world units, target's feet under the view's middle

vec2_t camera_position_for(vec2_t target, vec2_t camera_size)
{
    // 0.5 * 9.5625 - 2.0 is exactly 2.78125 in float32: one offset for both callers.
    return vec2_t{CAMERA_X, target.y - (0.5f * camera_size.y - CAMERA_FEET_BELOW_MIDDLE)};
}

void camera_follow(game_state_t* state, entity_t* camera)
{
    (void)state;
    entity_t* target = camera->camera.target;
    if (!target) {
        return;
    }
    const vec2_t* target_position = entity_position(target);
    if (!target_position) {
        return;
    }
    camera->position = camera_position_for(*target_position, camera->size);
}
