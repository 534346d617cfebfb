#pragma once
// A large nest that releases enemies from several openings at once and shows
// its damage in stages before it collapses: a game object (it never moves)
// with an animated model whose ragdoll takes the hits, one ObjectGenerator
// per entry of "generator" (each at the model point that entry names), a
// running sound, and the animations of "damage_animation" played stage by
// stage as its durability falls (stage = (1 - durability / maximum) x 4,
// one stage per finished animation, never stage 4 alive). Once dead it plays
// the remaining stages, then "dead", and is removed 90 s into that. Its
// animation events "崩壊エフェクト小/中/大" throw dust and shake the cameras.
// Between peers it sends its running action and stage in one small integer.
//
// Created by name ("BigNest") from its parameter file. Main thread, inside
// the scene passes. The nest owns its model, ragdoll, generators and sounds.
// Seconds for the action clock, world units.
#include <cstdint>
#include <memory>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "audio_media/sound/SePreset.h"
#include "game/enemies/nests/NestEffects.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/ObjectGenerator.h"
#include "game/objects/StateMachine.h"

namespace tpk {
class SerialStream;
}

class BigNest : public GameObjectBase {
public:
    static constexpr const char16_t* kCentreLocator = u"中心位置";
    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyDamageAnimation = u"damage_animation";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeyGenerator = u"generator";
    static constexpr const char16_t* kKeySeTable = u"se_table";
    static constexpr const char16_t* kEventSmall = u"崩壊エフェクト小";
    static constexpr const char16_t* kEventMedium = u"崩壊エフェクト中";
    static constexpr const char16_t* kEventLarge = u"崩壊エフェクト大";
    static constexpr uint32_t kGeneratorSetting = 0x20100;
    static constexpr uint32_t kRagdollLayer = 15;
    static constexpr uint8_t kDamageResult = 0x20;
    static constexpr int32_t kFinalStage = 4;
    static constexpr float kRemoveAfter = 90.0f;  // seconds into destroy
    // Registration indices of the actions (also sent between peers).
    static constexpr uint8_t kActionStages = 0;
    static constexpr uint8_t kActionDestroy = 1;

    // Any creation record will do (spawners hand the game object's).
    using InitParam = xgs::game::SceneObject::InitParamBase;

    // One opening: its generator and the model point it spawns at.
    struct Opening {
        ObjectGenerator generator;
        tpm::ModelLocator spawn;
        bool hasSpawn = false;
    };

    explicit BigNest(InitParam& param);
    ~BigNest() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo& damage) override;

    void ApplyLevel(float level);
    // The network part's children: generator i for every index below the count.
    ObjectGenerator* GetChild(int32_t index) override;
    // One small integer: the running action's index | the stage (0..4) x 2.
    bool Serialize(tpk::SerialStream& stream) const;
    // Takes the owner's stage; switches to destroy when the owner did (never back).
    void Deserialize(tpk::SerialStream& stream);

    void ActionStages(int32_t phase, void* a, void* b);
    void ActionDestroy(int32_t phase, void* a, void* b);
    bool IsRunning(void (BigNest::*action)(int32_t, void*, void*)) const { return agent.IsRunning(action); }
    float ActionTime() const { return stateRecord.time; }

    // The animation events' work.
    void OnCollapseSmall(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnCollapseMedium(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    void OnCollapseLarge(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);

    AnimationModel& Model() { return model; }
    int32_t GetMainLayer() const { return mainLayer; }
    size_t GetGeneratorCount() const { return openings.size(); }
    const Opening& GetOpening(size_t i) const { return *openings[i]; }

    float effectScale = 1.0f;
    uint8_t active = 0;
    uint8_t deathHandled = 0;
    int32_t stage = 0;
    int32_t remoteStage = 0;
    int32_t dirtThrown = 0;  // hit dirt effects made (tests read it)
    int32_t hitSounds = 0;   // hit sounds asked for (tests read it)

private:
    // Plays damage_animation entry k (a missing entry counts as absent).
    void PlayStage(int32_t k);
    tpk::mt::Vector CentrePosition() const;
    void CollapseNearBodies(float strength, float size);
    void SpawnDust(const tpk::mt::Vector& point, const tpk::mt::Vector& direction, float size);

    AnimationModel model;
    RagdollController ragdoll;
    NodeTargetList nodeTargets;
    std::vector<std::unique_ptr<Opening>> openings;
    StateMachineTable stateRecord;
    StateMachineTable::Agent<BigNest> agent;
    tpm::ModelLocator centre;
    bool hasCentre = false;
    int32_t mainLayer = -1;
    std::vector<std::u16string> stageAnimations;
    nests::SeList seList;
};
