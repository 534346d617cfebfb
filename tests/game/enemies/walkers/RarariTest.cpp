// The sample data's two-legged walker in the insects' headless scene with
// the game's factory table: waking by encounter, the walking flag gating the
// inputs, the hit reaction's kick and bound, planted feet under the IK, the
// weapons' pitch and give-up limits and barrel clamp, death's fires and
// removal, and the periodic record's salvo reconciliation.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <string>

#include "base/data/SerialStream.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/enemies/walkers/rarari/Rarari.h"
#include "game/enemies/walkers/rarari/RarariWeapons.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/NetLoopback.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/walkers/RarariData.h"

namespace rarari_test {

using tpk::mt::Vector;
using R = Rarari;

// Adds the walker's files, its factory table and a bullet system to the insects' scene. The
// helpers build a walker on team 1, weapons for it, targets on team 0 and single-part damage
// records; a failed creation gives null, so the tests assert on the result before using it.
class RarariTest : public anttest::GiantAntTest {
protected:
    void SetUp() override {
        GiantAntTest::SetUp();
        // A fatal assertion inside the base SetUp only returns from that function. Without this
        // check the rest would run on a scene that was not fully built.
        if (HasFatalFailure()) return;
        WriteFiles(testsupport::EntriesOnce<sampledata::RarariEntries>());
        for (const char16_t* p : {u"app:/object/Rarari.rab", u"app:/object/Rarari401.rab", u"app:/object/Rarari301_Cannon.rab",
                                  u"app:/object/Rarari301_Gatling.rab", u"app:/object/Rarari301_Launcher.rab",
                                  u"app:/object/Rarari401_Cannon.rab", u"app:/object/Rarari401_Gatling.rab",
                                  u"app:/object/Rarari401_Launcher.rab", u"app:/object/Rarari401_Shield.rab"})
            m_manager->RequestLoad(p, 4, 0);
        m_manager->Flush();
        RegisterSceneObjectFactories(*m_system);
        BulletMtSystem::CreateInstance(0);
    }
    void TearDown() override {
        // The loopback links are locals of the tests and are gone by now, so no pointer to one may
        // stay installed while the scene is torn down.
        SetGameNetworkLink(nullptr);
        GiantAntTest::TearDown();
        // The bullet system outlives the whole base teardown, so whatever is torn down there can
        // still reach it. The test for an instance covers a SetUp that returned early, before
        // creating one.
        if (BulletMtSystem::GetInstance()) BulletMtSystem::DestroyInstance();
    }
    // The cast gives null both when nothing was created and when the file's factory made another
    // class, so a null result covers either failure.
    R* Make(float x = 0.0f, float z = 0.0f, const char16_t* file = u"app:/object/Rarari.tpo") {
        tpk::mt::Matrix world = animtest::Translation(x, 0.0f, z);
        R::InitParam param;
        auto* walker = dynamic_cast<R*>(m_system->CreateSceneObjectFromParameters(&world, file, param));
        if (walker) walker->SetTeam(1, true);
        return walker;
    }
    // A weapon of the kind's file riding `walker` on a mount of its own.
    template <typename W>
    W* MakeWeapon(R& walker, const char16_t* file, int32_t side = 0) {
        Rarari_WeaponBase::InitParam param;
        auto* weapon = dynamic_cast<W*>(m_system->CreateSceneObjectFromParameters(&mount, file, param));
        // The weapon is given the address of the fixture's mount, not of a local matrix. All
        // weapons made here therefore share one mount, and it stays valid for the whole test.
        if (weapon) weapon->Attach(&walker, &mount, side);
        return weapon;
    }
    // A target the walker's weapons aim at, at (x, y, z).
    anttest::AntDummy* Target(R& walker, float x, float y, float z) {
        anttest::AntDummy* prey = MakeDummy(x, y, z);
        if (!prey) return nullptr;
        prey->SetTeam(0, true);
        walker.SetTarget(prey);
        return prey;
    }
    tpk::mt::Matrix mount = animtest::Translation(0.0f, 30.0f, 0.0f);
    // Builds a kind 1 hit with exactly one part, placed at the same point as the damage itself.
    // The part's normal is fixed at -Z whatever the direction, and its body is left unset; a test
    // that needs a certain body writes it into parts[0] afterwards.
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
    // Fatal, because the next lines index both slots. The order matters elsewhere too: the barrel
    // test takes slot 1 and expects a weapon with side 1.
    ASSERT_EQ(walker->Weapons().size(), 2u);
    EXPECT_NE(dynamic_cast<Rarari301_Cannon*>(walker->Weapons()[0].weapon), nullptr);
    EXPECT_NE(dynamic_cast<Rarari301_Gatling*>(walker->Weapons()[1].weapon), nullptr);
    EXPECT_EQ(walker->Weapons()[0].weapon->GetCarrier(), walker) << "the weapon rides its walker";
    EXPECT_TRUE(walker->IsWalkState(&R::State_Sleep));
}

TEST_F(RarariTest, EncounteredSoonItWalksAtOnceLaterItWakesFirst) {
    struct Case {
        // Steps slept before the encounter. At 60 steps a second the cases are 4 and 6 seconds, so
        // the switch from walking at once to waking first lies somewhere between them; the test
        // does not pin the exact step.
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
        // Each case needs a walker whose sleep starts at zero. The old one is removed and a frame
        // is run, so that it is out of the way before the next is made.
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
        // Cleared again before every step, so the flag is zero at the start of each one whatever
        // the wake-up state did to it in the step before.
        walker->walking = 0;
        Frames(1);
    }
    // Full forward and turn inputs were set, so any leak past the walking flag would show as a
    // non-zero target here.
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
    // The displacement is 2 units long for a hit worth one hundredth of the maximum durability.
    // The reaction is applied directly, with no frame in between, so nothing has damped or moved
    // it yet.
    EXPECT_NEAR(tpk::mt::Vec3Length(walker->reaction.offset), 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(walker->reaction.up.z, 0.0f);
    DamageInfo high = Direct(*walker, {centre.x, centre.y + 3.0f, centre.z + 5.0f, 1.0f}, {0.0f, 0.0f, -1.0f, 0.0f},
                             0.01f * walker->maxDurability);
    walker->ApplyHitReaction(high);
    EXPECT_LT(walker->reaction.up.z, -0.1f);
    // Many heavy kicks: never beyond radius 5 of (0, -2, 0).
    for (int i = 0; i < 20; ++i) {
        // A single kick of length 2 ends at most 4 from the centre (0, -2, 0), inside the radius
        // of 5, so only repeated kicks can reach the bound. On the vertical axis the bound allows
        // y from -7 to 3. It is checked after every frame, not just at the end.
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
    // A leg's node list runs from the hip at the front to the foot at the back.
    const int32_t foot = walker->Leg(0).back(), hip = walker->Leg(0).front();
    // Rates are set rather than offsets, so the frame below has to turn them into a displaced,
    // tilted and turned body by the ordinary update. The offset rate alone has length 1.5.
    walker->reaction.offsetRate = {1.0f, -1.0f, 0.5f, 0.0f};
    walker->reaction.wobbleRate = 0.1f;
    walker->reaction.upRate = {0.1f, 0.0f, 0.0f, 0.0f};
    Frames(1);
    // Without the IK the foot would ride the body's displacement; with it the
    // foot is where the pose put it, and the hip has moved.
    const Vector footAt = nodes.nodes[static_cast<size_t>(foot)].world.GetRow(3);
    const Vector hipAt = nodes.nodes[static_cast<size_t>(hip)].world.GetRow(3);
    // Rebuilds the same pose with no sway, without running a frame that would advance the clip.
    // The order matters: the root takes the walker's world, the children are recomputed from it,
    // and only then can the IK solve from up-to-date leg nodes.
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
    // Guards against an empty pass: if the body had not moved, the feet would match with or
    // without the IK. The hip must move ten times the tolerance given to the foot.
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
        // True when the result must be the barrel's axis itself. Each cone is bracketed from both
        // sides: 0.21 and 0.19 radians around the ordinary one, 0.11 and 0.09 around the lobbed
        // one.
        bool alongAxis;
    } const cases[] = {{0.21f, Rarari_WeaponBase::kBarrelCone, true}, {0.19f, Rarari_WeaponBase::kBarrelCone, false},
                       {0.11f, Rarari_WeaponBase::kLobbedBarrelCone, true}, {0.09f, Rarari_WeaponBase::kLobbedBarrelCone, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.off);
        const Vector wanted{std::sin(c.off), 0.0f, std::cos(c.off), 0.0f};
        const Vector d = Rarari_WeaponBase::ClampToBarrel(wanted, axis, c.cone);
        // The axis has x exactly 0, while the wanted direction has x = sin(off), about 0.21 in the
        // first case. A zero x therefore proves that a direction outside the cone falls back to
        // the axis and is not moved to the cone's edge, where x would be non-zero.
        EXPECT_EQ(d.x == 0.0f, c.alongAxis);
    }
}

TEST_F(RarariTest, DeathBurnsFifteenTimesAndRemovesItAtStep481) {
    R* walker = Make();
    ASSERT_NE(walker, nullptr);
    Frames(1);
    // Taken before the death, so that the walker can still be asked about its removal after the
    // last frames.
    auto handle = walker->LockSelf();
    // OnDamageReaction is called directly here, so the test empties the durability itself. The
    // walker enters its dead state within that call, before any frame runs.
    walker->durability = 0.0f;
    DamageInfo kill = Direct(*walker, walker->GetPosition(), {0.0f, 0.0f, -1.0f, 0.0f}, 1.0f);
    walker->OnDamageReaction(kill);
    EXPECT_TRUE(walker->IsWalkState(&R::State_Dead));
    Frames(479);
    EXPECT_EQ(walker->smallFires, 15);
    EXPECT_FALSE(walker->IsRemoving());
    // Together with the 479 steps before, this reaches step 482, just past the removal at 481. The
    // earlier check proves that it does not go too soon.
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
    // No frame runs in this test, so both walkers' AI is activated by hand.
    walker->OnAiActivate();
    copy->OnAiActivate();
    // A sender one salvo ahead (5 against 4) sets the copy's salvo timer to 0, one behind (4
    // against 5) sets it to 600, and equal counts pass on the sender's 123. The counts are bytes
    // that wrap: 0 against 255 is one ahead, not 255 behind. The copy's own count is never
    // overwritten by the record.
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
        // Reset for every case, so that each sync starts from the same count and is one that
        // carries the timers.
        walker->online.serializeCounter = 39;
        ASSERT_TRUE(link.SyncAs<R>(*walker));
        EXPECT_EQ(copy->salvoTimer, c.salvo < 0 ? 123 : c.salvo);
        EXPECT_EQ(copy->online.salvoCount, c.countAfter);
        // Only the sum is compared, because the copy may divide the remaining time differently
        // between its attack and wait timers.
        EXPECT_EQ(copy->attackTimer + copy->waitTimer, 50 + walker->waitTimer);
    }
    online.Leave();
}

TEST_F(RarariTest, EveryWeaponKindIsMadeFromItsFileByTheFactoryTable) {
    R* walker = Make();
    ASSERT_NE(walker, nullptr);
    // MakeWeapon casts to the named class, so a file that the table maps to a different weapon
    // class gives null and fails just like a missing entry.
    EXPECT_NE(MakeWeapon<Rarari301_Launcher>(*walker, u"app:/object/Rarari301_Launcher.tpo"), nullptr);
    EXPECT_NE(MakeWeapon<Rarari401_Cannon>(*walker, u"app:/object/Rarari401_Cannon.tpo"), nullptr);
    EXPECT_NE(MakeWeapon<Rarari401_Gatling>(*walker, u"app:/object/Rarari401_Gatling.tpo"), nullptr);
    EXPECT_NE(MakeWeapon<Rarari401_Launcher>(*walker, u"app:/object/Rarari401_Launcher.tpo"), nullptr);
    EXPECT_NE(MakeWeapon<Rarari401_Shield>(*walker, u"app:/object/Rarari401_Shield.tpo"), nullptr);
    // The second-generation walker carries its launcher left and its shield right.
    R* second = Make(60.0f, 0.0f, u"app:/object/Rarari401.tpo");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->Weapons().size(), 2u);
    EXPECT_NE(dynamic_cast<Rarari401_Launcher*>(second->Weapons()[0].weapon), nullptr);
    EXPECT_NE(dynamic_cast<Rarari401_Shield*>(second->Weapons()[1].weapon), nullptr);
    Frames(2);
}

