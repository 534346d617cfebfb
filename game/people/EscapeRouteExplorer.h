#pragma once
// The route explorer of a fleeing civilian: it runs the civilian along a
// mission route from its start point, in a lane of its own beside the
// route's line. Each step the move target is a point ahead of the
// civilian's projection on the current segment, shifted sideways by the
// way-point width times the lane's lateral offset; the lane is drawn anew
// every 300 to 599 steps. At the end of a segment it takes the first link
// of the point it reached that does not lead back.
//
// Held by its civilian through the route-explorer handle; main thread only
// (the civilian's AI pass). The route belongs to the mission-map data, which
// outlives the explorer. Distances in world units, times in steps.
#include <cstdint>

#include "game/objects/AiRouteExplorer.h"

class EscapeRouteExplorer final : public GameObjectBase::AiRouteExplorerBase {
public:
    // Steps between two lane draws: kLaneSteps + rand(kLaneSteps).
    static constexpr int32_t kLaneSteps = 300;

    // Starts on the segment from `start` to the first of its links; a start
    // point without links leaves the second point -1, and the first Step
    // finishes the explorer.
    EscapeRouteExplorer(GameObjectBase* owner, const rmpa::Route& route, int32_t start, uint64_t seed);

    bool Step(tpk::mt::Vector& moveTarget) override;
    bool IsGoalDriven() const override { return false; }
    int32_t GoalDrivenLevel() const override { return 0; }

    uint64_t random = 1977;
    int32_t laneTimer = 0;
    float lateralOffset = 0.0f;  // in [-1, 1)
};
