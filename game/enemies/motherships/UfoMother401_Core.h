#pragma once
// The core panel of mothership 401 (parts group 3): the mothership mirrors
// its durability and dies with it. Hit on its weak point it plays its hit
// track; destroyed, it waits 30 s, then bursts in 24 explosions climbing
// down its length from 500 above, pauses 8 s, and ends in three large
// blasts climbing back up from 200 below before it is removed.
//
// Made by its mothership from the panel table ("UfoMother401_Core"). Main
// thread only. Steps of 1/60 s, seconds where a name says so.
#include "game/enemies/motherships/UfoMother401_PanelBase.h"
#include "graphics/model/MaterialAnimation.h"

// The idle, hit and destroyed material tracks of a panel kind
// (`material_animation`: [idle, hit, destroyed]).
class UfoMother401PanelTracks {
public:
    static constexpr const char16_t* kKey = u"material_animation";
    void Setup(UfoMother401_PanelBase& panel);
    void PlayHit();
    void PlayDestroyed();
    void Update();
    int32_t hitPlays = 0;
    int32_t destroyedPlays = 0;

private:
    tpm::MaterialAnimation m_set{nullptr};
    int32_t m_idle = -1;
    int32_t m_hit = -1;
    int32_t m_destroyed = -1;
};

class UfoMother401_Core : public UfoMother401_PanelBase {
public:
    static constexpr float kWaitSeconds = 30.0f;
    static constexpr int32_t kSeriesEvery = 16;
    static constexpr int32_t kSeriesEnd = 384;
    static constexpr float kSeriesTop = 500.0f;
    static constexpr float kSeriesDrop = 29.166666f;
    static constexpr float kSeriesRadius = 70.0f;
    static constexpr float kSeriesSize = 20.0f;
    static constexpr float kPauseSeconds = 8.0f;
    static constexpr int32_t kFinalEvery = 32;
    static constexpr int32_t kFinalSteps = 96;
    static constexpr float kFinalBottom = -200.0f;
    static constexpr float kFinalRise = 133.33333f;
    static constexpr float kFinalSeconds = 6.0f;
    enum CoreSound : int32_t { kSoundWait = kBaseSounds, kSoundSeries, kSoundFinal };

    explicit UfoMother401_Core(xgs::game::SceneObject::InitParamBase& param);

    void Update(const xgs::game::UpdateContext& context) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void OnDestroyed(DamageInfo& damage) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;
    void ActionDestroyWait(int32_t phase, void* a, void* b) override;
    void ActionExplosionSeries(int32_t phase, void* a, void* b);
    void ActionExplosionPause(int32_t phase, void* a, void* b);
    void ActionFinalExplosions(int32_t phase, void* a, void* b);
    bool IsCoreAction(StateMachineTable::Agent<UfoMother401_Core>::Method action) const {
        return m_coreAgent.IsRunning(action);
    }

    UfoMother401PanelTracks tracks;
    // Heights of the explosions above the core (tests read them).
    std::vector<float> seriesHeights;
    std::vector<float> finalHeights;
    int32_t hitExplosions = 0;

private:
    StateMachineTable::Agent<UfoMother401_Core> m_coreAgent;
};

// The kinds' event receiver: 32 restarts the hit track on a live copy;
// below 32 goes to the base; anything else is ignored.
void ReceivePanelKindEvent(UfoMother401_PanelBase& panel, UfoMother401PanelTracks& tracks, tpk::SerialStream& stream);