TEST_F(RarariTest, TheStrengthTablesOfTheNewKinds) {
    R* walker = Make();
    ASSERT_NE(walker, nullptr);
    auto* l301 = MakeWeapon<Rarari301_Launcher>(*walker, u"app:/object/Rarari301_Launcher.tpo");
    auto* c401 = MakeWeapon<Rarari401_Cannon>(*walker, u"app:/object/Rarari401_Cannon.tpo");
    auto* g401 = MakeWeapon<Rarari401_Gatling>(*walker, u"app:/object/Rarari401_Gatling.tpo");
    auto* l401 = MakeWeapon<Rarari401_Launcher>(*walker, u"app:/object/Rarari401_Launcher.tpo");
    ASSERT_TRUE(l301 && c401 && g401 && l401);
    // Level 50 (s = 5): the launchers' speed 1.0, blast 6.5, size min(2, 1.2) x 5,
    // colour 1.15 x (1, 0.25, 0.25, 1), spread 0.1, a rocket every 27 steps.
    for (Rarari_WeaponBase* w : {static_cast<Rarari_WeaponBase*>(l301), static_cast<Rarari_WeaponBase*>(l401)}) w->SetStrength(50.0f);
    EXPECT_FLOAT_EQ(l301->bullet.m_speed, 1.0f);
    EXPECT_FLOAT_EQ(l301->bullet.m_explosion, 6.5f);
    EXPECT_FLOAT_EQ(l301->bullet.m_size, 6.0f);
    EXPECT_FLOAT_EQ(l301->bullet.m_color.y, 1.15f * 0.25f);
    EXPECT_FLOAT_EQ(l301->spread, 0.1f);
    // The interval is one less than the number of steps between rockets, so 26 means one every 27
    // steps.
    EXPECT_EQ(l301->interval, 26);
    EXPECT_EQ(l301->bullet.m_alive_time, 300);
    // Damage at s = 5: 301 (4 x 0.25 x 20 + 20) = 40, 401 (4 x 0.3 x 20 + 20) = 44 (normal difficulty, one player).
    EXPECT_NEAR(l401->bullet.m_damage / l301->bullet.m_damage, 44.0f / 40.0f, 1e-5f);
    // Level 10: the launcher's spread stays at 0.3 and a rocket every 22 steps.
    l301->SetStrength(10.0f);
    EXPECT_FLOAT_EQ(l301->spread, 0.3f);
    EXPECT_EQ(l301->interval, 30);
    EXPECT_FLOAT_EQ(c401->bullet.m_speed, 10.0f);
    EXPECT_FLOAT_EQ(c401->bullet.m_explosion, 30.0f);
    EXPECT_FLOAT_EQ(c401->bullet.m_hit_size_adjust, 0.1f);
    EXPECT_FLOAT_EQ(c401->spread, 0.01f);
    // The 401 gatling: interval 3 after the strength, spread max(0.05, 0.1 - (s - 1) / 30).
    EXPECT_EQ(g401->interval, 3);
    EXPECT_FLOAT_EQ(g401->spread, 0.1f);
    // At level 40 s is 4, so 0.1 - 3 / 30 is 0 and the floor of 0.05 applies. The 0.1 checked just
    // before is the same formula at s = 1, the strength the weapon was made with.
    g401->SetStrength(40.0f);
    EXPECT_FLOAT_EQ(g401->spread, 0.05f);
    EXPECT_FLOAT_EQ(g401->bullet.m_size, 1.6f);
}

