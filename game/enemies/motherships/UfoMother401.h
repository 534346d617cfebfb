#pragma once
// Mothership 401: a boss with no hull of its own. Its body is a flat grid
// of separate panel objects (UfoMother401_PanelBase kinds) that the mission
// lays out, brings down, arms, releases and replaces through numbered
// scripted actions from its `action_list`. One panel is the core: the
// mothership mirrors the core's durability and dies with it, bursting every
// remaining panel in a wave from the centre out, and is gone once the last
// panel is. It drifts toward its route point, turns slowly about its
// vertical axis once told to, holds the movable area's ceiling 50 below
// itself and hums at the centre of its live panels.
//
// Online, the peer that owns it runs the actions and forwards their numbers
// each step; the copies run the same actions, so every peer makes the same
// panels under the same keys {mothership, action + 128 x its layout count,
// cell index}.
//
// Created by name ("UfoMother401") from its parameter file. Main thread
// only, inside the scene passes. The panels ride it (its removal removes
// them) and are held here by weak handles. Steps of 1/60 s, world units,
// radians (radians per step for rates).
#include <array>
#include <cstdint>
#include <list>
#include <vector>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "audio_media/sound/SePreset.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/StateMachine.h"

class UfoMother401_PanelBase;

// One cell of the current layout.
struct UfoMother401PanelSlot {
    tpk::mt::Vector local{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t kind = 0;
    tpk::ut::WeakPtr<xgs::game::SceneObject> panel;
    int32_t group = -1;
};

class UfoMother401 : public GameObjectBase {
public:
    static constexpr const char16_t* kKeyPanelDefinition = u"panel_definition";
    static constexpr const char16_t* kKeySeTable = u"se_table";
    static constexpr const char16_t* kKeyActionList = u"action_list";

    static constexpr uint32_t kPartQuery = 0x80000012;
    static constexpr uint32_t kCountQuery = 0x80000013;
    static constexpr uint32_t kGeneratorSetting = 0x20100;

    static constexpr float kCellWidth = 172.5f;
    static constexpr float kCellDepth = 150.0f;
    static constexpr int32_t kLayoutActions = 32;
    static constexpr int32_t kKeyStride = 128;
    static constexpr int32_t kSeedStride = 1942;
    static constexpr size_t kLayoutReserve = 1000;
    // A layout's cells: more are a data error (traced, cut).
    static constexpr int32_t kMaxCells = 1000;
    static constexpr float kReleasePerUnit = 0.003f;
    static constexpr float kCeilingBelow = 50.0f;
    static constexpr float kRotationAccel = 2e-7f;
    static constexpr float kRotationCap = 2e-4f;
    static constexpr float kDriftAccel = 0.001f;
    static constexpr float kDriftCap = 1.0f;
    static constexpr float kYawBlend = 0.01f;
    static constexpr float kHumFadeSeconds = 2.0f;
    static constexpr int32_t kDeathSpread = 1200;
    static constexpr int32_t kDeathEarly = 600;
    static constexpr float kDeathPerUnit = 1.5f;
    static constexpr int32_t kSerializeEvery = 20;
    static constexpr float kRemoteYawPull = 0.02f;
    static constexpr float kBrakeStep = 0.01f;
    static constexpr float kBrakeCap = 0.1f;
    // Event kinds of the mothership's own events.
    static constexpr int32_t kEventPendingActions = 2;
    // A pending-actions event carries at most this many numbers.
    static constexpr int32_t kMaxPendingCount = 256;

    enum Command : int32_t {
        kCommandLayout,
        kCommandWave,
        kCommandAllAtOnce,
        kCommandRelease,
        kCommandRotate,
        kCommandArm,
        kCommandDisarm,
        kCommandCoreAway,
    };

    struct PartQuery {
        int32_t group = 0;
        int32_t n = 0;
        tpk::ut::WeakPtr<xgs::game::SceneObject> part;
    };
    struct CountQuery {
        int32_t group = 0;
        int32_t count = 0;
    };

