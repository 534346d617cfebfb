#pragma once
// The holder of the running scene's physics world: the scene system creates
// the world when a scene begins, steps it once per fixed step, empties it
// (phantoms, then bodies; the world's fixed body stays) and releases it when
// the scene ends. The holder also keeps the collision filter that
// CollisionFilter stores in it, and every world it builds picks that filter
// up. Gravity (0, -14.7, 0); the broad phase is tuned for the box from
// -1000 to 1000 on each axis, and bodies beyond it go on simulating.
//
// Main thread. The process's holder is registered as the scene's (GetScene)
// by the physics services; tests make their own. The holder owns the world;
// it does not own the filter or the system.
#include <vector>

#include "base/math/Vector.h"
#include "framework/scene/SceneHooks.h"
#include "platform/physics/World.h"

namespace xgs::havok {
class System;
}

namespace xgs::game {

class PhysicsWorld;

// Something the holder steps on the owner thread just before every world
// step (a vehicle's wheels: casts, suspension and friction), so that the
// world itself keeps walking its bodies (no library action). Main thread;
// the holder does not own it: a member leaves its holder's list when it is
// destroyed, and a holder that goes first lets go of its members.
class PhysicsPreStep {
public:
    PhysicsPreStep() = default;
    PhysicsPreStep(const PhysicsPreStep&) = delete;
    PhysicsPreStep& operator=(const PhysicsPreStep&) = delete;
    virtual ~PhysicsPreStep();
    virtual void PreWorldStep(pal::physics::World& world, float seconds) = 0;
    // The holder whose list holds this one, null when none.
    PhysicsWorld* GetPreStepHolder() const { return m_preStepHolder; }

private:
    friend class PhysicsWorld;
    PhysicsWorld* m_preStepHolder = nullptr;
};

class PhysicsWorld final : public PhysicsWorldHooks {
public:
    static constexpr float kGravity = -14.7f;
    static constexpr float kWorldExtent = 1000.0f;

    PhysicsWorld() = default;
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Keeps the system and builds a new world, replacing any earlier one.
    // Always true.
    bool Create(havok::System* system);
    // Releases the world.
    void Destroy();

    // The scene system's hooks.
    bool CreateWorld() override;
    bool HasWorld() const override { return static_cast<bool>(m_world); }
    void StepWorld(float seconds) override;
    void EmptyWorld() override;
    void ReleaseWorld() override { Destroy(); }

    pal::physics::World* GetWorld() const { return m_world.Get(); }

    // The pre-step list, stepped in the order of adding. Adding one twice
    // keeps one entry (one in another holder's list moves here); removing
    // one that is not there is false. The list outlives the world.
    void AddPreStep(PhysicsPreStep* step);
    bool RemovePreStep(PhysicsPreStep* step);
    bool HasPreStep(const PhysicsPreStep* step) const;
    size_t GetPreStepCount() const { return m_preSteps.size(); }
    havok::System* GetSystem() const { return m_system; }
    // The filter slot (not counted here: CollisionFilter owns the filter).
    const pal::physics::GroupFilter* GetFilter() const { return m_filter; }
    void SetFilter(const pal::physics::GroupFilter* filter) { m_filter = filter; }

    // The holder of the running scene, null when none is registered.
    static PhysicsWorld* GetScene();
    static void SetScene(PhysicsWorld* holder);
    // Helper threads each world made from now on shares its narrow phase
    // with (0, the default: none); the game program gives it the
    // processors its main thread leaves idle while it steps the world.
    static void SetNarrowPhaseHelpers(int32_t count);
    static int32_t GetNarrowPhaseHelpers();
    // The running scene's world gravity in units per second squared (w 0);
    // (0, kGravity, 0) while no scene world runs.
    static tpk::mt::Vector SceneGravity();

private:
    havok::System* m_system = nullptr;
    const pal::physics::GroupFilter* m_filter = nullptr;
    pal::physics::Ref<pal::physics::World> m_world;
    std::vector<PhysicsPreStep*> m_preSteps;
};

}  // namespace xgs::game
