#pragma once
// A hatch in the mothership 301's hull through which the mission's waves
// come out: its object generator takes the spawn settings the mothership
// routes to it. The hatch opens just early enough to be fully open when
// the next wave is due, lets the wave out at its spawn locator, stays open
// 240 steps after the wave and closes. It cannot be hurt.
//
// Created by the mothership from its hatch lists ("UfoMother301_Hatch").
// Main thread only. Steps of 1/60 s.
#include <cstdint>

#include "animation_physics/animation/ModelLocator.h"
#include "game/enemies/motherships/UfoMother301_PartsBase.h"
#include "game/objects/ObjectGenerator.h"
#include "game/objects/StateMachine.h"

class UfoMother301_Hatch : public UfoMother301_PartsBase {
public:
    static constexpr const char16_t* kSpawnLocator = u"発生位置";
    static constexpr int32_t kCloseDelay = 240;
    static constexpr int32_t kActionCount = 4;

    using Action = StateMachineTable::Agent<UfoMother301_Hatch>::Method;

    explicit UfoMother301_Hatch(InitParam& param);

    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo&) override {}
    void ReceiveEvent(tpk::SerialStream& stream) override;
    // The network child: index 0 is the generator.
    ObjectGenerator* GetChild(int32_t index) override { return index == 0 ? &generator : nullptr; }

    // Actions in table order.
    void ActionClosed(int32_t phase, void* a, void* b);
    void ActionOpening(int32_t phase, void* a, void* b);
    void ActionOpen(int32_t phase, void* a, void* b);
    void ActionClosing(int32_t phase, void* a, void* b);

    bool IsAction(Action action) const { return m_agent.IsRunning(action); }
    bool HasSpawnLocator() const { return m_hasLocator != 0; }

    ObjectGenerator generator;
    int32_t openLength = -1;
    int32_t closeDelay = kCloseDelay;
    int32_t closeCountdown = kCloseDelay;
    uint8_t waveFinished = 0;
    int32_t eventsSent = 0;

private:
    void SendActionEvent();

    tpm::ModelLocator m_locator;
    uint8_t m_hasLocator = 0;
    StateMachineTable m_record;
    StateMachineTable::Agent<UfoMother301_Hatch> m_agent;
};
