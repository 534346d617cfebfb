#pragma once
// The common part of the small turrets that ride the battery panels of
// mothership 401 (UfoMother401_Panel01). The panel places a battery on its
// mounting point every step, hands it its strength and switches its fire on
// only while it is docked, armed and alive. A battery takes the nearest
// hostile as its target, counts down a random number of steps while that
// target is in range and then attacks it (the kinds differ in timing,
// bullets and pattern). Shot to pieces it burns on its panel for 120 to 239
// steps, then comes off, falls, explodes and removes itself.
//
// One action table holds the base's two actions (destroyed, falling) and
// the kind's after them; the index travels to the copies in events whose
// head is index + 5. Created by name from a parameter file by its panel,
// which it rides. Main thread only, inside the scene passes. Steps of
// 1/60 s unless a name says seconds; world units; radians.
#include <array>
#include <cstdint>
#include <memory>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "audio_media/sound/SePreset.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/ParticleObject.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/StateMachine.h"

class UfoMother401_GunBatteryBase : public GameObjectBase {
public:
    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeySeTable = u"se_table";
    static constexpr const char16_t* kKeyBulletFactory = u"BulletFactory";
    static constexpr const char16_t* kKeyBulletCustom = u"BulletCustomParam";
    static constexpr const char16_t* kMuzzleLocator = u"発射口";
    // The node the model's turret hangs from: turned so that its -y axis
    // looks where the battery aims.
    static constexpr const char16_t* kTurretNode = u"turret";

    static constexpr int32_t kBurnBase = 120;
    static constexpr int32_t kFallBase = 180;
    static constexpr int32_t kFireEvery = 16;
    static constexpr int32_t kFireSteps = 180;
    static constexpr float kFireSize = 4.0f;
    static constexpr int32_t kBlastLead = 60;
    static constexpr float kBlastSize = 10.0f;
    static constexpr float kFallPerStep = 0.002f;
    static constexpr float kTurretTurn = 0.04f;
    // Events: head = action index + 5; lower heads are other events.
    static constexpr int32_t kActionEventBase = 5;
    // Strength at or below 0 would zero every formula: it counts as this.
    static constexpr float kMinStrength = 0.1f;

    // se_table entries.
    enum Sound : int32_t { kSoundHit, kSoundDestroyed, kSoundExplosion, kSoundShot, kSoundBullet, kSoundMarked, kSounds };
    // The base's actions; the kinds' follow.
    enum BaseAction : uint32_t { kActionDestroyed, kActionFalling, kBaseActions };

    using InitParam = GameObjectBase::InitParam;

    explicit UfoMother401_GunBatteryBase(xgs::game::SceneObject::InitParamBase& param);
    ~UfoMother401_GunBatteryBase() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;

    virtual void OnStrengthSet(float strength) { (void)strength; }
    virtual void ActionDestroyed(int32_t phase, void* a, void* b);
    virtual void ActionFalling(int32_t phase, void* a, void* b);
    virtual void OnOtherEvent(int32_t head, tpk::SerialStream& stream) {
        (void)head;
        (void)stream;
    }
    virtual void WriteActionPayload(tpk::SerialStream& stream, uint32_t index) = 0;
    virtual void ReadActionPayload(tpk::SerialStream& stream, uint32_t index) = 0;

    // Durability := strength / 10 x the file's durability x the difficulty's
    // and the player count's factors; then OnStrengthSet.
    void SetStrength(float strength);
    // The mounting point's world matrix, every step; ignored once detached.
    void SetPlacement(const tpk::mt::Matrix& world);
    // Every ragdoll body leaves the physics world (its panel was released).
    void RemoveRagdollFromWorld();
    bool IsRagdollInWorld() const;
    // Announces the current action to the copies (online owner only).
    void SendActionEvent();

