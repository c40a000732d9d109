// The three practice drones. Handlers of the AI state table (ai/aistate.h).
#pragma once

#include "ai/aistate.h"

// Handlers, by state id.
AIStateResult* DroneTarget(AIStateResult*, SceneItem*, int16_t, float, int32_t*, int32_t, int32_t, int32_t);        // 37
AIStateResult* DroneMovingTarget(AIStateResult*, SceneItem*, int16_t, float, int32_t*, int32_t, int32_t, int32_t);  // 38
AIStateResult* DroneChasingTarget(AIStateResult*, SceneItem*, int16_t, float, int32_t*, int32_t, int32_t, int32_t); // 39
