#pragma once
// A soldier's spot marker and lamps.
//
// SoldierSpot: the marker a player places where the soldier points (a ray
// of 1000 from 2 above the aim origin); at most one per soldier, stuck to
// the object it hit. SoldierSpotlights: the lamps of "soldier_spotlight",
// each following a bundle locator of the soldier's model (or, without one,
// the soldier's own matrix), lit on underground maps.
//
// The marker itself is a SpotEffect and each lamp a Spotlight (the effect
// layer's; game/effects).
//
// Main thread, inside the scene passes. A SoldierSpot and a
// SoldierSpotlights belong to their soldier; the marker itself belongs to
// the scene's lists and outlives the soldier. World units, angles in radians.
#include <cstdint>
#include <memory>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "framework/scene/SceneObject.h"
#include "game/effects/SpotEffect.h"
#include "game/effects/Spotlight.h"

namespace tpk {
class TpoDocument;
}

class SoldierSpot {
public:
    static constexpr float kRayLength = 1000.0f;
    static constexpr float kRayRise = 2.0f;
    static constexpr uint32_t kRayFilter = 9;

    // The closest hit of the ray from origin + (0, 2, 0) along direction for
    // kRayLength, skipping the bodies of `self` and `vehicle`. With a hit:
    // *target is the scene object hit (or null) and *point the hit point,
    // in the target's frame when there is one. False without a hit.
    static bool CastSpotRay(const tpk::mt::Vector& origin, const tpk::mt::Vector& direction,
                            const xgs::game::SceneObject* self, const xgs::game::SceneObject* vehicle,
                            tpk::mt::Vector* point, xgs::game::SceneObject** target);
    // Removes the previous marker (when alive) and creates the new one at
    // the point (in the target's frame when there is a target), coloured by
    // how the target stands to the spotter; then RequestSpot with the
    // marker's world position. True when the peers are to be sent the spot
    // event.
    bool PlaceSpot(const tpk::mt::Vector& point, xgs::game::SceneObject* target, xgs::game::SceneObject* spotter,
                   bool send);
    // Keeps what the peers are sent; false (nothing kept) unless `send` (an
    // online game's local player soldier).
    bool RequestSpot(const tpk::mt::Vector& point, const tpk::mt::Vector& worldPosition,
                     xgs::game::SceneObject* target, bool send);
    SpotEffect* GetSpot() const;
    void Release();

    tpk::mt::Vector spotPosition{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector spotWorldPosition{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::ut::WeakPtr<xgs::game::SceneObject> spotTarget;

private:
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_spot;
};

class SoldierSpotlights {
public:
    static constexpr const char16_t* kKey = u"soldier_spotlight";
    static constexpr const char16_t* kMask = u"SpotlightMask01.dds";

    struct Entry {
        tpm::ModelLocator locator;
        bool followsLocator = false;  // false: the soldier's matrix
        Spotlight light;
    };

    // One lamp per entry of the key; none when it is absent.
    void Initialize(AnimationModel& model, const tpk::TpoDocument& parameters, const tpk::mt::Matrix& world);
    // Every frame after the model's transform.
    void Update(const tpk::mt::Matrix& soldierWorld, bool lit);
    // The lamps with their textures and occlusion objects.
    void Release();

    // Each lamp stays where it was made: the occlusion library points at it.
    std::vector<std::unique_ptr<Entry>> entries;
};
