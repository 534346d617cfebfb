#pragma once
// The scripted strikes a mission places to stage supporting fire at a
// point: DemoAirStrike sends one bombing plane over its own position and
// lives as long as the plane; DemoIndirectFire fires an artillery salvo at
// its own position and lives until its last shell is gone. Both mark the
// target on the HUD and draw their shots from a seed made of their
// position, so every peer that places a strike at one point sees the same
// pattern. Plain scene objects (no team, no durability), made by class name
// ("DemoAirStrike", "DemoIndirectFire") from a parameter blob; their world
// matrix is the strike point and direction.
//
// Main thread only, inside the scene passes. World units, speeds in units a
// step.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "framework/scene/SceneObject.h"
#include "game/bullets/ChildBulletEmitter.h"

// The emitter seed of a strike at `position`: the integer part of x y z.
// A product that is not a number or lies outside the int range gives
// INT32_MIN, the same on every peer (a plain cast of it is undefined).
int32_t AirStrikeSeed(const tpk::mt::Vector& position);
// The shot damage of a strike of `level`: the difficulty-scaled level x
// base / 10 x 0.8.
float AirStrikeDamage(float level, float base);

class DemoAirStrike : public xgs::game::SceneObject {
public:
    static constexpr int32_t kPlaneTeam = 2;
    // How far behind the strike point (along its z axis) the plane starts.
    static constexpr float kRunIn = 1000.0f;

    using InitParam = xgs::game::SceneObject::InitParamBase;

    explicit DemoAirStrike(InitParam& param);
    ~DemoAirStrike() override;

    void Update(const xgs::game::UpdateContext& context) override;
    // 0x80000004 (a float level): the plane's bombs take that level's
    // damage; accepted also once the plane is gone. Nothing else is handled.
    bool OnMessage(uint32_t code, void* payload) override;

    const tpk::ut::WeakPtr<xgs::game::SceneObject>& Plane() const { return m_plane; }

private:
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_plane;
    float m_baseDamage = 0.0f;
};

class DemoIndirectFire : public xgs::game::SceneObject {
public:
    static constexpr float kMarkerMinRadius = 30.0f;
    static constexpr int32_t kMarkerSteps = 300;

    using InitParam = xgs::game::SceneObject::InitParamBase;

    explicit DemoIndirectFire(InitParam& param);
    ~DemoIndirectFire() override;

    void Update(const xgs::game::UpdateContext& context) override;

    const ChildBulletEmitter& Emitter() const { return m_emitter; }

private:
    ChildBulletEmitter m_emitter;
};
