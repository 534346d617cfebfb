#pragma once
// The walker's weapons: scene objects that ride their walker, copy its mount
// node's world matrix every step, aim by a rotation the walker lays on an
// aim node of its own model (pitch within [-pi/2, 0.4 pi], a side's mirrored
// yaw limits, giving up beyond 0.6 pi to the outer side), and fire bullets
// in bursts when the walker asks. A shot leaves along the wanted direction
// only while that lies near the barrel's axis (0.2 rad; 0.1 for the
// first-generation cannon's lobbed shot), else along the axis.
// Main thread only, inside the scene passes.
#include <cstdint>

#include "animation_physics/animation/AnimationModel.h"
#include "framework/scene/SceneObject.h"
#include "game/bullets/BulletBase.h"
#include "game/objects/StateMachine.h"
#include "graphics/model/MaterialAnimation.h"

class Rarari;

class Rarari_WeaponBase : public xgs::game::SceneObject {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase {};
    static constexpr float kPitchLeast = -1.5707964f, kPitchMost = 1.2566371f;
    static constexpr float kGiveUp = 1.8849556f, kYawMost = 2.1991148f;
    static constexpr float kBarrelCone = 0.2f, kLobbedBarrelCone = 0.1f;

    explicit Rarari_WeaponBase(InitParam& param);
    ~Rarari_WeaponBase() override;

    void SafeUpdate() override;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override { return true; }

    void Attach(Rarari* walker, const tpk::mt::Matrix* mount, int32_t side);
    virtual void SetStrength(float strength) { (void)strength; }
    virtual void OnOwnerDead() = 0;

    tpk::mt::Vector GetAimPoint();
    // (pitch delta, yaw delta) toward the target from `muzzle`; both 0 without one.
    void ComputeAimAngles(const tpk::mt::Matrix& muzzle, float& pitchDelta, float& yawDelta);
    void UpdateAim(const tpk::mt::Matrix& muzzle);
    // The wanted unit direction, or the barrel's axis when it lies more than
    // `cone` off it.
    static tpk::mt::Vector ClampToBarrel(const tpk::mt::Vector& wanted, const tpk::mt::Vector& axis, float cone);
    // One bullet from the muzzle toward the aim point; true when made.
    bool Shot();

    Rarari* Owner() const { return owner; }
    AnimationModel& Model() { return model; }

    int32_t mainLayer = -1;
    const tpk::mt::Matrix* mount = nullptr;
    int32_t side = 0;
    float pitch = 0.0f, yaw = 0.0f, roll = 0.0f;
    tpk::mt::Matrix aimRotation = tpk::mt::kIdentityMatrix;  // yaw, then pitch, then roll
    uint8_t fireTrigger = 0, fireRequest = 0, aiming = 0, aimLocked = 0, busy = 0;
    float range = 0.0f;
    bool ballistic = false;
    float aimSpeed = 0.0f;
    int32_t team = -1;
    uint64_t seed = 0;
    tpk::mt::Vector aimPoint{0.0f, 0.0f, 0.0f, 1.0f};
    // The firing sequence's record, the kind's bullet and its spread.
    StateMachine::RunRecord record;
    float spread = 0.0f;
    xgs::game::SceneObject::FactoryBase* bulletFactory = nullptr;
    BulletBase::InitParam bullet;
    tpm::ModelLocator muzzle;
    tpk::mt::Matrix muzzleMatrix;
    int32_t shotsFired = 0;
    int32_t shotsAlongAxis = 0;  // shots that left along the barrel instead of the wanted line

protected:
    // The base's strength part: bullet class, owner, team and custom block.
    void SetBullet(const char16_t* className);
    void StepKind(const xgs::game::UpdateContext& context);
    tpm::MaterialAnimation materials;
    Rarari* owner = nullptr;
    AnimationModel model;
};

// The first-generation cannon: three seconds of charge, one lobbed plasma shot.
class Rarari301_Cannon : public Rarari_WeaponBase {
public:
    explicit Rarari301_Cannon(InitParam& param);
    void Update(const xgs::game::UpdateContext& context) override;
    void SetStrength(float strength) override;
    void OnOwnerDead() override { agent.ChangeState(&Rarari301_Cannon::State_Dead); }
    void State_Idle(int32_t phase, void* a, void* b);
    void State_Charge(int32_t phase, void* a, void* b);
    void State_Fire(int32_t phase, void* a, void* b);
    void State_Dead(int32_t phase, void* a, void* b);
    bool IsState(void (Rarari301_Cannon::*s)(int32_t, void*, void*)) const { return agent.IsRunning(s); }
    StateMachine::Agent<Rarari301_Cannon> agent;
};

// The first-generation gatling: three seconds' wind-up, ten seconds of a
// round every fourth step, five to cool down.
class Rarari301_Gatling : public Rarari_WeaponBase {
public:
    explicit Rarari301_Gatling(InitParam& param);
    void Update(const xgs::game::UpdateContext& context) override;
    void SetStrength(float strength) override;
    void OnOwnerDead() override { agent.ChangeState(&Rarari301_Gatling::State_Dead); }
    void State_Idle(int32_t phase, void* a, void* b);
    void State_WindUp(int32_t phase, void* a, void* b);
    void State_Fire(int32_t phase, void* a, void* b);
    void State_CoolDown(int32_t phase, void* a, void* b);
    void State_Dead(int32_t phase, void* a, void* b);
    bool IsState(void (Rarari301_Gatling::*s)(int32_t, void*, void*)) const { return agent.IsRunning(s); }
    StateMachine::Agent<Rarari301_Gatling> agent;
    int32_t countdown = 0, interval = 3;
};
