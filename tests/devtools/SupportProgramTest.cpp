// The support unit and the target marker in the running program, on
// "support.bat": two Vuduvis of player 0 and 1 stand together; a unit the
// first throws sticks on the ground and heals both, its beams fading in to
// each and out again when they walk off; two units thrown one after the
// other both stay on the ground. A marker fired from the next slot sticks on
// the grid a few strides ahead, spreads its rings, stands in the side's
// lock-on cone and bursts into sparks on the second button, its entry gone
// with it. Nothing names a texture, a sound preset or a class the sample
// data lacks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AimRig.h"
#include "DeviceProgramRig.h"
#include "game/bullets/SupportUnitBullet01.h"
#include "game/bullets/TargetMarkerBullet01.h"
#include "game/effects/LineParticleObject.h"
#include "game/objects/AttackTargetManager.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"

namespace support_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;
using Handle = tpk::ut::WeakPtr<xgs::game::SceneObject>;

class SupportProgramTest : public programgl::DeviceProgramTest {
protected:
    const char* Batch() const override { return "support.bat"; }
    size_t Players() const override { return 2; }
    static AssultSoldier* Other(xgs::game::System& scene) {
        for (AssultSoldier* soldier : LiveOf<AssultSoldier>(scene))
            if (soldier->playerIndex == 1) return soldier;
        return nullptr;
    }
    template <typename T>
    bool StuckWithin(testsupport::ProbedApplication& app, const T& device, int frames) {
        for (int frame = 0; frame < frames && !device.Control().m_stuck; ++frame) Frames(app, 1, 3);
        return device.Control().m_stuck != 0;
    }
};

TEST_F(SupportProgramTest, AThrownUnitHealsBothSoldiersWithBeamsThatFadeInAndOutAsTheyLeave) {
    HeadlessRun run(Options());
    AssultSoldier* thrower = Settle(run.app, 0);
    ASSERT_NE(thrower, nullptr);
    xgs::game::System& scene = *xgs::game::System::GetInstance();
    AssultSoldier* other = Other(scene);
    ASSERT_NE(other, nullptr);
    std::vector<Handle> units = Throw<SupportUnitBullet01>(run.app, 1, 200);
    ASSERT_EQ(units.size(), 1u) << "a unit thrown";
    const xgs::game::SceneObjectHandle keep = units[0].Lock();
    ASSERT_TRUE(keep);
    const auto& unit = static_cast<const SupportUnitBullet01&>(*keep);
    ASSERT_TRUE(StuckWithin(run.app, unit, 120));
    EXPECT_NEAR(unit.Control().m_position.y, 0.0f, 1e-3f) << "on the grid";
    thrower->durability = other->durability = thrower->maxDurability * 0.5f;
    const float before[2] = {thrower->durability, other->durability};
    Frames(run.app, 35, 3);
    AssultSoldier* soldiers[2] = {thrower, other};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const SupportUnitBullet01::Link* link = unit.FindLink(soldiers[i]);
        ASSERT_NE(link, nullptr) << "a beam to each soldier near it";
        EXPECT_FLOAT_EQ(link->m_strength, 1.0f) << "faded in within thirty frames";
        EXPECT_GT(soldiers[i]->durability, before[i]) << "healed";
    }
    EXPECT_EQ(unit.DrawLinks().size(), 2u);

    // Both walk off (moved 40 units back): the healing stops at once, the
    // beams fade out over thirty frames.
    for (AssultSoldier* soldier : soldiers) {
        const Vector at = soldier->GetPosition();
        soldier->walk.body.GetRigidBody()->SetPosition({at.x, at.y + 0.2f, at.z - 40.0f, 1.0f});
    }
    Frames(run.app, 2, 3);
    const float away[2] = {thrower->durability, other->durability};
    const SupportUnitBullet01::Link* fading = unit.FindLink(thrower);
    ASSERT_NE(fading, nullptr) << "the beam is still there, fading";
    EXPECT_LT(fading->m_strength, 1.0f);
    int frames = 2;
    while ((unit.FindLink(thrower) || unit.FindLink(other)) && frames < 60) {
        Frames(run.app, 1, 3);
        ++frames;
    }
    EXPECT_GE(frames, 29) << "faded over thirty frames";
    EXPECT_LE(frames, 32);
    EXPECT_TRUE(unit.DrawLinks().empty());
    EXPECT_FLOAT_EQ(thrower->durability, away[0]) << "no healing out of reach";
    EXPECT_FLOAT_EQ(other->durability, away[1]);
    aimrig::ExpectNothingMissing(run.trace, {"no class", "without a fan"});
}