TEST_F(RarariTest, PitchStaysInItsRangeAndSideOneGivesUpBeyondTheOuterLimit) {
    R* walker = Make();
    ASSERT_NE(walker, nullptr);
    Frames(1);
    auto* w = MakeWeapon<Rarari301_Launcher>(*walker, u"app:/object/Rarari301_Launcher.tpo", 1);
    ASSERT_NE(w, nullptr);
    const tpk::mt::Matrix at = animtest::Translation(0.0f, 30.0f, 0.0f);
    w->SetWorld(at);
    w->aiming = 1;
    struct Case {
        const char* name;
        // The mount is at height 30, so 1030 and -970 are 1000 above and below it with only 1 unit
        // forward. That asks for nearly a right angle of pitch, which drives the weapon against
        // its limits.
        Vector target;
        float pitchLeast, pitchMost;
    } const cases[] = {{"straight up", {0.0f, 1030.0f, 1.0f, 1.0f}, Rarari_WeaponBase::kPitchLeast, Rarari_WeaponBase::kPitchMost},
                       {"straight down", {0.0f, -970.0f, 1.0f, 1.0f}, Rarari_WeaponBase::kPitchLeast, Rarari_WeaponBase::kPitchMost}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        anttest::AntDummy* prey = Target(*walker, c.target.x, c.target.y, c.target.z);
        ASSERT_NE(prey, nullptr);
        w->pitch = w->yaw = w->roll = 0.0f;
        float most = 0.0f;
        // The range is checked at each step, so an overshoot that later settles back would still
        // fail. UpdateAim is called directly, which is why the world and the aiming flag were set
        // by hand.
        for (int i = 0; i < 400; ++i) {
            w->UpdateAim(at);
            EXPECT_GE(w->pitch, c.pitchLeast);
            EXPECT_LE(w->pitch, c.pitchMost);
            most = std::max(most, std::fabs(w->pitch));
        }
        EXPECT_GT(most, 1.2f) << "it did follow the target toward the limit";
        prey->Remove();
        Frames(1);
    }
    // Side 1: a target at yaw -2.0 (beyond -0.6 pi to the outer side) sends the
    // weapon back to rest; the mirrored side follows the same target. The
    // mount turns with the aim, as the walker's aim node turns it.
    for (int32_t side : {1, 0}) {
        SCOPED_TRACE(side);
        w->side = side;
        // The limit of -0.6 pi is about -1.885, so -2.0 lies just beyond it. The target is 100
        // away at the mount's own height, leaving yaw as the only angle to follow.
        anttest::AntDummy* prey = Target(*walker, 100.0f * std::sin(-2.0f), 30.0f, 100.0f * std::cos(-2.0f));
        ASSERT_NE(prey, nullptr);
        w->pitch = 0.0f, w->roll = 0.0f;
        w->yaw = -1.0f;
        for (int i = 0; i < 200; ++i) {
            tpk::mt::Matrix turned = at;
            // Rows 0 and 2 turn the mount by the yaw reached so far, so its +Z row points at (sin
            // yaw, 0, cos yaw). At yaw -2.0 that is exactly the target's direction and the error
            // is zero.
            turned.SetRow(0, {std::cos(w->yaw), 0.0f, -std::sin(w->yaw), 0.0f});
            turned.SetRow(2, {std::sin(w->yaw), 0.0f, std::cos(w->yaw), 0.0f});
            w->SetWorld(turned);
            w->UpdateAim(turned);
        }
        if (side == 1)
            EXPECT_NEAR(w->yaw, 0.0f, 0.01f) << "gave up and returned to rest";
        else
            EXPECT_NEAR(w->yaw, -2.0f, 0.05f) << "the other side follows";
        prey->Remove();
        Frames(1);
    }
}

