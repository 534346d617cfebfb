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
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "framework/scene/SceneObject.h"
#include "game/bullets/BulletBase.h"
#include "game/bullets/MuzzleFlashBase.h"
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
    // The walker's death: bodies tagged with the team refuse no more hits
    // (the wreck's shield arm can be shot like the rest of it).
    void ReleaseBodies();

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
    int32_t soundsPlayed = 0;
    int32_t flashesMade = 0;
    // Material tracks of `material_animation` (-1 where the block has none).
    int32_t tracks[3] = {-1, -1, -1};
    // Set by a kind whose ragdoll bodies refuse hits (the shield): the
    // bodies carry property 2 with the team.
    uint8_t tagBodies = 0;
    RagdollController& Ragdoll() { return ragdoll; }

protected:
    // The base's strength part: bullet class, owner, team, custom block and
    // the hit sound.
    void SetBullet(const char16_t* className, const char16_t* hitSound);
    void StepKind(const xgs::game::UpdateContext& context);
    // A one-shot preset at `at`; the kept playback for the loops.
    xgl::anm::SoundPlaybackHandle PlayAt(const char16_t* name, const tpk::mt::Vector& at);
    // Plays a clip of the `main` layer once (false when the model has none).
    bool PlayClip(const char16_t* name);
    // True once the `main` layer's clip ended, or when there is none to wait for.
    bool ClipFinished();
    void PlayTrack(int32_t i, int32_t mode);
    void StopTrack(int32_t i);
    void StopTracks();
    // The gatlings' fire state: the loop starts on entry and stops on
    // leaving; a round every interval + 1 steps from the first step. True
    // once ten seconds have passed.
    bool GatlingFireStep(int32_t phase, int32_t& countdown, int32_t interval, xgl::anm::SoundPlaybackHandle& loop,
                         const char16_t* loopSound);
    tpm::MaterialAnimation materials;
    Rarari* owner = nullptr;
    AnimationModel model;
    RagdollController ragdoll;
    // The flash made at the muzzle on each shot (`muzzle_flash_class`, with
    // `muzzle_flash_param`); none without the key.
    xgs::game::SceneObject::FactoryBase* flashFactory = nullptr;
    MuzzleFlashBase::InitParam flash;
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

private:
    xgl::anm::SoundPlaybackHandle fireLoop;
};

// The first-generation launcher: three seconds' wind-up, four seconds of
// rockets, one every interval + 1 steps; the countdown runs on between
// bursts, so a burst's first rocket may wait up to one interval.
class Rarari301_Launcher : public Rarari_WeaponBase {
public:
    explicit Rarari301_Launcher(InitParam& param);
    void Update(const xgs::game::UpdateContext& context) override;
    void SetStrength(float strength) override;
    void OnOwnerDead() override { agent.ChangeState(&Rarari301_Launcher::State_Dead); }
    void State_Idle(int32_t phase, void* a, void* b);
    void State_WindUp(int32_t phase, void* a, void* b);
    void State_Fire(int32_t phase, void* a, void* b);
    void State_Dead(int32_t phase, void* a, void* b);
    bool IsState(void (Rarari301_Launcher::*s)(int32_t, void*, void*)) const { return agent.IsRunning(s); }
    StateMachine::Agent<Rarari301_Launcher> agent;
    int32_t countdown = 0, interval = 60;
};

// The second-generation cannon: opens, locks on a point 5 above the target,
// charges five seconds and fires one heavy rocket, then closes.
class Rarari401_Cannon : public Rarari_WeaponBase {
public:
    explicit Rarari401_Cannon(InitParam& param);
    void Update(const xgs::game::UpdateContext& context) override;
    void SetStrength(float strength) override;
    void OnOwnerDead() override { agent.ChangeState(&Rarari401_Cannon::State_Dead); }
    void State_Idle(int32_t phase, void* a, void* b);
    void State_Open(int32_t phase, void* a, void* b);
    void State_Charge(int32_t phase, void* a, void* b);
    void State_Fire(int32_t phase, void* a, void* b);
    void State_Close(int32_t phase, void* a, void* b);
    void State_Dead(int32_t phase, void* a, void* b);
    bool IsState(void (Rarari401_Cannon::*s)(int32_t, void*, void*)) const { return agent.IsRunning(s); }
    StateMachine::Agent<Rarari401_Cannon> agent;
};

