#pragma once
// The segments of a Vuvedo leg: game objects of their own that ride the
// walker, each spanning two skeleton nodes. Its foot places a part at the
// first node and turns it along the segment every step. A part can be shot
// off: it is then replaced by a broken instance of its class (the "_d"
// model and ragdoll) that keeps its place in the leg; when the walker dies
// every part falls off as a ragdoll.
//
// VuvedoFootParts_Joint is the plain segment; VuvedoFootParts_Toe deals
// damage around its "ダメージ判定" locator while the foot thrusts;
// VuvedoFootParts_Beam charges and sweeps a laser at the target.
//
// Created by name by the foot from the files its leg lists. Main thread
// only. World units, steps of 1/60 s.
#include <cstdint>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/ContactDamage.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Quaternion.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/ParticleObject.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/StateMachine.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "graphics/model/MaterialAnimation.h"
#include "platform/physics/Body.h"

class Vuvedo;
class VuvedoFoot;

class VuvedoFootParts_Base : public GameObjectBase, public pal::physics::ContactListener {
public:
    using InitParam = GameObjectBase::InitParam;

    static constexpr const char16_t* kRoot = u"元";
    static constexpr const char16_t* kTip = u"先";
    static constexpr const char16_t* kSeHit = u"dozoパーツ被弾";
    static constexpr const char16_t* kSeDestroyed = u"dozoパーツ破壊";
    static constexpr int32_t kScrollSteps = 480;
    static constexpr uint32_t kContactDisabled = 8;
    static constexpr float kKnockBack = 0.01f;
    static constexpr uint32_t kUncounted = 0x2000;
    // The body property (part index) of the first ragdoll body of a broken
    // part; an intact part's start at 0.
    static constexpr int32_t kBrokenBodyNumber = 200;
    static constexpr int32_t kHitEvent = 2;
    static constexpr int32_t kHitBatchSteps = 10;
    static constexpr uint16_t kFlagNoNetRecord = 0x40;

    explicit VuvedoFootParts_Base(InitParam& param);
    ~VuvedoFootParts_Base() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override { return true; }
    bool IsDamageable(const DamageInfo& damage) override;
    void OnDamageReaction(DamageInfo& damage) override;
    bool OnTeamChange(TeamID, bool) override { return true; }
    void ReceiveEvent(tpk::SerialStream& stream) override;
    void ContactPointCallback(pal::physics::ContactPointEvent& event) override;

    // 0 intact, 1 broken (dead from the start, the broken model).
    virtual void Initialize(int32_t broken);
    virtual void OnLevel(float level) { (void)level; }
    void SetLevel(float level);
    void Detach();
    void RollToward(const tpk::mt::Vector& point, float fraction);
    void SendHitEvent();
    // The scroll offset of a timer value: timer / 480.
    static float ScrollOffset(float timer) { return timer / static_cast<float>(kScrollSteps); }

    // The body, the foot and the nodes the part spans (set by its foot).
    void Attach(Vuvedo* owner, VuvedoFoot* leg, tpk::mt::Vector* first, tpk::mt::Vector* second);
    Vuvedo* Body() const { return body; }
    VuvedoFoot* Foot() const { return foot; }
    bool IsBroken() const { return broken != 0; }
    bool IsBrokenInstance() const { return brokenInstance == 1; }
    int32_t ModelVariant() const { return variant; }
    float Length() const { return length; }
    AnimationModel* Model() const { return model.Get(); }
    RagdollController* Ragdoll() const { return ragdoll.Get(); }
    // The axis from root to tip turned by the orientation (unit).
    tpk::mt::Vector Axis() const;