TEST_F(RarariTest, The401GatlingSpinsUpMoreThanNineSecondsAndDownAtOneHundredthAStep) {
    R* walker = Make();
    ASSERT_NE(walker, nullptr);
    auto* g = MakeWeapon<Rarari401_Gatling>(*walker, u"app:/object/Rarari401_Gatling.tpo");
    ASSERT_NE(g, nullptr);
    Frames(1);
    g->fireRequest = 1;
    Frames(2);
    ASSERT_TRUE(g->IsState(&Rarari401_Gatling::State_SpinUp));
    EXPECT_EQ(g->busy, 1);
    // 9 s of spin-up: still spinning up at 539 steps in, firing after 541.
    Frames(538);
    EXPECT_TRUE(g->IsState(&Rarari401_Gatling::State_SpinUp));
    EXPECT_FLOAT_EQ(g->spin, Rarari401_Gatling::kSpinMost);
    EXPECT_EQ(g->shotsFired, 0);
    Frames(3);
    EXPECT_TRUE(g->IsState(&Rarari401_Gatling::State_Fire));
    // Ten seconds of a round every fourth step, then down to 1 at 0.01 a step
    // (400 steps) before it takes a trigger again.
    Frames(602);
    EXPECT_TRUE(g->IsState(&Rarari401_Gatling::State_SpinDown));
    EXPECT_EQ(g->shotsFired, 150);
    EXPECT_EQ(g->flashesMade, 150) << "a flash at the muzzle with every round";
    // The spin falls from 5 at 0.01 a step, so it passes 3 about 200 steps in. The 203 steps below
    // complete the 400 needed to come down to 1.
    Frames(199);
    EXPECT_EQ(g->aiming, 0) << "below spin 3 it stops aiming";
    EXPECT_TRUE(g->IsState(&Rarari401_Gatling::State_SpinDown));
    Frames(203);
    EXPECT_TRUE(g->IsState(&Rarari401_Gatling::State_Idle));
    EXPECT_FLOAT_EQ(g->spin, Rarari401_Gatling::kSpinRest);
    EXPECT_EQ(g->busy, 0);
}

