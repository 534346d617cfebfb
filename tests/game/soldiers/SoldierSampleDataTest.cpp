// The sample soldiers and rifle as the game reads them: the files the
// sample-data builder writes, loaded through the resource manager and made
// by the scene's factories into a human (the soldier classes' base) and a
// weapon hung on its hand.
#include <gtest/gtest.h>

#include "base/text/Utf.h"
#include "tests/game/soldiers/PlayableRig.h"

namespace soldier_sample_data_test {

using playablerig::Joined;
using playablerig::TestHuman;
using playablerig::TestWeapon;

class SoldierSampleDataTest : public playablerig::PlayableScene {};

TEST_F(SoldierSampleDataTest, BothSoldierFilesMakeACompleteHuman) {
    for (const char16_t* file : {sampledata::kVuduviFile, sampledata::kVuzEraridFile}) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(file));
        testsupport::TraceCapture trace;
        TestHuman* soldier = MakeSoldier(file);
        ASSERT_NE(soldier, nullptr);
        soldier->SetBaseAnimation(u"assault");
        EXPECT_FALSE(trace.Contains("no variable")) << Joined(trace);
        EXPECT_FALSE(trace.Contains("not found")) << Joined(trace);
        EXPECT_FALSE(trace.Contains("no ragdoll")) << Joined(trace);
        EXPECT_FALSE(trace.Contains("no walking body")) << Joined(trace);
        for (const char16_t* node : {u"move", u"pelvis", u"kubi", u"hand_r", u"light_head"})
            EXPECT_NE(soldier->model.Nodes().FindNode(node), nullptr) << tpk::text::Utf16ToUtf8(node);
        EXPECT_GE(soldier->ragdoll.FindBodyByName(u"kubi"), 0);
        EXPECT_GE(soldier->wakeupBody, 0);
        xgl::anm::CASController& controller = soldier->model.Controller();
        ASSERT_GE(soldier->mainLayer, 0);
        EXPECT_GE(controller.GetAnimationIndex(soldier->mainLayer, u"dodge", false), 0);
        EXPECT_GE(controller.GetAnimationIndex(soldier->mainLayer, u"assault_wake_up_d", false), 0);
        const int32_t weaponLayer = controller.FindLayer(u"weapon");
        ASSERT_GE(weaponLayer, 0);
        EXPECT_GE(controller.GetAnimationIndex(weaponLayer, u"rifle_reload_finish", false), 0);
        EXPECT_GE(controller.FindVariable(u"v_weapon_grip_ik_target"), 0);
        // The stand clip plays once the prefix is set.
        m_system->Step(1);
        EXPECT_EQ(soldier->StateName(), "Stand");
        EXPECT_EQ(soldier->Playing(), controller.GetAnimationIndex(soldier->mainLayer, u"assault_stand", false));
        soldier->Remove();
        m_system->Step(1);
    }
}

TEST_F(SoldierSampleDataTest, TheRifleHangsOnTheSoldiersHandWithItsMuzzleAndGrip) {
    TestHuman* soldier = MakeSoldier(sampledata::kVuduviFile);
    ASSERT_NE(soldier, nullptr);
    xgl::anm::CASController& controller = soldier->model.Controller();
    testsupport::TraceCapture trace;
    TestWeapon::InitParam param;
    param.owner = soldier;
    param.ownerModel = &soldier->model.Nodes();
    param.rootNode = soldier->model.Nodes().FindNode(u"hand_r");
    param.ownerController = &controller;
    param.ownerBaseLayer = soldier->mainLayer;
    param.ownerWeaponLayer = controller.FindLayer(u"weapon");
    auto* rifle = static_cast<TestWeapon*>(
        m_system->CreateSceneObjectFromParameters(nullptr, sampledata::kRifleFile, param));
    ASSERT_NE(rifle, nullptr);
    EXPECT_FALSE(trace.Contains("missing key")) << Joined(trace);
    EXPECT_FALSE(trace.Contains("error reload finish")) << Joined(trace);
    EXPECT_EQ(rifle->GetParams().ammoCount, sampledata::kRifleAmmoCount);
    EXPECT_EQ(rifle->ammo, sampledata::kRifleAmmoCount);
    ASSERT_EQ(rifle->GetMuzzles().size(), 1u);
    ASSERT_NE(rifle->GetGripNode(), nullptr);
    EXPECT_FLOAT_EQ(rifle->GetGripLocal().m[3][1], -0.05f);
    EXPECT_GE(rifle->reloadAnimation, 0);
    EXPECT_GE(rifle->reloadFinishAnimation, 0);
    EXPECT_FLOAT_EQ(rifle->reloadFinishLength, 12.0f);
}

}  // namespace soldier_sample_data_test