// A device's last sweep in the air may end a hair above the grid; the next
// sweep starts there, and its ground ray must still meet the face.
TEST_F(SupportProgramTest, TwoUnitsThrownOneAfterTheOtherBothStayOnTheGround) {
    HeadlessRun run(Options());
    ASSERT_NE(Settle(run.app, 0), nullptr);
    std::vector<Handle> units = Throw<SupportUnitBullet01>(run.app, 2, 400);
    ASSERT_EQ(units.size(), 2u) << "two units thrown";
    Frames(run.app, 90, 3);
    for (size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(i);
        const xgs::game::SceneObjectHandle keep = units[i].Lock();
        ASSERT_TRUE(keep);
        const auto& unit = static_cast<const SupportUnitBullet01&>(*keep);
        EXPECT_EQ(unit.Control().m_stuck, 1);
        EXPECT_NEAR(unit.Control().m_position.y, 0.0f, 1e-3f);
    }
}

TEST_F(SupportProgramTest, AMarkerOnTheGridStandsInItsSidesLockOnConeAndBurstsOnTheSecondButton) {
    HeadlessRun run(Options());
    AssultSoldier* shooter = Settle(run.app, 1);
    ASSERT_NE(shooter, nullptr);
    xgs::game::System& scene = *xgs::game::System::GetInstance();
    std::vector<Handle> markers = Throw<TargetMarkerBullet01>(run.app, 1, 200);
    ASSERT_EQ(markers.size(), 1u) << "a marker fired";
    Handle held = markers[0];
    {
        const xgs::game::SceneObjectHandle keep = held.Lock();
        ASSERT_TRUE(keep);
        const auto& marker = static_cast<const TargetMarkerBullet01&>(*keep);
        ASSERT_NE(marker.Entry(), nullptr);
        EXPECT_FALSE(marker.Entry()->active) << "not a target in flight";
        ASSERT_TRUE(StuckWithin(run.app, marker, 120));
        const Vector at = marker.Control().m_position;
        EXPECT_NEAR(at.y, 0.0f, 1e-3f) << "on the grid";
        const Vector from = shooter->GetPosition();
        const float ahead = std::hypot(at.x - from.x, at.z - from.z);
        EXPECT_GT(ahead, 5.0f);
        EXPECT_LT(ahead, 40.0f) << "a few strides ahead, in sight";
        Frames(run.app, 30, 3);
        EXPECT_TRUE(marker.Entry()->active);
        EXPECT_FLOAT_EQ(marker.Entry()->position.x, at.x);
        EXPECT_FLOAT_EQ(marker.Entry()->position.z, at.z);
        EXPECT_GT(marker.GetRing(0).m_radius, 0.0f) << "the rings spread";
        EXPECT_FALSE(marker.Control().m_expire) << "it stays however long it takes";

        // The second soldier's lock-on cone, looking at the marker from
        // where he stands: the entry of his side's marker is in it.
        const AssultSoldier* other = Other(scene);
        ASSERT_NE(other, nullptr);
        AttackTargetManager::Cone cone;
        cone.origin = other->GetPosition();
        Vector forward = tpk::mt::Vec3Sub(at, cone.origin);
        forward.y = 0.0f;
        tpk::mt::Vec3Normalize(forward);
        cone.forward = {forward.x, 0.0f, forward.z, 0.0f};
        cone.axisX = {forward.z, 0.0f, -forward.x, 0.0f};
        cone.maxAngleX = cone.maxAngleY = 0.3f;
        cone.range = 60.0f;
        cone.team = other->team;
        cone.kindMask = 0x2;
        bool found = false;
        AttackTargetManager::GetInstance()->ForEach([&](const AttackTarget& entry, const AttackTargetWeak&) {
            AttackTargetManager::ConeResult result;
            if (&entry == marker.Entry() && AttackTargetManager::IsTargetFor(entry, cone.team) &&
                AttackTargetManager::TestInCone(result, entry, cone))
                found = true;
        });
        EXPECT_TRUE(found) << "the marker's entry is in the side's lock-on cone";
    }
    const size_t sparksBefore = LiveOf<LineParticleObject>(scene).size();
    const size_t entries = AttackTargetManager::GetInstance()->Count();
    WeaponBase* launcher = shooter->GetWeaponSets()[0].current;
    ASSERT_NE(launcher, nullptr);
    launcher->secondaryLatch = 1;
    bool burst = false;
    for (int frame = 0; frame < 10 && !burst; ++frame) {
        Frames(run.app, 1, 3);
        const xgs::game::SceneObjectHandle keep = held.Lock();
        burst = !keep || keep->IsRemoving();
    }
    EXPECT_TRUE(burst) << "the second button burst it";
    EXPECT_GT(LiveOf<LineParticleObject>(scene).size(), sparksBefore) << "into sparks";
    Frames(run.app, 2, 3);
    EXPECT_EQ(AttackTargetManager::GetInstance()->Count(), entries - 1) << "its entry went with it";
    aimrig::ExpectNothingMissing(run.trace, {"no class", "without a fan"});
}

}  // namespace support_program_test