TEST_F(RarariTest, TheLaunchersKeepTheirCountdownBetweenBursts) {
    R* walker = Make();
    ASSERT_NE(walker, nullptr);
    auto* l = MakeWeapon<Rarari301_Launcher>(*walker, u"app:/object/Rarari301_Launcher.tpo");
    ASSERT_NE(l, nullptr);
    Frames(1);
    ASSERT_EQ(l->interval, 30) << "level 10: a rocket every 31 steps";
    l->fireRequest = 1;
    Frames(2);
    ASSERT_TRUE(l->IsState(&Rarari301_Launcher::State_WindUp));
    // Returns the number of steps taken and stops at the cap, so a state that is never reached
    // cannot hang the test. The callers assert the state afterwards, since reaching the cap is not
    // reported.
    auto stepUntil = [&](auto done, int most) {
        int n = 0;
        while (!done() && n < most) Frames(1), ++n;
        return n;
    };
    stepUntil([&] { return l->IsState(&Rarari301_Launcher::State_Idle); }, 600);
    ASSERT_TRUE(l->IsState(&Rarari301_Launcher::State_Idle));
    // 4 s of fire: rockets at 0, 31, ..., 217: eight; the countdown stops
    // where the burst ended.
    EXPECT_EQ(l->shotsFired, 8);
    const int32_t left = l->countdown;
    // A ninth rocket would be due at step 248, about 8 steps after the 240 of the burst. A
    // countdown reset to 0 at the burst's end would fail here.
    EXPECT_GT(left, 3);
    l->fireRequest = 1;
    stepUntil([&] { return l->IsState(&Rarari301_Launcher::State_Fire); }, 600);
    ASSERT_TRUE(l->IsState(&Rarari301_Launcher::State_Fire));
    // shotsFired runs on across bursts, so the second burst's first rocket is number 9.
    const int waited = stepUntil([&] { return l->shotsFired == 9; }, 100);
    EXPECT_NEAR(waited, left, 1) << "the next burst's first rocket waits out the kept countdown";
}

