#pragma once
// The delivery container a Transporter carries under it. While carried it
// is a rider of the ship that the ship puts on its container node every
// step. Once dropped it becomes a heavy box body (mass 1e7, filter 6) that
// falls, passes through breakable map objects of crash-holder kinds 2, 4, 5
// and 6, never rises faster than 10 units a second and knocks (a sound) on
// a contact that changed its velocity by more than 0.5. When it has
// settled (slower than 1.2 after 5 s) or after 30 s it opens: a yellow HUD
// ring marks the spot, the cargo is made at the middle of its bottom face
// facing back, joins team 5, and a cargo vehicle is set up and handed to
// the recipient (online: registered under the ship's key); then the
// container removes itself.
//
// Made from a parameter file ("Transporter_Container") by the ship. Main
// thread, inside the scene passes; the contact callback runs inside the
// physics step and only sets the contact flag or disables a contact point.
// The container owns its model, shape and body. World units, velocities of
// the body in units a second, state clocks in seconds.
#include <atomic>
#include <cstdint>
#include <string>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/StateMachine.h"
#include "game/vehicles/SupportCraft.h"
#include "platform/physics/Body.h"
#include "platform/physics/Shape.h"

class Transporter_Container : public GameObjectBase, public pal::physics::ContactListener {
public:
    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kBoxEntry = u"剛体";
    static constexpr const char16_t* kKnockSound = u"コンテナ衝突";
    static constexpr int32_t kTeam = 5;
    static constexpr uint32_t kFilterInfo = 6;
    // Nothing that hits the box moves it much; yet no heavier than our
    // physics layer's contact solver still holds up on the ground (a box of
    // 1e8 or more falls through the map).
    static constexpr float kMass = 1e7f;
    static constexpr float kAngularDamping = 1000.0f;
    static constexpr float kFriction = 0.3f;
    static constexpr float kMaxRise = 10.0f;
    static constexpr float kKnockChange = 0.5f;
    static constexpr float kSettleSeconds = 5.0f;
    static constexpr float kGiveUpSeconds = 30.0f;
    static constexpr float kRestingSpeedSquared = 1.4399998f;  // 1.2 squared
    // The HUD marker of the opening: kind 1 (a point), radius, steps, yellow.
    static constexpr float kMarkerRadius = 50.0f;
    static constexpr int32_t kMarkerSteps = 300;

    using InitParam = GameObjectBase::InitParam;

    explicit Transporter_Container(InitParam& param);
    ~Transporter_Container() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void ContactPointCallback(pal::physics::ContactPointEvent& event) override;

    // The delivery order from the ship: who receives a vehicle, the cargo's
    // parameter file and its setup node (null: the vehicle's own).
    void SetDelivery(const tpk::ut::WeakPtr<xgs::game::SceneObject>& recipient, const char16_t* cargoClass,
                     const tpk::TpoValue* setup);
    void SetNetworkKey(const SupportNetworkRecord& key);
    // Starts the fall: the body joins the physics world.
    void Drop();

    bool IsPhysical() const { return m_physical; }
    bool IsFalling() const { return m_agent.IsRunning(&Transporter_Container::StateFalling); }
    pal::physics::RigidBody* Body() const { return m_body.Get(); }
    const tpk::mt::Vector& HalfExtents() const { return m_halfExtents; }
    const tpk::mt::Vector& CentreOffset() const { return m_centreOffset; }
    const StateMachine::RunRecord& StateRecord() const { return m_stateRecord; }
    int32_t Knocks() const { return m_knocks; }
    AnimationModel& Model() { return m_model; }

private:
    void StateIdle(int32_t phase, void* a, void* b);
    void StateFalling(int32_t phase, void* a, void* b);
    void Open();
    bool IsPassedThrough(const pal::physics::RigidBody* body) const;
    void ReadBox();

    AnimationModel m_model;
    StateMachine::RunRecord m_stateRecord;
    StateMachine::Agent<Transporter_Container> m_agent;
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_recipient;
    std::u16string m_cargoClass;
    const tpk::TpoValue* m_setup = nullptr;
    bool m_physical = false;
    bool m_hasKey = false;
    SupportNetworkRecord m_key;
    xgs::havok::PhysicsRef<pal::physics::Shape> m_shape;
    xgs::havok::PhysicsRef<pal::physics::RigidBody> m_body;
    tpk::mt::Vector m_halfExtents{1.0f, 1.0f, 1.0f, 0.0f};
    tpk::mt::Vector m_centreOffset{0.0f, 0.0f, 0.0f, 0.0f};
    std::atomic<bool> m_contactSeen{false};
    tpk::mt::Vector m_lastVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_knocks = 0;
};
