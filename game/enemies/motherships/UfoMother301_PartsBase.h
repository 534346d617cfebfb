#pragma once
// The common base of the parts a mothership 301 carries (its big cannons,
// cannons, panels and hatches): a game object of its own with its model,
// ragdoll and node targets, hung on the mothership's node "waist" by an
// attach matrix and following it every step (world = local x attach x spin
// x node), or falling free once a kind breaks it loose. Its light material
// eases toward a target colour; the mothership's death flashes every part
// once and fades it to black. The mothership commands its parts through the
// control flags below.
//
// Created by the mothership from its parts table (never by itself: each
// kind passes its low-detail flag); the mothership keeps weak handles, the
// part a plain pointer to the mothership, which it rides and which removes
// it with itself. Main thread only, inside the scene passes. Degrees for
// the attach rotation, world units, steps of 1/60 s.
#include <cstdint>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/animation/MaterialParameter.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "audio_media/sound/SePreset.h"
#include "game/objects/GameObjectBase.h"

class UfoMother301;
namespace xgl::anm {
class SoundPlayback;
}

class UfoMother301_PartsBase : public GameObjectBase {
public:
    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr float kDegrees = 0.017453292f;
    static constexpr float kFallPerStep = 0.002f;
    static constexpr float kDeathBlend = 0.02f;

    using InitParam = GameObjectBase::InitParam;

    UfoMother301_PartsBase(InitParam& param, bool lowDetail);
    ~UfoMother301_PartsBase() override;

    void SafeUpdate() override;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override { return true; }
    bool OnTeamChange(TeamID newTeam, bool registerTeam) override;
    int32_t Authority() const override { return 0; }

    // The panel's rotation for the mothership's serial state.
    virtual bool IsRotating() const { return false; }
    virtual float GetRotationAngle() const { return 0.0f; }
    virtual void SetRemoteRotationAngle(float angle) { (void)angle; }

    // Hangs the part on the mother's node: attach := Rx(a.x) Ry(a.y) Rz(a.z)
    // (degrees) with the offset as translation; the part rides the mother.
    static void Attach(UfoMother301_PartsBase* part, UfoMother301* mother, int32_t node,
                       const tpk::mt::Vector& degrees, const tpk::mt::Vector& offset);

    AnimationModel& Model() { return model; }
    RagdollController& Ragdoll() { return ragdoll; }
    NodeTargetList& NodeTargets() { return nodeTargets; }
    int32_t MainLayer() const { return mainLayer; }