TEST_F(RarariTest, TheShieldArmRisesOnTheEncounterAndItsBodyRefusesHits) {
    R* walker = Make(0.0f, 0.0f, u"app:/object/Rarari401.tpo");
    ASSERT_NE(walker, nullptr);
    Frames(2);
    auto* shield = dynamic_cast<Rarari401_Shield*>(walker->Weapons()[1].weapon);
    ASSERT_NE(shield, nullptr);
    EXPECT_TRUE(shield->IsState(&Rarari401_Shield::State_Waiting));
    ASSERT_GT(shield->Ragdoll().GetBodyCount(), 0u);
    walker->encountered = true;
    Frames(1);
    EXPECT_TRUE(shield->IsState(&Rarari401_Shield::State_Raised));
    EXPECT_EQ(shield->aiming, 1);
    // A round on the shield's body: refused; the same round on the body: taken.
    DamageInfo onShield = Direct(*walker, shield->GetWorld().GetRow(3), {0.0f, 0.0f, -1.0f, 0.0f}, 10.0f);
    // The two hits carry the same direction and amount; it is this body on the part that marks the
    // hit as landing on the shield.
    onShield.parts[0].body = xgs::havok::PhysicsRef<pal::physics::WorldObject>(shield->Ragdoll().GetBody(0).rigidBody.Get());
    EXPECT_FALSE(walker->IsDamageable(onShield));
    DamageInfo onBody = Direct(*walker, walker->ReactionCentreWorld(), {0.0f, 0.0f, -1.0f, 0.0f}, 10.0f);
    EXPECT_TRUE(walker->IsDamageable(onBody));
}

