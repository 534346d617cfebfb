#pragma once
// A nest that stands on the map and releases enemies: a game object (it never
// moves) with an animated model whose ragdoll takes the hits. It wakes up
// with an animation, then releases through its one ObjectGenerator at the
// model's spawn point "出現位置" for as long as it lives (what, how many and
// how often is the generator's setting, handed over with message 0x20100),
// reacts to hits with an animation, a sound and dirt, and when its
// durability runs out collapses with dust and camera shakes and removes
// itself. It may carry a coloured point light ("lighting").
//
// Created by name ("AntHill") from its parameter file. Main thread, inside
// the scene passes; the light is drawn on the render thread. The hill owns
// its model, ragdoll, generator, light and sounds. Seconds for the action
// clock, steps of 1/60 s for the destroy counter, world units.
#include <cstdint>
#include <memory>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "animation_physics/visibility/Object.h"
#include "audio_media/sound/SePreset.h"
#include "game/enemies/nests/NestEffects.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/ObjectGenerator.h"
#include "game/objects/StateMachine.h"
#include "graphics/model/MaterialAnimation.h"

class AntHill : public GameObjectBase {
public:
    static constexpr const char16_t* kSpawnLocator = u"出現位置";
    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeySeTable = u"se_table";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeyMaterialAnimation = u"material_animation";
    static constexpr const char16_t* kKeyLighting = u"lighting";
    static constexpr uint32_t kGeneratorSetting = 0x20100;
    static constexpr uint32_t kRagdollLayer = 13;
    static constexpr float kLightSmooth = 0.25f;

    // Any creation record will do (spawners hand the game object's).
    using InitParam = xgs::game::SceneObject::InitParamBase;

    // The hill's point light, placed in the occlusion cell; phase 1 of its
    // draw adds a point light of the frame.
    class Light : public xgs::umbra::Object {
    public:
        void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                    const xgs::umbra::RenderSetting& setting) override;
        // Draw position := world position; the occlusion box a cube of the radius there.
        void UpdateBounds();
        tpk::mt::Vector local{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector world{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector draw{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector color{0.0f, 0.0f, 0.0f, 1.0f};
        float radius = 0.0f;
    };

    explicit AntHill(InitParam& param);
    ~AntHill() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo& damage) override;

    // Effect scale and durability for level L.
    void ApplyLevel(float level);
    // The network part's children: the generator for index 0.
    ObjectGenerator* GetChild(int32_t index) override { return index == 0 ? &generator : nullptr; }
    // The hill keeps no state of its own between peers.
    bool Serialize() { return true; }

    // Actions (phase 0 entry, 1 step, 2 leave).
    void ActionWakeup(int32_t phase, void* a, void* b);
    void ActionMove(int32_t phase, void* a, void* b);
    void ActionDamage(int32_t phase, void* a, void* b);
    void ActionDestroy(int32_t phase, void* a, void* b);
    bool IsRunning(void (AntHill::*action)(int32_t, void*, void*)) const { return agent.IsRunning(action); }

    AnimationModel& Model() { return model; }
    const tpm::ModelLocator& SpawnLocator() const { return spawnLocator; }
    int32_t GetMainLayer() const { return mainLayer; }
    const Light* GetLight() const { return light.Get(); }
    const audio::SoundPlaybackRef& RunningSound() const { return seList.handle; }

    ObjectGenerator generator;
    float effectScale = 1.0f;
    uint8_t awake = 0;
    uint8_t deathHandled = 0;
    int32_t destroySteps = 0;
    int32_t dirtThrown = 0;  // hit dirt effects made (tests read it)

private:
    void Play(const char16_t* name);
    void SpawnDust(const tpk::mt::Vector& direction, float size);

    AnimationModel model;
    RagdollController ragdoll;
    NodeTargetList nodeTargets;
    tpm::ModelLocator spawnLocator;
    bool hasSpawnLocator = false;
    tpm::MaterialAnimation materialAnimation;
    bool hasMaterialAnimation = false;
    tpk::ut::SmartPtr<Light> light;
    StateMachineTable stateRecord;
    StateMachineTable::Agent<AntHill> agent;
    int32_t mainLayer = -1;
    nests::SeList seList;
};