    UfoMother301* mother = nullptr;
    int32_t node = -1;  // the mother's model node that carries the part
    uint8_t lowDetail = 0;
    uint8_t PartActiveFlag = 0;
    uint8_t PartAutoFireFlag = 0;
    uint8_t PartFireOnceFlag = 0;
    uint8_t PartSpareFlag = 0;
    uint8_t motherDeathSeen = 0;
    uint8_t bigCannonMarker = 0;
    uint8_t aimPointPosition = 0;
    uint8_t falling = 0;
    tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Matrix attachMatrix = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix spinMatrix = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix localMatrix = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix worldMatrix = tpk::mt::kIdentityMatrix;
    tpk::mt::Vector scroll{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector lightColour{2.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector targetLightColour{2.0f, 0.0f, 0.0f, 1.0f};
    float lightBlend = 0.01f;
    // Pose refreshes (ragdoll, node targets) done: tests read it.
    int32_t poseRefreshes = 0;

    // ---- Shared by the part kinds ----
    // The durability of a kind at strength: x = strength / 10 times the
    // parameter file's durability and the difficulty and player factors.
    float LevelDurability(float strength) const;
    // Plays a clip on the "main" layer at speed 1; false without the clip.
    bool PlayMain(const char16_t* clip) { return PlayMainClip(model, mainLayer, clip); }
    // The clip on "main" has played out (or the layer plays nothing).
    bool IsClipAtEnd() const { return IsMainClipAtEnd(model, mainLayer); }
    // The same for any model and layer (the mothership's own model too).
    static bool PlayMainClip(AnimationModel& model, int32_t layer, const char16_t* clip);
    static bool IsMainClipAtEnd(const AnimationModel& model, int32_t layer);
    // Plays a sound preset at a point; an unknown preset plays nothing.
    static void PlayPreset(const char16_t* name, const tpk::mt::Vector& at);
    // The same, keeping the playback (null when nothing plays).
    static tpk::ut::SmartPtr<xgl::anm::SoundPlayback> PlayPresetHeld(const char16_t* name, const tpk::mt::Vector& at);
    // Plays through the mother's sound throttle entry: only when no part
    // took the entry within its hold. Without a mother it plays.
    void PlayThrottled(int32_t entry, const char16_t* name, const tpk::mt::Vector& at);
    // The hit-sound gate every armed part shares: below 1 it plays and
    // holds for kDamageSoundHold steps.
    void DamageSound(const char16_t* name, const tpk::mt::Vector& at);
    // The flash of a destroyed part: white, fading to black quickly.
    void StartDestroyedLights();
    // Plays a preset at the part and counts it.
    void PlaySelf(const char16_t* name);
    // The armed kinds' damage reaction: true the first time the durability
    // is gone (the caller starts its destroyed action); otherwise the hit
    // sound through the gate (none for a null name).
    bool TakeDamage(const DamageInfo& damage, const char16_t* hitSound);
    // Entering the destroyed action: the flash and the sound.
    void EnterDestroyed(const char16_t* sound);
    // Entering the fall: the sound, and the part breaks loose.
    void EnterFall(const char16_t* sound);
    // A step of the guns' destroyed action: the contact smoke; true once
    // it has smoked kDestroyedSteps steps.
    bool StepDestroyed(int32_t step);
    static constexpr int32_t kDestroyedSteps = 300;
    // Panels and hatches: their action index as a one-byte event; and the
    // index of such an event when it names one of `count` actions (traced
    // and false otherwise).
    void SendActionIndex(uint8_t index, bool reliable);
    static bool ReadActionIndex(tpk::SerialStream& stream, int32_t count, const char16_t* who, uint32_t* index);
    // Smoke where the fallen part's bodies touch something, every 8th of
    // the first 180 steps.
    void DestroyedSmoke(int32_t step, float size);
    // The aim point of the live attack target (its first attack-target
    // entry, else its position); false without a live target.
    bool AimPoint(tpk::mt::Vector* at) const;
    // A sound preset as the bullets' hit sound (empty when unknown).
    static audio::SePreset HitSound(const char16_t* name);
    // A model node's world matrix; the part's own world for a node it lacks.
    tpk::mt::Matrix NodeWorld(int32_t node);
    // An offset of 1 to 4 floats; missing components from (0, 0, 0, 1).
    static tpk::mt::Vector ReadOffset(const tpk::TpoValue* value);

    static constexpr int32_t kDamageSoundHold = 60;
    // The half-angle of the cone below a falling gun its explosions fly in.
    static constexpr float kFallCone = 2.1991148f;
    int32_t damageSoundCooldown = 0;
    uint8_t destroyed = 0;  // the destroyed action was started
    int32_t soundsPlayed = 0;  // sounds the part started (tests read it)

protected:
    void BlendLights();

    AnimationModel model;
    RagdollController ragdoll;
    NodeTargetList nodeTargets;
    int32_t mainLayer = -1;
    MaterialParameter lightColourParameter;
    MaterialParameter scrollParameter;
    uint8_t attachedOnce = 0;

private:
    void OnContacts(const std::vector<RagdollController::Contact>& contacts);

    tpk::ut::SmartPtr<RagdollController::ContactCollectorBase> m_collector;
    RagdollController::Contact m_contact{};
    uint8_t m_hasContact = 0;
};