TEST_F(RarariTest, KilledItsShieldArmRefusesNoMoreHitsWhileTheWreckBurns) {
    R* walker = Make(0.0f, 0.0f, u"app:/object/Rarari401.tpo");
    ASSERT_NE(walker, nullptr);
    walker->encountered = true;
    Frames(2);
    auto* shield = dynamic_cast<Rarari401_Shield*>(walker->Weapons()[1].weapon);
    ASSERT_NE(shield, nullptr);
    const RagdollController& bodies = shield->Ragdoll();
    ASSERT_GT(bodies.GetBodyCount(), 0u);
    DamageInfo onShield = Direct(*walker, shield->GetWorld().GetRow(3), {0.0f, 0.0f, -1.0f, 0.0f}, 10.0f);
    onShield.parts[0].body = xgs::havok::PhysicsRef<pal::physics::WorldObject>(bodies.GetBody(0).rigidBody.Get());
    // Fatal, because the last check reuses this same hit: only a refusal now makes its acceptance
    // after the death a change.
    ASSERT_FALSE(walker->IsDamageable(onShield)) << "alive, the shield refuses";
    walker->durability = 0.0f;
    DamageInfo kill = Direct(*walker, walker->GetPosition(), {0.0f, 0.0f, -1.0f, 0.0f}, 1.0f);
    walker->OnDamageReaction(kill);
    ASSERT_TRUE(walker->IsWalkState(&R::State_Dead));
    // Checked with no frame in between, so the walker's death must reach its shield within the
    // same call.
    EXPECT_TRUE(shield->IsState(&Rarari401_Shield::State_Dead));
    Frames(10);
    for (size_t i = 0; i < bodies.GetBodyCount(); ++i)
        EXPECT_FALSE(bodies.GetBody(i).rigidBody->HasProperty(xgs::havok::kPropertyTeam)) << "body " << i;
    EXPECT_TRUE(walker->IsDamageable(onShield)) << "the wreck's shield arm takes hits like the rest of it";
}

