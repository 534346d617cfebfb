#pragma once
// The shell case that guns create by name ("ShellCase_RB"): the case model
// with a rigid body cloned from the first body of the first system of the
// gun's ".shkt" file, thrown with the gun's velocities and a tenfold spin,
// on layer 25 of the game's collision filter at debris quality. It follows
// its body every step, clicks when a contact changed its speed by more than
// 0.5 units per second in a step, and removes itself after (FireInterval +
// 2) x 30 steps, kept between 120 and 300, plus 2. A case without a body
// to clone (no collision file) lives out its life where it was ejected.
//
// Main thread; the contact callback may run inside the physics step and
// only sets the contact flag, which Update reads and clears after the step.
// Owned by the scene system; the case holds one reference on its body and
// takes it out of its world when destroyed. World units, seconds for
// velocities, steps of 1/60 s for the life.
#include <atomic>
#include <cstdint>

#include "animation_physics/physics/PhysicsCommon.h"
#include "game/bullets/ShellCaseBase.h"
#include "platform/physics/Body.h"

// The case's listener starts a cache line, and the case's own fields follow
// it on that line: the contact callback reads the listener's table pointer
// and sets the contact flag, and the update reads and writes the fields,
// every step of a crowd of cases.
struct alignas(64) ShellCaseListener : pal::physics::ContactListener {};

class ShellCase_RB : public ShellCaseBase, public ShellCaseListener {
public:
    using InitParam = ShellCaseBase::InitParam;
    static constexpr uint32_t kFilterInfo = 25;
    static constexpr float kSpinScale = 10.0f;
    static constexpr float kClickSpeedChange = 0.5f;
    static constexpr uint32_t kShortestLife = 120;
    static constexpr uint32_t kLongestLife = 300;

    explicit ShellCase_RB(InitParam& param);
    ~ShellCase_RB() override;

    void Update(const xgs::game::UpdateContext& context) override;
    void ContactPointCallback(pal::physics::ContactPointEvent& event) override;
    void FetchForPass(uint8_t pass, int stage) const override;

    // Steps to live for a gun's fire interval (steps).
    static uint32_t LifeFor(int32_t fireInterval);

    pal::physics::RigidBody* Body() const { return m_body.Get(); }
    uint32_t Life() const { return m_life; }

private:
    xgs::havok::PhysicsRef<pal::physics::RigidBody> m_body;
    uint32_t m_step_count = 0;
    uint32_t m_life = 0;
    std::atomic<bool> m_contacted{false};
    tpk::mt::Vector m_previous_velocity{0.0f, 0.0f, 0.0f, 1.0f};
};
