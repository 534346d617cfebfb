// The sample data's two-legged walker in the insects' headless scene with
// the game's factory table: waking by encounter, the walking flag gating the
// inputs, the hit reaction's kick and bound, planted feet under the IK, the
// weapons' pitch and give-up limits and barrel clamp, death's fires and
// removal, and the periodic record's salvo reconciliation.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "base/data/SerialStream.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/enemies/walkers/rarari/Rarari.h"
#include "game/enemies/walkers/rarari/RarariWeapons.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/NetLoopback.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"
#include "tools/sampledata/walkers/RarariData.h"

namespace rarari_test {

using tpk::mt::Vector;
using R = Rarari;

class RarariTest : public anttest::GiantAntTest {
protected:
    void SetUp() override {
        GiantAntTest::SetUp();
        if (HasFatalFailure()) return;
        for (const datakit::CpkFileSpec& file : sampledata::RarariEntries()) {
            std::string path = file.directory + "/" + file.name;
            for (char& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            Write(path, file.data);
        }
        for (const char16_t* p : {u"app:/object/Rarari.rab", u"app:/object/Rarari301_Cannon.rab", u"app:/object/Rarari301_Gatling.rab"})
            m_manager->RequestLoad(p, 4, 0);
        m_manager->Flush();
        RegisterSceneObjectFactories(*m_system);
        BulletMtSystem::CreateInstance(0);
    }
    void TearDown() override {
        SetGameNetworkLink(nullptr);
        GiantAntTest::TearDown();
        if (BulletMtSystem::GetInstance()) BulletMtSystem::DestroyInstance();
    }
    R* Make(float x = 0.0f, float z = 0.0f) {
        tpk::mt::Matrix world = animtest::Translation(x, 0.0f, z);
        R::InitParam param;
        auto* walker = dynamic_cast<R*>(m_system->CreateSceneObjectFromParameters(&world, u"app:/object/Rarari.tpo", param));
        if (walker) walker->SetTeam(1, true);
        return walker;
    }
    DamageInfo Direct(R& walker, const Vector& point, const Vector& direction, float amount) {
        DamageInfo damage;
        damage.Reset();
        damage.kind = 1;
        damage.amount = amount;
        damage.direction = direction;
        damage.position = point;
        RefPair part;
        part.position = point;
        part.normal = {0.0f, 0.0f, -1.0f, 0.0f};
        damage.parts.Append(part);
        (void)walker;
        return damage;
    }
};

TEST_F(RarariTest, TheSampleWalkerHasItsClipsLegsAndTwoWeapons) {
    R* walker = Make();
    ASSERT_NE(walker, nullptr);
    Frames(1);
    for (int32_t i = 0; i < R::kClipCount; ++i) EXPECT_GE(walker->GetClip(static_cast<R::Clip>(i)), 0) << i;
    EXPECT_TRUE(walker->HasIk());
    EXPECT_NE(walker->ReactionCentre().locator, nullptr);
    ASSERT_EQ(walker->Weapons().size(), 2u);
    EXPECT_NE(dynamic_cast<Rarari301_Cannon*>(walker->Weapons()[0].weapon), nullptr);
    EXPECT_NE(dynamic_cast<Rarari301_Gatling*>(walker->Weapons()[1].weapon), nullptr);
    EXPECT_EQ(walker->Weapons()[0].weapon->GetCarrier(), walker) << "the weapon rides its walker";
    EXPECT_TRUE(walker->IsWalkState(&R::State_Sleep));
}

TEST_F(RarariTest, EncounteredSoonItWalksAtOnceLaterItWakesFirst) {
    struct Case {
        int frames;
        bool wakes;
    } const cases[] = {{240, false}, {360, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        R* walker = Make();
        ASSERT_NE(walker, nullptr);
        Frames(c.frames);
        walker->encountered = true;
        Frames(1);
        EXPECT_EQ(walker->IsWalkState(&R::State_WakeUp), c.wakes);
        EXPECT_EQ(walker->IsWalkState(&R::State_Walk), !c.wakes);
        walker->Remove();
        Frames(1);
    }
}

TEST_F(RarariTest, AsleepTheInputsNeitherMoveNorTurnIt) {
    R* walker = Make();
    ASSERT_NE(walker, nullptr);
    Frames(1);
    walker->walking = 0;
    walker->ChangeWalk(&R::State_WakeUp);
    walker->moveInput = {0.0f, 0.0f, 1.0f, 1.0f};
    walker->turnInput = {0.0f, 1.0f, 0.0f, 1.0f};
    // The AI pass keeps the inputs as set.
    walker->EnableUpdates(R::UpdateFlags::AiUpdate);
    walker->encountered = false;
    for (int i = 0; i < 3; ++i) {
        walker->walking = 0;
        Frames(1);
    }
    EXPECT_FLOAT_EQ(walker->targetAngles.y, 0.0f);
    EXPECT_FLOAT_EQ(walker->targetVelocity.z, 0.0f);
}

TEST_F(RarariTest, ADirectHitKicksTheBodyTwoUnitsAndTheSwayStaysInItsSphere) {
    R* walker = Make();
    ASSERT_NE(walker, nullptr);
    Frames(2);
    const Vector centre = walker->ReactionCentreWorld();
    // Below the centre: displaced, not tilted; above it: also tilted.
    DamageInfo low = Direct(*walker, {centre.x, centre.y - 3.0f, centre.z + 5.0f, 1.0f}, {0.0f, 0.0f, -1.0f, 0.0f},
                            0.01f * walker->maxDurability);
    walker->ApplyHitReaction(low);
    EXPECT_NEAR(tpk::mt::Vec3Length(walker->reaction.offset), 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(walker->reaction.up.z, 0.0f);
    DamageInfo high = Direct(*walker, {centre.x, centre.y + 3.0f, centre.z + 5.0f, 1.0f}, {0.0f, 0.0f, -1.0f, 0.0f},
                             0.01f * walker->maxDurability);
    walker->ApplyHitReaction(high);
    EXPECT_LT(walker->reaction.up.z, -0.1f);
    // Many heavy kicks: never beyond radius 5 of (0, -2, 0).
    for (int i = 0; i < 20; ++i) {
        walker->ApplyHitReaction(high);
        Frames(1);
        const Vector o = walker->reaction.offset;
        EXPECT_LE(std::sqrt(o.x * o.x + (o.y + 2.0f) * (o.y + 2.0f) + o.z * o.z), 5.0001f);
    }
}

TEST_F(RarariTest, TheFeetStayWhereTheClipPutsThemWhileTheBodySways) {
    R* walker = Make();
    ASSERT_NE(walker, nullptr);
    Frames(2);
    tpm::ModelGpuData& nodes = walker->Model().Nodes();
    const int32_t foot = walker->Leg(0).back(), hip = walker->Leg(0).front();
    walker->reaction.offsetRate = {1.0f, -1.0f, 0.5f, 0.0f};
    walker->reaction.wobbleRate = 0.1f;
    walker->reaction.upRate = {0.1f, 0.0f, 0.0f, 0.0f};
    Frames(1);
    // Without the IK the foot would ride the body's displacement; with it the
    // foot is where the pose put it, and the hip has moved.
    const Vector footAt = nodes.nodes[static_cast<size_t>(foot)].world.GetRow(3);
    const Vector hipAt = nodes.nodes[static_cast<size_t>(hip)].world.GetRow(3);
    walker->reaction = R::Reaction{};
    walker->reaction.matrix = tpk::mt::kIdentityMatrix;
    nodes.nodes[0].world = walker->GetWorld();
    nodes.UpdateWorldMatrices(0);
    walker->SolveLegIk();
    const Vector restFoot = nodes.nodes[static_cast<size_t>(foot)].world.GetRow(3);
    const Vector restHip = nodes.nodes[static_cast<size_t>(hip)].world.GetRow(3);
    EXPECT_NEAR(footAt.x, restFoot.x, 0.05f);
    EXPECT_NEAR(footAt.y, restFoot.y, 0.05f);
    EXPECT_NEAR(footAt.z, restFoot.z, 0.05f);
    EXPECT_GT(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(hipAt, restHip)), 0.5f) << "the body did sway";
}

TEST_F(RarariTest, AimLimitsAndTheBarrelClamp) {
    R* walker = Make();
    ASSERT_NE(walker, nullptr);
    Frames(1);
    Rarari_WeaponBase* w = walker->Weapons()[1].weapon;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->side, 1);
    const Vector axis{0.0f, 0.0f, 1.0f, 0.0f};
    struct Case {
        float off, cone;
        bool alongAxis;
    } const cases[] = {{0.21f, Rarari_WeaponBase::kBarrelCone, true}, {0.19f, Rarari_WeaponBase::kBarrelCone, false},
                       {0.11f, Rarari_WeaponBase::kLobbedBarrelCone, true}, {0.09f, Rarari_WeaponBase::kLobbedBarrelCone, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.off);
        const Vector wanted{std::sin(c.off), 0.0f, std::cos(c.off), 0.0f};
        const Vector d = Rarari_WeaponBase::ClampToBarrel(wanted, axis, c.cone);
        EXPECT_EQ(d.x == 0.0f, c.alongAxis);
    }
}

TEST_F(RarariTest, DeathBurnsFifteenTimesAndRemovesItAtStep481) {
    R* walker = Make();
    ASSERT_NE(walker, nullptr);
    Frames(1);
    auto handle = walker->LockSelf();
    walker->durability = 0.0f;
    DamageInfo kill = Direct(*walker, walker->GetPosition(), {0.0f, 0.0f, -1.0f, 0.0f}, 1.0f);
    walker->OnDamageReaction(kill);
    EXPECT_TRUE(walker->IsWalkState(&R::State_Dead));
    Frames(479);
    EXPECT_EQ(walker->smallFires, 15);
    EXPECT_FALSE(walker->IsRemoving());
    Frames(3);
    EXPECT_TRUE(walker->IsRemoving() || handle->IsRemoving());
}

TEST_F(RarariTest, TheRecordCarriesTimersAndTheSalvoCountReconciles) {
    netloop::LoopbackLink link;
    netloop::OnlineScope online;
    online.Enter(link);
    R* walker = Make();
    R* copy = Make(80.0f, 0.0f);
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(copy, nullptr);
    link.Pair(walker, copy, 7);
    walker->OnAiActivate();
    copy->OnAiActivate();
    struct Case {
        uint8_t sent, local;
        int32_t salvo;  // the copy's salvo timer after the record, -1: the sender's
        uint8_t countAfter;
    } const cases[] = {{5, 4, 0, 4}, {4, 5, 600, 5}, {0, 255, 0, 255}, {9, 9, -1, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.sent));
        walker->online.salvoCount = c.sent;
        copy->online.salvoCount = c.local;
        walker->salvoTimer = 123;
        walker->attackTimer = 50;
        walker->online.serializeCounter = 39;
        ASSERT_TRUE(link.SyncAs<R>(*walker));
        EXPECT_EQ(copy->salvoTimer, c.salvo < 0 ? 123 : c.salvo);
        EXPECT_EQ(copy->online.salvoCount, c.countAfter);
        EXPECT_EQ(copy->attackTimer + copy->waitTimer, 50 + walker->waitTimer);
    }
    online.Leave();
}

}  // namespace rarari_test
