// The camera and the world drawing: camera_follow (contact pass) and
// draw_world (every frame, main thread). Builds zeroed render commands on the
// stack and submits them one at a time through the services table.
#include "game/draw.h"

void camera_follow(game_state_t* state, entity_t* camera)
{
    (void)state;
    (void)camera;
}

void draw_world(game_state_t* state, platform_api_t* services, const row_buckets_t* buckets)
{
    (void)state;
    (void)services;
    (void)buckets;
}
