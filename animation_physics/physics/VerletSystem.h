#pragma once
// A point-mass skeleton on the follow-point solver (CreatureRoutines.h):
// points whose live positions belong to the caller, two-sided links of a
// rest length, and per-point pinning that can change from step to step.
// Velocity is implicit (position - previous), so adding velocity moves the
// previous position back. Main thread, in the owner's passes; world units,
// steps.
#include <cstdint>

#include "animation_physics/physics/CreatureRoutines.h"

class VerletSystem : public FollowPointList {
public:
    // Every unpinned point moves by its velocity x damping, then every link
    // is relaxed `iterations` times.
    void Step(int32_t iterations) { Update(iterations); }

    bool IsValid(int32_t point) const { return point >= 0 && static_cast<size_t>(point) < points.size(); }
    void SetPinned(int32_t point, bool pinned) {
        if (IsValid(point)) points[static_cast<size_t>(point)].kind = pinned ? kPinned : 0;
    }
    bool IsPinned(int32_t point) const { return IsValid(point) && points[static_cast<size_t>(point)].kind == kPinned; }
    // The point's velocity gains v (its previous position moves back by v).
    void AddVelocity(int32_t point, const tpk::mt::Vector& v) {
        if (!IsValid(point)) return;
        tpk::mt::Vector& p = points[static_cast<size_t>(point)].previous;
        p.x -= v.x, p.y -= v.y, p.z -= v.z;
    }
    // Zero velocity: the previous position becomes the live one.
    void StopPoint(int32_t point) {
        if (IsValid(point) && points[static_cast<size_t>(point)].live)
            points[static_cast<size_t>(point)].previous = *points[static_cast<size_t>(point)].live;
    }
    // A link whose rest length is given instead of measured; -1 for a bad index.
    int32_t AddLinkWithLength(int32_t first, int32_t second, float stiffness, float restLength) {
        const int32_t index = AddLink(first, second, stiffness, 0);
        if (index >= 0) links[static_cast<size_t>(index)].restLength = restLength;
        return index;
    }
};
