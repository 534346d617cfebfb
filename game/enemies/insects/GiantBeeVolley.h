#pragma once
// The giant bee's needle volley: what the bee's level makes of the needle
// creation record, and how one volley fans out from the muzzle: n needles,
// the i-th drawn in a cone around the aim whose half angle opens from 0.035
// to 0.14 rad across the volley, aimed with the bullets' gravity lead, or
// 45 degrees up and forward without a target.
//
// Main thread (needles are created through the scene system). Speeds in
// units per step, angles in radians, lives in steps.
#include <cstdint>

#include "base/math/Matrix.h"
#include "game/bullets/BulletBase.h"

namespace xgs::game {
class System;
}

struct GiantBeeNeedleStats {
    int32_t count = 1;
    float speed = 0.0f;   // units per step
    float damage = 0.0f;  // after the attack and player-count factors
    int32_t alive = 180;  // steps
    float size = 0.2f;    // the needle's hit radius
    float explosion = 0.0f;
};

class GiantBeeVolley {
public:
    static constexpr int32_t kMaxNeedles = 16;
    static constexpr float kReferenceLevel = 10.0f;

    // The needles of a bee of `level` and insect type `insectType`, with the
    // difficulty's attack factor and the player-count factor. Levels at or
    // below 0 give one needle.
    static GiantBeeNeedleStats Needles(float level, int32_t insectType, float attackFactor, float playerFactor);
    // Fills the per-bee fields of the needle record from the stats: owner,
    // speed, damage, life, size, blast, white, gravity factor 1, allies
    // passed through; the custom node as given (null for none).
    static void FillRecord(BulletBase::InitParam& record, const GiantBeeNeedleStats& stats,
                           const tpk::TpoValue* custom);
    // The largest polar angle of needle `index` of a volley of `count`. A
    // volley of one would divide by zero: its needle takes the first
    // needle's cone of a longer volley.
    static float ConeAngle(int32_t index, int32_t count);
    // The volley's middle direction from the muzzle: toward `aim` with the
    // record's gravity lead (the record's speed becomes the lead's length),
    // or, without an aim, up + forward of `body` (not normalised, the
    // record's speed kept).
    static tpk::mt::Vector Aim(BulletBase::InitParam& record, const tpk::mt::Vector& muzzle,
                               const tpk::mt::Vector* aim, const tpk::mt::Matrix& body);
    // Creates the volley's `count` needles from the muzzle's position along
    // `direction`, each drawn in its cone from `seed` (the needle kind's
    // typed creation; a needle that removes itself is skipped). Returns the
    // needles made.
    static int32_t Fire(xgs::game::System& system, BulletBase::InitParam& record, const tpk::mt::Vector& muzzle,
                        const tpk::mt::Vector& direction, int32_t count, uint16_t seed);
};
