// Vector arithmetic on vec2_t that more than one module computes and whose
// bits the replays hold: a direction scaled to a length. Header only; the
// C library's sqrtf.
#pragma once

#include "api/types.h"

#include <math.h>

// `scale` times the unit vector from `from` to `to`, each component computed
// as scale * d / length, the product first: for a scale that is not a power
// of two, scale * (d / length) rounds differently, so callers that want the
// scaled unit vector of the other order take scale 1 and multiply after.
// (0, 0) when the points coincide (or the length is NaN).
inline vec2_t scaled_direction(vec2_t from, vec2_t to, f32 scale)
{
    const f32 dx = to.x - from.x;
    const f32 dy = to.y - from.y;
    const f32 length = sqrtf(dx * dx + dy * dy);
    if (length > 0.0f) {
        return vec2_t{scale * dx / length, scale * dy / length};
    }
    return vec2_t{0.0f, 0.0f};
}