    tpk::mt::Vector rootOffset{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector tipOffset{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Quaternion orientation = tpk::mt::kIdentityQuaternion;
    tpk::mt::Vector* nodeA = nullptr;
    tpk::mt::Vector* nodeB = nullptr;
    uint8_t busy = 0, attacking = 0;
    float scrollTimer = 0.0f;
    float hitEffectFactor = 0.5f;
    int32_t modelSwaps = 0;  // tests and the bench read it
    int32_t hitEventsSent = 0;

protected:
    void SetupModel(int32_t which);
    void MakeDead();
    void PlaySe(const char16_t* name) const;

    Vuvedo* body = nullptr;
    VuvedoFoot* foot = nullptr;
    int32_t brokenInstance = 0;
    float length = 0.0f;
    int32_t variant = -1;
    uint8_t broken = 0;
    NodeTargetList nodeTargets;
    struct Scroll {
        int32_t mode = 0;
        tpm::MaterialParameter parameter;
    };
    std::vector<Scroll> scrolls;
    tpk::ut::SmartPtr<RagdollController> ragdoll;
    tpk::ut::SmartPtr<AnimationModel> model;
    tpk::ut::SmartPtr<RigidBodyContactDamageControl> contactDamage;
    net::HitSyncBuffer hits;
    int32_t hitCountdown = 0;
};

class VuvedoFootParts_Joint : public VuvedoFootParts_Base {
public:
    explicit VuvedoFootParts_Joint(InitParam& param) : VuvedoFootParts_Base(param) {}
};

class VuvedoFootParts_Toe : public VuvedoFootParts_Base {
public:
    static constexpr const char16_t* kDamagePoint = u"ダメージ判定";
    explicit VuvedoFootParts_Toe(InitParam& param) : VuvedoFootParts_Base(param) {}
    void Update(const xgs::game::UpdateContext& context) override;
    void Initialize(int32_t broken) override;
    void OnLevel(float level) override;

    tpk::mt::Vector damagePoint{0.0f, 0.0f, 0.0f, 1.0f};
    float damageRadius = 0.0f;
    DamageInfo strike;
    HitSet alreadyHit;
    int32_t strikeQueries = 0;  // tests read it
};

class VuvedoFootParts_Beam : public VuvedoFootParts_Base {
public:
    static constexpr const char16_t* kKeyBullet = u"bullet_class";
    static constexpr const char16_t* kKeyBulletParam = u"bullet_custom_param";
    static constexpr const char16_t* kMuzzle = u"発射口";
    static constexpr const char16_t* kSeCharge = u"dozoレーザーチャージ";
    static constexpr const char16_t* kSeFire = u"dozoレーザー照射";
    static constexpr int32_t kChargeSteps = 240;
    static constexpr int32_t kFireSteps = 600;
    static constexpr int32_t kActionBase = 3;

    // What a level sets (10 the reference).
    struct Levels {
        int32_t delayMin = 0, delayMax = 0;
        float damping = 0.0f, turn = 0.0f, range = 0.0f, damage = 0.0f, width = 0.0f;
    };
    static Levels LevelsOf(float level);
    // Whether sequence s is newer than the last one in 8-bit serial order.
    static bool IsNewer(int8_t last, int8_t s) {
        const int32_t d = (static_cast<uint8_t>(s) - static_cast<uint8_t>(last)) & 0xFF;
        return d >= 1 && d <= 127;
    }

    explicit VuvedoFootParts_Beam(InitParam& param);
    ~VuvedoFootParts_Beam() override;
    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Initialize(int32_t broken) override;
    void OnLevel(float level) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;
    bool Serialize(tpk::SerialStream& stream);
    void Deserialize(tpk::SerialStream& stream);
    void SendActionEvent();
    void ApplyActionEvent(int32_t action, int8_t sequence);

    void State_BeamWait(int32_t phase, void* a, void* b);
    void State_BeamCharge(int32_t phase, void* a, void* b);
    void State_BeamFire(int32_t phase, void* a, void* b);
    using Action = void (VuvedoFootParts_Beam::*)(int32_t, void*, void*);
    bool IsAction(Action action) const { return agent.IsRunning(action); }
    uint8_t ActionIndex() const { return agent.GetCurrentActionIndex(); }
    const BulletBase::InitParam& BulletRecord() const { return bullet; }

    int32_t delay = 0, delayMin = 0, delayMax = 0;
    tpk::mt::Vector aim{0.0f, 0.0f, 1.0f, 1.0f};
    tpk::mt::Vector aimVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    float turnAcceleration = 0.0f, damping = 0.0f;
    float range = 0.0f;
    int32_t chargeSteps = kChargeSteps;
    int8_t sequence = 0;
    int32_t syncCounter = 0;
    int32_t shots = 0;  // tests read it

private:
    tpk::mt::Vector MuzzlePosition();
    bool TargetPoint(tpk::mt::Vector& out) const;

    StateMachineTable record;
    StateMachineTable::Agent<VuvedoFootParts_Beam> agent;
    tpm::ModelLocator muzzle;
    ParticleRender glow;
    xgs::game::SceneObject::FactoryBase* factory = nullptr;
    BulletBase::InitParam bullet;
    xgl::anm::SoundPlaybackHandle chargeSound, fireSound;
};
