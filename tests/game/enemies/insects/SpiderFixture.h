#pragma once
// The sample data's giant spider (the files the sample-data builder makes,
// read as the program reads them) in the insects' headless scene with the
// game's factory table and the bullet system.
#include <cctype>
#include <string>

#include "game/bullets/BulletMtSystem.h"
#include "game/enemies/insects/GiantSpider.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/GiantSpiderData.h"

namespace spidertest {

class SpiderTest : public anttest::GiantAntTest {
protected:
    void SetUp() override {
        GiantAntTest::SetUp();
        if (HasFatalFailure()) return;
        // The temporary folder is looked up by upper-case names.
        WriteFiles(testsupport::EntriesOnce<sampledata::GiantSpiderEntries>());
        m_manager->RequestLoad(u"app:/object/GiantSpider.rab", 4, 0);
        m_manager->Flush();
        RegisterSceneObjectFactories(*m_system);
        BulletMtSystem::CreateInstance(0);
    }
    void TearDown() override {
        GiantAntTest::TearDown();
        if (BulletMtSystem::GetInstance()) BulletMtSystem::DestroyInstance();
    }

    // A spider at (x, y, z) facing +z, or +x when `facingX`.
    GiantSpider* SampleSpider(float x = 0.0f, float y = 0.0f, float z = 0.0f, bool facingX = false) {
        tpk::mt::Matrix world = animtest::Translation(x, y, z);
        if (facingX) {
            world.SetRow(0, {0.0f, 0.0f, -1.0f, 0.0f});
            world.SetRow(2, {1.0f, 0.0f, 0.0f, 0.0f});
        }
        GiantSpider::InitParam param;
        auto* spider = dynamic_cast<GiantSpider*>(
            m_system->CreateSceneObjectFromParameters(&world, u"app:/object/GiantSpider.tpo", param));
        if (spider) spider->SetTeam(1, true);
        return spider;
    }
    GiantSpider* SettledSpider(float x = 0.0f, float y = 0.0f, float z = 0.0f, bool facingX = false) {
        GiantSpider* spider = SampleSpider(x, y, z, facingX);
        if (!spider) return nullptr;
        for (int i = 0; i < 80 && !(spider->IsOnGround() && spider->IsRunning(&InsectBase::ActionStand)); ++i)
            Frames(1);
        return spider->IsOnGround() && spider->IsRunning(&InsectBase::ActionStand) ? spider : nullptr;
    }
};

}  // namespace spidertest
