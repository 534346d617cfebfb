#pragma once
// The sweep of a shield bash. Its controller is never set up: it flies
// through no physics and hits nothing. It slides forward at its launch
// speed leaving a trail of expanding rings, and every step turns back each
// hostile bullet within its radius (its size) and hands it over to the
// bash's user: the bullet takes the user as its shooter and the user's team.
// A bullet moving against the bash is mirrored about the bash's direction;
// every handed-over bullet gets the bash's motion times the reflect speed
// as a push. Each bullet is turned once per bash. Once its life is over it
// emits no more rings but still moves and reflects, and it goes when the
// last ring has died.
//
// Custom parameter node ("Ammo_CustomParameter"), by position: 1 float
// reflect speed.
//
// Main thread; the ring render draws on the render thread. Owned by the
// scene's lists. World units, speeds per step, lives in steps.
#include <cstdint>
#include <set>

#include "game/bullets/BulletBase.h"
#include "game/effects/ParticleObject.h"

class ShieldBashBullet01 : public BulletBase {
public:
    using InitParam = BulletBase::InitParam;

    explicit ShieldBashBullet01(InitParam& param);
    ~ShieldBashBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;

    // The bash's user, from its own copy of the creation record.
    tpk::ut::WeakPtr<xgs::game::SceneObject> GetOwner() const override { return m_bash_param.m_owner; }

    // Turns one hostile controller back and hands it over, unless it was
    // turned before or lies beyond the bash's radius.
    void Reflect(BulletControl& controller);

    const BulletControl::InitParam& BashParam() const { return m_bash_param; }
    const tpk::mt::Vector& BashVelocity() const { return m_bash_velocity; }
    float ReflectSpeed() const { return m_reflect_speed; }
    int32_t Steps() const { return m_steps; }
    size_t ReflectedCount() const { return m_reflected.size(); }
    const ParticleEmitterCore& Ring() const { return m_ring.GetCore(); }

private:
    static void ReflectVisitor(BulletControl& controller, void* user);

    BulletControl::InitParam m_bash_param;
    tpk::mt::Vector m_bash_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_reflect_speed = 0.0f;
    int32_t m_steps = 0;
    ParticleRender m_ring;
    // By controller serial: a bullet made later where a turned one was
    // freed is still turned.
    std::set<uint64_t> m_reflected;
};
