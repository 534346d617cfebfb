// The air strike in the running program on its sample batch: the strike
// marks its line, the bombing plane flies in from 1000 behind the point,
// lays its stick of bombs from above and the giant ants under it die.
// Nothing names a texture, a sound preset, a class or a custom parameter
// child the sample data lacks.
#include <gtest/gtest.h>

#include <algorithm>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "game/airsupport/BombingPlane.h"
#include "game/airsupport/CaveWall.h"
#include "game/airsupport/DemoAirStrike.h"
#include "game/bullets/RocketBullet01.h"
#include "game/bullets/SmokeCandleBullet01.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/AssultSoldier.h"
#include "platform/pad/Pad.h"

namespace air_strike_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

// Shared fixture for three kinds of run. The derived fixtures override Batch() alone, so each
// plays its own batch with the layer set chosen here; a change to Layers() reaches all of them.
class AirStrikeProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "airstrike.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad | kCapturedSound | kSoundPresets; }
};

TEST_F(AirStrikeProgramTest, ThePlaneFliesInAndItsBombsKillTheAnts) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    Frames(run.app, 2, 3);
    EXPECT_EQ(LiveOf<AssultSoldier>(*run.scene).size(), 1u);
    const size_t ants = LiveOf<GiantAnt>(*run.scene).size();
    // The later checks ask for a count below this one, which an unsigned count could never meet if
    // it were zero.
    ASSERT_GT(ants, 0u);
    ASSERT_EQ(LiveOf<DemoAirStrike>(*run.scene).size(), 1u);
    const auto planes = LiveOf<BombingPlane>(*run.scene);
    ASSERT_EQ(planes.size(), 1u);
    // The plane can leave the scene while the loop below steps frames, so it is followed through a
    // weak handle instead of the raw pointer in planes.
    const tpk::ut::WeakPtr<xgs::game::SceneObject> plane(planes[0]->LockSelf());
    const Vector start = planes[0]->GetPosition();
    EXPECT_LT(start.z, -800.0f) << "from far behind the point";
    EXPECT_GT(start.y, 50.0f) << "high up";

    bool flew = false, bombed = false;
    float highest = -1.0e9f;
    for (int frame = 0; frame < 900 && !plane.Expired(); ++frame) {
        Frames(run.app, 1, 3);
        // Locked again after each step, because that step may have removed the plane. The strong
        // handle keeps the object alive while flying is used in this round.
        const auto keep = plane.Lock();
        if (!keep || keep->IsRemoving()) break;
        const auto* flying = dynamic_cast<const BombingPlane*>(keep.Get());
        // The plane starts below z -800, so a positive z means it has crossed the point. The flag
        // stays set once that was seen.
        flew = flew || flying->GetPosition().z > 0.0f;
        for (RocketBullet01_LowLight* bomb : LiveOf<RocketBullet01_LowLight>(*run.scene)) {
            bombed = true;
            highest = std::max(highest, bomb->Control().m_position.y);
        }
        // Stops early only when all three things were seen; otherwise the loop runs until the
        // plane is gone or 900 rounds have passed.
        if (flew && bombed && LiveOf<GiantAnt>(*run.scene).size() < ants) break;
    }
    EXPECT_TRUE(flew) << "the plane passed over the point";
    EXPECT_TRUE(bombed) << "bombs fell";
    EXPECT_GT(highest, 20.0f) << "out of the sky";
    // This first count includes dead ants still in the scene, while the loop counts by IsDead().
    // With 5 ants, one of them dead but not yet removed, it starts at 5, enters the loop, recounts
    // 4 and stops.
    size_t alive = LiveOf<GiantAnt>(*run.scene).size();
    for (int frame = 0; frame < 300 && alive == ants; ++frame) {
        Frames(run.app, 1, 3);
        alive = 0;
        for (GiantAnt* ant : LiveOf<GiantAnt>(*run.scene)) alive += ant->IsDead() ? 0 : 1;
    }
    EXPECT_LT(alive, ants) << "ants died under the stick";
    aimrig::ExpectNothingMissing(run.trace);
}

class BomberProgramTest : public AirStrikeProgramTest {
protected:
    const char* Batch() const override { return "bomber.bat"; }
};

TEST_F(BomberProgramTest, AThrownCandleCallsTwoPlanesOverIt) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    // The trigger is up for the first frames, so the throw comes from FireUntil below.
    HoldTrigger(false);
    Frames(run.app, 10, 3);
    ASSERT_EQ(LiveOf<AssultSoldier>(*run.scene).size(), 1u);
    ASSERT_TRUE(FireUntil(run.app, [&] { return !LiveOf<SmokeCandleBullet01>(*run.scene).empty(); }))
        << "the candle was thrown";
    size_t most = 0;
    bool bombed = false;
    for (int frame = 0; frame < 600 && !(most == 2 && bombed); ++frame) {
        Frames(run.app, 1, 3);
        // Keeps the peak number of planes alive at the same moment: two planes that never
        // overlapped would give 1 and fail the check for 2.
        most = std::max(most, LiveOf<BombingPlane>(*run.scene).size());
        for (BombingPlane* plane : LiveOf<BombingPlane>(*run.scene)) bombed = bombed || !plane->Running();
    }
    EXPECT_EQ(most, 2u) << "two planes were called";
    EXPECT_TRUE(bombed) << "they reached the candle and bombed";
    aimrig::ExpectNothingMissing(run.trace);
}

class CaveWallProgramTest : public AirStrikeProgramTest {
protected:
    const char* Batch() const override { return "cavewall.bat"; }
};

TEST_F(CaveWallProgramTest, TheWallStandsAndTheSalvoFallsAndEnds) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    Frames(run.app, 2, 3);
    const auto walls = LiveOf<CaveWall>(*run.scene);
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_EQ(walls[0]->GetTeam(), CaveWall::kWallTeam);
    EXPECT_EQ(walls[0]->Ragdoll().GetBodyCount(), 6u) << "six pieces";
    ASSERT_EQ(LiveOf<DemoIndirectFire>(*run.scene).size(), 1u);
    bool shells = false;
    for (int frame = 0; frame < 400 && !LiveOf<DemoIndirectFire>(*run.scene).empty(); ++frame) {
        Frames(run.app, 1, 3);
        shells = shells || !LiveOf<RocketBullet01_LowLight>(*run.scene).empty();
    }
    EXPECT_TRUE(shells) << "shells fell";
    // Tells the two ways out of the loop apart: running out of its 400 rounds leaves the salvo
    // object alive and fails here.
    EXPECT_TRUE(LiveOf<DemoIndirectFire>(*run.scene).empty()) << "the salvo ended with its last shell";
    EXPECT_EQ(LiveOf<CaveWall>(*run.scene).size(), 1u);
    // Comes last so that the trace it reads covers the whole salvo.
    aimrig::ExpectNothingMissing(run.trace);
}

}  // namespace air_strike_program_test
