// The sample soldiers and rifle as the game reads them: the files the
// sample-data builder writes, loaded through the resource manager and made
// by the scene's factories into a human (the soldier classes' base) and a
// weapon hung on its hand.
#include <gtest/gtest.h>

#include <cmath>

#include "animation_physics/physics/PhantomProbe.h"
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

// The sample soldier's ragdoll, thrown onto the floor, must come to rest
// and get up: bodies that the ragdoll's filter lets touch must not overlap
// where the doll is built, or they push one another apart for ever against
// the joints that hold them together.
TEST_F(SoldierSampleDataTest, TheSoldiersThrownRagdollComesToRestAndGetsUp) {
    struct Case {
        const char* name;
        bool seized;    // seized by the neck and dropped, else knocked down by a blow
        float blowZ;    // the blow's or the drop's horizontal speed along z
    };
    const Case kCases[] = {
        {"knocked down from the front", false, 300.0f},
        {"knocked down from behind", false, -300.0f},
        {"seized by the neck and dropped", true, 6.0f},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestHuman* soldier = MakeSoldier(sampledata::kVuduviFile, {n * 12.0f, 0, 0, 1});
        ++n;
        ASSERT_NE(soldier, nullptr);
        soldier->SetBaseAnimation(u"assault");
        Steps(2);
        if (c.seized) {
            PhantomProbe::CaptureRequest request;
            request.mode = 1;
            ASSERT_TRUE(soldier->OnMessage(PhantomProbe::kMessageCapture, &request));
            Steps(30);
            ASSERT_TRUE(soldier->IsInState(&HumanBase::Eaten));
            soldier->ragdoll.SetBodiesVelocity({0.0f, 4.0f, c.blowZ, 0.0f});
            soldier->OnMessage(PhantomProbe::kMessageRelease, nullptr);
        } else {
            DamageInfo d;
            d.attackerTeam = 1;
            d.amount = 1.0f;
            d.radius = 3.0f;
            d.position = {n * 12.0f - 12.0f, 1.0f, c.blowZ > 0.0f ? -2.0f : 2.0f, 1.0f};
            d.direction = {0.0f, 0.0f, c.blowZ, 0.0f};
            d.factor = 0.5f;
            soldier->OnMessage(DamageInfo::kMessage, &d);
        }
        ASSERT_TRUE(soldier->IsInState(&HumanBase::Ragdoll));
        // Resting (motion below the limit after 1.5 s) gets him up long
        // before the 30 s that end the ragdoll in any case.
        int steps = 0;
        float motion = 0.0f;
        while (soldier->IsInState(&HumanBase::Ragdoll) && steps < 60 * 10) {
            motion = soldier->ragdoll.GetMotionSum();
            Steps(1);
            ++steps;
        }
        EXPECT_FALSE(soldier->IsInState(&HumanBase::Ragdoll)) << "motion " << motion;
        EXPECT_TRUE(soldier->IsInState(&HumanBase::GetUp) || soldier->IsInState(&HumanBase::Stand));
        soldier->Remove();
        Steps(1);
    }
}

// Held by the neck: the neck is keyframed and keeps the held doll's word,
// the loose bodies take the capture word; a pull puts the neck on the
// captor's point and drags the bodies linked after it to half a unit of the
// body they hang from; the release gives every body its own word back.
TEST_F(SoldierSampleDataTest, ANeckHoldDragsTheLooseBodiesAlongAndTheReleaseRestoresTheirFilters) {
    TestHuman* soldier = MakeSoldier(sampledata::kVuduviFile);
    ASSERT_NE(soldier, nullptr);
    soldier->SetBaseAnimation(u"assault");
    Steps(2);
    RagdollController& doll = soldier->ragdoll;
    const int32_t neck = doll.FindBodyByName(u"kubi");
    ASSERT_GE(neck, 0);
    PhantomProbe::CaptureRequest request;
    request.mode = 1;
    ASSERT_TRUE(soldier->OnMessage(PhantomProbe::kMessageCapture, &request));
    const uint32_t held = doll.GetSystemGroup() * 65536u + 1062u;
    for (size_t i = 0; i < doll.GetBodyCount(); ++i) {
        SCOPED_TRACE(i);
        const RagdollController::Body& b = doll.GetBody(i);
        const bool isNeck = static_cast<int32_t>(i) == neck;
        EXPECT_EQ(b.mode, isNeck ? RagdollController::kModeHold : RagdollController::kModeDynamic);
        EXPECT_EQ(b.rigidBody->GetCollisionFilterInfo(), isNeck ? held : RagdollController::kCaptureFilterInfo);
    }

    tpk::mt::Vector at = xgs::havok::FromPhysics(doll.GetBody(static_cast<size_t>(neck)).rigidBody->GetPosition());
    at = {at.x, at.y + 3.0f, at.z, 1.0f};
    tpk::mt::Matrix mouth = tpk::mt::kIdentityMatrix;
    mouth.SetRow(3, at);
    soldier->OnMessage(PhantomProbe::kMessagePull, &mouth);
    const auto where = [&](size_t i) { return xgs::havok::FromPhysics(doll.GetBody(i).rigidBody->GetPosition()); };
    const tpk::mt::Vector n = where(static_cast<size_t>(neck));
    EXPECT_FLOAT_EQ(n.y, at.y);
    // The doll is the chain pelvis - chest - neck in file order: each body
    // now lies half a unit from the one it was reached from.
    for (size_t i = 0; i + 1 < doll.GetBodyCount(); ++i) {
        const tpk::mt::Vector a = where(i), b = where(i + 1);
        const float d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
        EXPECT_NEAR(d, 0.5f, 1e-4f) << "bodies " << i << " and " << i + 1;
    }

    soldier->OnMessage(PhantomProbe::kMessageRelease, nullptr);
    EXPECT_TRUE(soldier->IsInState(&HumanBase::Ragdoll));
    for (size_t i = 0; i < doll.GetBodyCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doll.GetBody(i).mode, RagdollController::kModeDynamic);
        EXPECT_EQ(doll.GetBody(i).rigidBody->GetCollisionFilterInfo(), doll.GetBody(i).ownFilterInfo);
    }
}

}  // namespace soldier_sample_data_test