// The second-generation gatling: its barrels spin up for nine seconds
// (spin +0.01 a step, at most 5) before ten seconds of fire, then spin down
// at 0.01 a step to 1 before it can fire again. The spin drives the
// barrels' animation (`v_roll_speed`) and the drive sound.
class Rarari401_Gatling : public Rarari_WeaponBase {
public:
    static constexpr float kSpinStep = 0.01f, kSpinMost = 5.0f, kSpinRest = 1.0f;
    static constexpr float kSpinUpTime = 9.0f;
    explicit Rarari401_Gatling(InitParam& param);
    ~Rarari401_Gatling() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void SetStrength(float strength) override;
    void OnOwnerDead() override { agent.ChangeState(&Rarari401_Gatling::State_Dead); }
    void State_Idle(int32_t phase, void* a, void* b);
    void State_SpinUp(int32_t phase, void* a, void* b);
    void State_Fire(int32_t phase, void* a, void* b);
    void State_SpinDown(int32_t phase, void* a, void* b);
    void State_Dead(int32_t phase, void* a, void* b);
    bool IsState(void (Rarari401_Gatling::*s)(int32_t, void*, void*)) const { return agent.IsRunning(s); }
    StateMachine::Agent<Rarari401_Gatling> agent;
    int32_t countdown = 0, interval = 4;
    int32_t rollSpeedVariable = -1;
    float spin = kSpinRest;

private:
    xgl::anm::SoundPlaybackHandle fireLoop, drive;
};

// The second-generation launcher: opens, aims a second, four seconds of
// rockets as the first generation's (the countdown kept between bursts),
// then closes.
class Rarari401_Launcher : public Rarari_WeaponBase {
public:
    explicit Rarari401_Launcher(InitParam& param);
    void Update(const xgs::game::UpdateContext& context) override;
    void SetStrength(float strength) override;
    void OnOwnerDead() override { agent.ChangeState(&Rarari401_Launcher::State_Dead); }
    void State_Idle(int32_t phase, void* a, void* b);
    void State_Open(int32_t phase, void* a, void* b);
    void State_Aim(int32_t phase, void* a, void* b);
    void State_Fire(int32_t phase, void* a, void* b);
    void State_Close(int32_t phase, void* a, void* b);
    void State_Dead(int32_t phase, void* a, void* b);
    bool IsState(void (Rarari401_Launcher::*s)(int32_t, void*, void*)) const { return agent.IsRunning(s); }
    StateMachine::Agent<Rarari401_Launcher> agent;
    int32_t countdown = 0, interval = 60;
};

// The shield arm: no bullets; raised once its walker met the enemy, it
// keeps facing the target. Its ragdoll bodies carry property 2, so the
// walker refuses hits on them until it dies.
class Rarari401_Shield : public Rarari_WeaponBase {
public:
    explicit Rarari401_Shield(InitParam& param);
    void Update(const xgs::game::UpdateContext& context) override;
    void OnOwnerDead() override { agent.ChangeState(&Rarari401_Shield::State_Dead); }
    void State_Waiting(int32_t phase, void* a, void* b);
    void State_Raised(int32_t phase, void* a, void* b);
    void State_Dead(int32_t phase, void* a, void* b);
    bool IsState(void (Rarari401_Shield::*s)(int32_t, void*, void*)) const { return agent.IsRunning(s); }
    StateMachine::Agent<Rarari401_Shield> agent;
};