TEST_F(RarariTest, OnlineAKickTravelsAsOneReactionEventAndHitsWithinFifteenStepsAsOne) {
    netloop::LoopbackLink link;
    netloop::OnlineScope online;
    online.Enter(link);
    R* walker = Make();
    R* copy = Make(80.0f, 0.0f);
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(copy, nullptr);
    link.Pair(walker, copy, 7);
    Frames(2);
    // Drops whatever was sent during the first two frames, so that the counts below concern only
    // the hits made here.
    link.sent.clear();
    // Delivery empties the link's list, so the counts from before it are kept here by event kind
    // and added to what is found in the list later.
    int delivered[4] = {0, 0, 0, 0};
    auto kinds = [&](int64_t kind) {
        int n = delivered[kind];
        for (const auto& e : link.sent) {
            tpk::SerialStream stream(e.bytes.data(), e.bytes.size());
            if (e.object == walker && stream.ReadInt() == kind) ++n;
        }
        return n;
    };
    // Six heavy direct hits in three steps: one reaction event at once (then
    // 40 steps of cooldown), one hit event 15 steps later with five hits.
    const Vector centre = walker->ReactionCentreWorld();
    // The points are spread over x from -8 to 7 around the centre, all 3 above it so that they
    // tilt the body. A frame follows every second hit.
    for (int i = 0; i < 6; ++i) {
        DamageInfo hit = Direct(*walker, {centre.x + static_cast<float>(i) * 3.0f - 8.0f, centre.y + 3.0f, centre.z + 5.0f, 1.0f},
                                {0.0f, 0.0f, -1.0f, 0.0f}, 0.02f * walker->maxDurability);
        walker->OnDamageReaction(hit);
        if (i % 2) Frames(1);
    }
    EXPECT_EQ(kinds(R::kEventReaction), 1);
    EXPECT_EQ(kinds(R::kEventHits), 0);
    Frames(16);
    EXPECT_EQ(kinds(R::kEventReaction), 1) << "the cooldown holds the later kicks";
    ASSERT_EQ(kinds(R::kEventHits), 1);
    const Vector upBefore = copy->reaction.upRate;
    const float wobbleBefore = copy->reaction.wobbleRate;
    const int32_t sparksBefore = copy->sparksSpawned;
    for (int64_t kind : {R::kEventReaction, R::kEventHits}) delivered[kind] = kinds(kind);
    link.Deliver();
    // Hits above the reaction centre tilt it and turn it: the copy sways too.
    EXPECT_GT(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(copy->reaction.upRate, upBefore)), 0.01f) << "the copy tilts";
    EXPECT_NE(copy->reaction.wobbleRate, wobbleBefore) << "the copy turns";
    EXPECT_EQ(copy->sparksSpawned - sparksBefore, 5) << "at most five hits travel";
    // The first event went at the first step; 38 steps on the cooldown of
    // 40 still holds the later kicks, a few steps after it they go.
    Frames(20);
    EXPECT_EQ(kinds(R::kEventReaction), 1) << "the kicks after the event wait out the cooldown";
    Frames(5);
    EXPECT_EQ(kinds(R::kEventReaction), 2);
    online.Leave();
}

TEST_F(RarariTest, BrokenReactionAndHitEventsChangeNothing) {
    R* walker = Make();
    ASSERT_NE(walker, nullptr);
    Frames(1);
    struct Case {
        const char* name;
        // Writes the payload as ReceiveEvent reads it, with the event kind as the first integer.
        std::function<void(tpk::SerialStream&)> write;
    } const cases[] = {
        {"wobble beyond 127",
         [](tpk::SerialStream& s) {
             s.WriteInt(R::kEventReaction), s.WriteDirection({1.0f, 0.0f, 0.0f, 0.0f}, 0.1f);
             s.WriteDirection({1.0f, 0.0f, 0.0f, 0.0f}, 0.1f), s.WriteInt(500);
         }},
        {"reaction cut short", [](tpk::SerialStream& s) { s.WriteInt(R::kEventReaction), s.WriteDirection({1.0f, 0.0f, 0.0f, 0.0f}, 0.1f); }},
        {"six hits", [](tpk::SerialStream& s) { s.WriteInt(R::kEventHits), s.WriteInt(6); }},
        {"hit damage not a number",
         [](tpk::SerialStream& s) {
             // One complete hit except for its damage, so the bad number is reached only after
             // every other field has been read as valid.
             s.WriteInt(R::kEventHits), s.WriteInt(1), s.WriteDirection({1.0f, 0.0f, 0.0f, 0.0f}, 0.1f);
             s.WriteDirection({0.0f, 0.0f, -1.0f, 0.0f}, 1.0f / 255.0f), s.WriteDirection({0.0f, 0.0f, -1.0f, 0.0f}, 1.0f);
             s.WriteFloat32(std::nanf(""));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tpk::SerialStream out;
        c.write(out);
        tpk::SerialStream in(out.Data(), out.Size());
        const int32_t sparks = walker->sparksSpawned;
        walker->ReceiveEvent(in);
        // The broken reaction events begin with a usable direction along x. Applying it before the
        // rest had been read and checked would leave a non-zero rate here, so an event must be
        // accepted whole or not at all.
        EXPECT_FLOAT_EQ(walker->reaction.offsetRate.x, 0.0f);
        EXPECT_FLOAT_EQ(walker->reaction.wobbleRate, 0.0f);
        EXPECT_EQ(walker->sparksSpawned, sparks);
    }
}

}  // namespace rarari_test
