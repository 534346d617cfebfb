#pragma once
// The sample data's giant bee (the files the sample-data builder makes,
// read as the program reads them) in the insects' headless scene with the
// game's factory table, and a pad to drive it.
#include <cctype>
#include <string>

#include "framework/input/ControllerManager.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/enemies/insects/GiantBee.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/GiantBeeData.h"

namespace beetest {

class BeeTest : public anttest::GiantAntTest {
protected:
    void SetUp() override {
        GiantAntTest::SetUp();
        if (HasFatalFailure()) return;
        // The temporary folder is looked up by upper-case names.
        WriteFiles(testsupport::EntriesOnce<sampledata::GiantBeeEntries>());
        m_manager->RequestLoad(u"app:/object/GiantBee.rab", 4, 0);
        m_manager->Flush();
        RegisterSceneObjectFactories(*m_system);
    }

    GiantBee* SampleBee(float x = 0.0f, float y = 0.0f, float z = 0.0f) {
        tpk::mt::Matrix world = animtest::Translation(x, y, z);
        GiantBee::InitParam param;
        auto* bee = dynamic_cast<GiantBee*>(
            m_system->CreateSceneObjectFromParameters(&world, u"app:/object/GiantBee.tpo", param));
        if (bee) bee->SetTeam(1, true);
        return bee;
    }
    GiantBee* SettledBee(float x = 0.0f, float z = 0.0f) {
        GiantBee* bee = SampleBee(x, 0.0f, z);
        if (!bee) return nullptr;
        for (int i = 0; i < 80 && !(bee->IsOnGround() && bee->IsRunning(&InsectBase::ActionStand)); ++i) Frames(1);
        return bee->IsOnGround() ? bee : nullptr;
    }
    // A bound pad drives the bee: its buttons are the command bytes.
    void Pad(GiantBee* bee, bool take, bool attack) {
        bee->playerInput = &m_pad;
        m_pad.buttons[0].held = take;
        m_pad.buttons[1].held = attack;
    }
    // Steps until the bee flies (at most `steps`) with the pad's take-off
    // button held, then climbs for `climb` steps and lets go.
    bool TakeOff(GiantBee* bee, int climb = 0, int steps = 200) {
        Pad(bee, true, false);
        for (int i = 0; i < steps && !bee->IsRunningBee(&GiantBee::ActionFly); ++i) Frames(1);
        Frames(climb);
        Pad(bee, false, false);
        return bee->IsRunningBee(&GiantBee::ActionFly);
    }
    void TearDown() override {
        // The pad outlives no bee: the scene ends first.
        GiantAntTest::TearDown();
        if (BulletMtSystem::GetInstance()) BulletMtSystem::DestroyInstance();
    }

    xgs::ControllerManager::PlayerInput m_pad;
};

}  // namespace beetest