    using InitParam = GameObjectBase::InitParam;
    using State = StateMachine::Agent<UfoMother401>::State;

    explicit UfoMother401(InitParam& param);
    ~UfoMother401() override;

    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    bool IsDamageable(const DamageInfo& damage) override {
        (void)damage;
        return true;
    }
    bool OnTeamChange(TeamID newTeam, bool registerTeam) override;
    int32_t Authority() const override { return 0; }
    bool SerializeState(tpk::SerialStream& stream) override;
    void DeserializeState(tpk::SerialStream& stream) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;

    // Runs action a of the action list; false when there is none.
    bool RunAction(int32_t action);
    void BuildPanels(const tpk::TpoValue* layout, int32_t action);
    void ActivatePanels(const tpk::mt::Vector& point, float perUnit, int32_t randomSteps, float speed);
    void ReleasePanels();
    void SetPanelsArmed(uint8_t value);
    // Destroys every panel within radius (horizontal) of the point after
    // 0..179 random steps.
    void DestroyPanelsNear(const tpk::mt::Vector& point, float radius);
    void SendPendingActions();
    void UpdateOnlineRotation();

    // The cells of a layout (rows of kinds), centred; width and depth out.
    static std::vector<UfoMother401PanelSlot> LayoutCells(const tpk::TpoValue* layout, float* width, float* depth);

    void StateAlive(int32_t phase, void* a, void* b);
    void StateDying(int32_t phase, void* a, void* b);
    bool IsState(State state) const { return m_body.IsRunning(state); }

    // The panel of a slot while it exists; null when gone or out of range.
    UfoMother401_PanelBase* Panel(size_t slot) const;
    const std::vector<UfoMother401PanelSlot>& Slots() const { return m_slots; }
    const std::vector<size_t>& Generators() const { return m_generators; }
    UfoMother401_PanelBase* Core() const;
    int32_t LayoutCount(int32_t action) const {
        return action >= 0 && action < kLayoutActions ? m_layoutCounts[static_cast<size_t>(action)] : 0;
    }
    const std::list<int32_t>& PendingActions() const { return m_pending; }
    int32_t ActionCount() const;
    bool IsHumPlaying() const { return static_cast<bool>(m_hum); }

    // Motion and rotation.
    tpk::mt::Vector targetPosition{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector rotation{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector targetRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float rotationSpeed = 0.0f;
    uint8_t rotate = 0;
    uint8_t armedFlag = 0;
    uint8_t hasCore = 0;
    float panelStrength = 10.0f;
    TeamID panelTeam = kNoTeam;
    int32_t creationSeed = 0;
    // Panels whose activation delay ends play their sound only while this is 0.
    int32_t activationSoundLimiter = 0;
    // Online records.
    float receivedYaw = 0.0f;
    float yawBrake = 0.0f;
    int32_t serializeCounter = 0;
    // Keys given to panels (tests read the last one): {value 1, value 2}.
    int32_t lastKey[2] = {-1, -1};
    int32_t keysGiven = 0;

private:
    void RebuildAxes();
    void PlayHum();
    void FadeHum(float seconds);
    UfoMother401_PanelBase* CreatePanel(const UfoMother401PanelSlot& cell, int32_t action, int32_t index);

    const tpk::TpoValue* m_panelDefinition = nullptr;
    const tpk::TpoValue* m_actionList = nullptr;
    std::vector<UfoMother401PanelSlot> m_slots;
    std::vector<size_t> m_generators;
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_core;
    std::array<int32_t, kLayoutActions> m_layoutCounts{};
    std::list<int32_t> m_pending;
    audio::SePresetList m_sounds;
    xgl::anm::SoundPlaybackHandle m_hum;
    StateMachine::RunRecord m_bodyRecord;
    StateMachine::Agent<UfoMother401> m_body;
};
