/*
 * Carries a case from ejection to removal. The constructor clones a body, gives it the ejection
 * pose and speeds, and hooks the case up as its contact listener. The physics step then reports
 * touches through one atomic flag, while Update copies the body's pose to the scene object, turns
 * the flag into a click and counts steps. The destructor unhooks the listener and the body.
 * Without a body the step count alone still ends the case.
 */
#include "game/bullets/ShellCase_RB.h"

#include <cmath>

#include "animation_physics/physics/HktReader.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/text/DebugPrint.h"
#include "platform/physics/World.h"

uint32_t ShellCase_RB::LifeFor(int32_t fireInterval) {
    // Compared unsigned: a negative product counts as very long.
    const int64_t steps = (static_cast<int64_t>(fireInterval) + 2) * 30;
    // The product is formed in 64 bits, so no interval can overflow it. Interval 5 gives 7 x 30 =
    // 210, interval 1 gives 90 and is raised to 120, interval 60 gives 1860 and is cut to 300.
    if (steps < 0 || steps > kLongestLife) return kLongestLife;
    return steps < kShortestLife ? kShortestLife : static_cast<uint32_t>(steps);
}

ShellCase_RB::ShellCase_RB(InitParam& param) : ShellCaseBase(param), m_life(LifeFor(param.interval)) {
    const pal::physics::PhysicsSystemData* system = param.collision ? param.collision->GetFirstPhysicsSystem() : nullptr;
    if (system && !system->bodies.empty() && system->bodies[0]) m_body = system->bodies[0]->Clone();
    if (!m_body) {
        tpk::DebugPrint("ShellCase_RB: no body in the collision file; the case stays where it was ejected\n");
        return;
    }
    const pal::physics::Transform placed = xgs::havok::MatrixToTransform(GetWorld());
    m_body->SetPositionAndRotation(placed.translation, placed.rotation);
    m_body->SetLinearVelocity(xgs::havok::ToPhysics(param.velocity));
    const tpk::mt::Vector& spin = param.angularVelocity;
    m_body->SetAngularVelocity({spin.x * kSpinScale, spin.y * kSpinScale, spin.z * kSpinScale, spin.w});
    m_body->SetCollisionFilterInfo(kFilterInfo);
    m_body->SetQualityType(pal::physics::kQualityDebrisSimpleToi);
    // Pose, speeds, filter and listener are all in place before the body joins the world, so its
    // first physics step already runs with them.
    m_body->AddContactListener(this);
    const xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    if (pal::physics::World* world = holder ? holder->GetWorld() : nullptr) world->AddEntity(m_body.Get(), true);
}

ShellCase_RB::~ShellCase_RB() {
    if (!m_body) return;
    // The listener goes first: the body may have other holders, and it must not keep a pointer to
    // a destroyed case.
    m_body->RemoveContactListener(this);
    if (pal::physics::World* world = m_body->GetWorld()) world->RemoveEntity(m_body.Get());
    m_body.Release();
}

void ShellCase_RB::ContactPointCallback(pal::physics::ContactPointEvent&) {
    m_contacted.store(true, std::memory_order_relaxed);
}

void ShellCase_RB::FetchForPass(uint8_t pass, int stage) const {
    if (pass != UpdateFlags::Update) {
        ShellCaseBase::FetchForPass(pass, stage);
        return;
    }
    // The update reads the case's own fields, then its body's record, then
    // the body's transform and velocity.
    if (stage == 0) {
        __builtin_prefetch(&m_body);
        __builtin_prefetch(&m_previous_velocity);
    } else if (m_body) {
        m_body->FetchForRead(stage - 1);
    }
}

void ShellCase_RB::Update(const xgs::game::UpdateContext&) {
    if (m_body) {
        tpk::mt::Matrix world;
        xgs::havok::TransformToMatrix(world, m_body->GetTransform());
        SetWorld(world);
        const tpk::mt::Vector velocity = xgs::havok::FromPhysics(m_body->GetLinearVelocity());
        // Any number of contact points between two steps is one contact.
        if (m_contacted.exchange(false, std::memory_order_relaxed)) {
            // Compares speeds, not directions: 3.0 to 2.2 clicks, 3.0 to 2.8 does not, and a
            // bounce that keeps its speed is silent.
            const float change = std::fabs(tpk::mt::Vec3Length(m_previous_velocity) - tpk::mt::Vec3Length(velocity));
            if (change > kClickSpeedChange && m_bounce_se.cueId != audio::kNoCue) {
                const tpk::mt::Vector at = world.GetRow(3);
                const float position[4] = {at.x, at.y, at.z, 1.0f};
                audio::SePreset::PlayAt(&m_bounce_se, position, nullptr);
            }
        }
        m_previous_velocity = velocity;
    }
    // Tests the count from before the increment: with a life of 120, the 122nd update removes the
    // case.
    if (m_step_count++ > m_life) Remove();
}
