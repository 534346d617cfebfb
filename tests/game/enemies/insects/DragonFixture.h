#pragma once
// The dragons' headless scene: the giant ant's scene (kit floor, recording
// sound player, capture dummies) with the sample data's dragon files written
// into it as the program reads them, and the game's factory table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "game/bullets/BulletMtSystem.h"
#include "game/bullets/FlameBullet02.h"
#include "game/enemies/insects/DragonBig.h"
#include "game/enemies/insects/DragonSmall.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/DragonBigData.h"
#include "tools/sampledata/DragonSmallData.h"

namespace dragontest {

using tpk::mt::Vector;

class DragonSmallTest : public anttest::GiantAntTest {
protected:
    void SetUp() override {
        GiantAntTest::SetUp();
        if (HasFatalFailure()) return;
        WriteEntries(testsupport::EntriesOnce<sampledata::DragonSmallEntries>());
        m_manager->RequestLoad(u"app:/object/DragonSmall.rab", 4, 0);
        m_manager->Flush();
        RegisterSceneObjectFactories(*m_system);
    }
    void TearDown() override {
        GiantAntTest::TearDown();
        if (BulletMtSystem::GetInstance()) BulletMtSystem::DestroyInstance();
    }

    // A dragon of the sample file with its feet at (x, y, z), on team 1.
    DragonSmall* SampleDragon(float x = 0.0f, float y = 6.0f, float z = 0.0f) {
        tpk::mt::Matrix world = animtest::Translation(x, y, z);
        DragonSmall::InitParam param;
        auto* dragon = dynamic_cast<DragonSmall*>(
            m_system->CreateSceneObjectFromParameters(&world, u"app:/object/DragonSmall.tpo", param));
        if (dragon) dragon->SetTeam(1, true);
        return dragon;
    }
    // Handed to the AI pass at a level with no AI action running, so that
    // input written by the test stays.
    void UnderAi(DragonSmall* dragon, float level = 10.0f) {
        dragon->aiStrength = level;
        dragon->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
        dragon->aiRecord.current = nullptr;
        Frames(1);
    }
    // A dragon standing on the floor after its landing.
    DragonSmall* GroundDragon() {
        DragonSmall* dragon = SampleDragon(0.0f, 0.0f, 0.0f);
        if (!dragon) return nullptr;
        for (int i = 0; i < 120 && !(dragon->IsOnGround() && dragon->IsRunning(&InsectBase::ActionStand)); ++i)
            Frames(1);
        return dragon->IsRunning(&InsectBase::ActionStand) ? dragon : nullptr;
    }
    static float Angle(const Vector& a, const Vector& b) {
        const float c = tpk::mt::Vec3Dot(a, b) / (tpk::mt::Vec3Length(a) * tpk::mt::Vec3Length(b));
        return std::acos(std::clamp(c, -1.0f, 1.0f));
    }
    // The temporary folder is looked up by upper-case names.
    void WriteEntries(const std::vector<datakit::CpkFileSpec>& files) {
        WriteFiles(files);
    }
    void Drop(GameObjectBase* dragon) {
        dragon->Remove();
        Frames(2);
    }
};

// The same scene with the sample data's big dragon files and the bullet system for its flame.
class DragonBigTest : public DragonSmallTest {
protected:
    void SetUp() override {
        DragonSmallTest::SetUp();
        if (HasFatalFailure()) return;
        WriteEntries(testsupport::EntriesOnce<sampledata::DragonBigEntries>());
        m_manager->RequestLoad(u"app:/object/DragonBig.rab", 4, 0);
        m_manager->Flush();
        BulletMtSystem::CreateInstance(0);
    }
    // A big dragon of the sample file (or of `file`) with its feet at (x, y, z), on team 1.
    DragonBig* Big(float x = 0.0f, float y = 40.0f, float z = 0.0f, const char16_t* file = u"app:/object/DragonBig.tpo") {
        tpk::mt::Matrix world = animtest::Translation(x, y, z);
        DragonBig::InitParam param;
        auto* dragon = dynamic_cast<DragonBig*>(m_system->CreateSceneObjectFromParameters(&world, file, param));
        if (dragon) dragon->SetTeam(1, true);
        return dragon;
    }
    // Under the AI pass, whose input the test writes: its AI has no action running.
    void Driven(DragonBig* dragon) {
        dragon->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
        dragon->aiRecord.current = nullptr;
        Frames(1);
    }
    // Steps one at a time, counting the flame sprites made, until `done` or `most` steps.
    template <typename F>
    size_t StepCounting(F done, int most) {
        size_t made = 0;
        for (int i = 0; i < most && !done(); ++i) {
            Frames(1);
            made += TakeAcids<FlameBullet02>().size();
        }
        return made;
    }
};

}  // namespace dragontest