    void ChangeAction(uint32_t index) { m_action.ChangeAction(index); }
    uint8_t CurrentActionIndex() const { return m_action.GetCurrentActionIndex(); }
    int32_t ActionSteps() const { return m_actionRecord.steps; }
    float ActionTime() const { return m_actionRecord.time; }
    uint64_t ActionCount() const { return m_actionRecord.table.Count(); }
    RagdollController& Ragdoll() { return m_ragdoll; }
    // Times each se_table entry was played (tests read them).
    int32_t SoundCount(int32_t entry) const;
    bool IsGlowing() const { return glowOn != 0; }
    bool HasModel() const { return m_model.IsCreated() && m_muzzle.IsValid(); }
    const BulletBase::InitParam& BulletRecord() const { return bulletRecord; }
    xgs::game::SceneObject::FactoryBase* BulletFactory() const { return m_bulletFactory; }

    // The muzzle's world position (the battery's own without the locator).
    tpk::mt::Vector MuzzlePoint() const;
    // Unit direction from the muzzle to the live target; straight down along
    // the battery's up axis without one (false then).
    bool AimDirection(tpk::mt::Vector& out) const;

    uint8_t destroyed = 0;
    uint8_t deathHandled = 0;
    uint8_t detached = 0;
    uint8_t fireEnabled = 0;
    uint8_t glowOn = 0;
    tpk::mt::Vector motion{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t burnDuration = 0;
    int32_t fallDuration = 0;
    // The kind's values (set by OnStrengthSet and the kind's constructor).
    float range = 500.0f;
    int32_t intervalMin = 0;
    int32_t intervalMax = 1;
    int32_t fireCountdown = 0;
    float aimCone = 0.0f;
    // Counts for the tests.
    int32_t bulletsFired = 0;
    int32_t soundedBullets = 0;
    int32_t fires = 0;
    int32_t blasts = 0;
    int32_t eventsDropped = 0;

protected:
    // Registers the kind's actions after the base's (the kind's agent is
    // the shared one: the indices are what the peers exchange).
    template <typename T>
    void AddKindActions(T* kind, std::initializer_list<typename StateMachineTable::ActionTable::Function<T>::Method> actions) {
        m_actionRecord.table.AddMethods(kind, actions);
    }
    // A new interval: minimum + rand(maximum - minimum), first generator.
    int32_t DrawInterval();
    // One idle step: while fire is enabled and the live target (or its
    // carrier) is within range, the countdown runs; true when it ran out
    // (it is then reset to a new interval).
    bool CountDown();
    // One bullet from the muzzle along `direction`, with the battery's team;
    // se_table entry `soundEntry` goes with it (-1: none).
    void FireBullet(const tpk::mt::Vector& direction, int32_t soundEntry);
    void SetGlow(bool on);
    // The record's defaults with the file's custom parameter kept.
    void ResetBulletRecord();
    // The payload of a kind's attack action: the countdown past the
    // interval's minimum (an integer), and its reading on a copy.
    void WriteCountdown(tpk::SerialStream& stream) const;
    void ReadCountdown(tpk::SerialStream& stream);
    void PlaySound(int32_t entry);
    xgl::anm::SoundPlaybackHandle StartSound(int32_t entry);
    // The kinds' k = strength / 10 and the attack scale (A x P).
    float AttackScale() const;

    AnimationModel m_model;
    RagdollController m_ragdoll;
    NodeTargetList m_nodeTargets;
    std::unique_ptr<ParticleRender> m_glow;
    audio::SePresetList m_sounds;
    tpm::ModelLocator m_muzzle;
    int32_t m_turretNode = -1;
    tpk::mt::Vector m_turretAim{0.0f, -1.0f, 0.0f, 0.0f};
    StateMachineTable m_actionRecord;
    StateMachineTable::Agent<UfoMother401_GunBatteryBase> m_action;
    BulletBase::InitParam bulletRecord;
    xgs::game::SceneObject::FactoryBase* m_bulletFactory = nullptr;
    std::array<int32_t, kSounds> m_soundCounts{};

private:
    void AimTurret();
};
