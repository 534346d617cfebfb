#pragma once
// The generator panels of mothership 401 (parts group 0), each carrying an
// object generator that releases waves of enemies at a release point of its
// model. UfoMother401_Generator opens a hatch before each wave (it starts
// opening when the wave's start delay is no more than the length of its
// "open" clip), triggers the wave once open, waits 300 steps after it and
// closes. UfoMother401_FinalGenerator releases its waves by itself and hums
// while it does. A hit on either makes the enemies it released attack. The
// mothership routes the mission's generator settings to them by index.
//
// Made by their mothership from the panel table ("UfoMother401_Generator",
// "UfoMother401_FinalGenerator"). Main thread only; steps of 1/60 s.
#include <memory>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "game/effects/ParticleObject.h"
#include "game/enemies/motherships/UfoMother401_Core.h"
#include "game/objects/ObjectGenerator.h"

// What both generator kinds share: the generator, its release point and
// the settings and trigger messages.
class UfoMother401_GeneratorPanel : public UfoMother401_PanelBase {
public:
    static constexpr uint32_t kGeneratorSetting = 0x20100;
    static constexpr uint32_t kGeneratorTrigger = 0x20101;

    UfoMother401_GeneratorPanel(xgs::game::SceneObject::InitParamBase& param, const char16_t* releasePoint);

    bool OnMessage(uint32_t code, void* payload) override;
    bool IsGenerator() const override { return true; }
    // The generator is the panel's network child 0, so that a peer's
    // generator event spawns through it.
    ObjectGenerator* GetChild(int32_t index) override { return index == 0 ? &generator : nullptr; }
    void ReceiveEvent(tpk::SerialStream& stream) override;
    void OnDestroyed(DamageInfo& damage) override;

    // A wave is pending or a setting was given.
    bool HasWork() const;
    // The release point's world matrix (the panel's own without one).
    tpk::mt::Matrix ReleaseMatrix() const;
    // One generator step while alive and docked; the tracks and the hit cooldown.
    void StepGenerator();

    ObjectGenerator generator;
    UfoMother401PanelTracks tracks;
    int32_t settingsTaken = 0;

protected:
    tpm::ModelLocator m_releasePoint;
};

class UfoMother401_Generator : public UfoMother401_GeneratorPanel {
public:
    static constexpr int32_t kSpawnWaitSteps = 300;
    using Method = StateMachineTable::Agent<UfoMother401_Generator>::Method;

    explicit UfoMother401_Generator(xgs::game::SceneObject::InitParamBase& param);

    void Update(const xgs::game::UpdateContext& context) override;
    void OnDamageReaction(DamageInfo& damage) override;

    void ActionClosed(int32_t phase, void* a, void* b);
    void ActionOpening(int32_t phase, void* a, void* b);
    void ActionSpawning(int32_t phase, void* a, void* b);
    void ActionSpawnWait(int32_t phase, void* a, void* b);
    void ActionClosing(int32_t phase, void* a, void* b);
    bool IsKindAction(Method action) const { return m_agent.IsRunning(action); }
    float OpeningLead() const { return m_openingLead; }

private:
    void PlayClip(int32_t clip);
    bool IsClipAtEnd() const;

    StateMachineTable::Agent<UfoMother401_Generator> m_agent;
    int32_t m_openClip = -1;
    int32_t m_closeClip = -1;
    float m_openingLead = -1.0f;
    uint8_t m_encounterDone = 0;
};

class UfoMother401_FinalGenerator : public UfoMother401_GeneratorPanel {
public:
    static constexpr int32_t kSpawnLead = 180;
    static constexpr int32_t kSoundSpawnLoop = 6;
    static constexpr int32_t kSoundRelease = 7;
    using Method = StateMachineTable::Agent<UfoMother401_FinalGenerator>::Method;

    explicit UfoMother401_FinalGenerator(xgs::game::SceneObject::InitParamBase& param);
    ~UfoMother401_FinalGenerator() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool IsDamageable(const DamageInfo& damage) override;
    void OnDamageReaction(DamageInfo& damage) override;

    void ActionIdle(int32_t phase, void* a, void* b);
    void ActionSpawning(int32_t phase, void* a, void* b);
    bool IsKindAction(Method action) const { return m_agent.IsRunning(action); }

    // The glow at the release point, emitting while a wave is released.
    bool IsGlowing() const { return m_glow && m_glow->GetCore().Param().m_emit_continuously; }
    const ParticleRender* Glow() const { return m_glow.get(); }

private:
    void SetGlowing(bool on);

    std::unique_ptr<ParticleRender> m_glow;
    StateMachineTable::Agent<UfoMother401_FinalGenerator> m_agent;
    xgl::anm::SoundPlaybackHandle m_spawnSound;
    uint8_t m_spawnSoundPlaying = 0;
};
