// The placed devices in the running program, on "devices.bat": a bomb
// thrown by a Vuduvi sticks where it lands and goes off on the second
// button; a mine fires its pellet fan at an ant
// that walks into its sector; a decoy unfolds a dummy that the ants go for,
// which folds away again. Nothing names a texture, a sound preset, a class
// or a custom parameter child the sample data lacks.
#include <gtest/gtest.h>

#include <vector>

#include "AimRig.h"
#include "DeviceProgramRig.h"
#include "game/bullets/BombBullet01.h"
#include "game/bullets/DecoyBody01.h"
#include "game/bullets/DecoyBullet01.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"

namespace devices_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;
using Handle = tpk::ut::WeakPtr<xgs::game::SceneObject>;

class DevicesProgramTest : public programgl::DeviceProgramTest {
protected:
    const char* Batch() const override { return "devices.bat"; }
};

TEST_F(DevicesProgramTest, ABombSticksWhereItLandsAndGoesOffOnTheSecondButton) {
    HeadlessRun run(Options());
    AssultSoldier* soldier = Settle(run.app, 0);
    ASSERT_NE(soldier, nullptr);
    std::vector<Handle> bombs = Throw<BombBullet01>(run.app, 1, 200);
    ASSERT_EQ(bombs.size(), 1u) << "a bomb thrown";
    const xgs::game::SceneObjectHandle keep = bombs[0].Lock();
    ASSERT_TRUE(keep);
    const auto* bomb = static_cast<const BombBullet01*>(keep.Get());
    Frames(run.app, 60, 3);
    ASSERT_EQ(bomb->Control().m_stuck, 1) << "stuck where it landed";
    EXPECT_TRUE(bomb->Armed());
    EXPECT_FALSE(bomb->Control().m_expire) << "it waits for its order however long it takes";
    const Vector landed = bomb->Control().m_position;
    Frames(run.app, 20, 3);
    EXPECT_NEAR(bomb->Control().m_position.x, landed.x, 1e-4f);
    EXPECT_NEAR(bomb->Control().m_position.z, landed.z, 1e-4f);
    EXPECT_EQ(bomb->Blasts(), 0);
    // The launcher's second button, as the soldier's input latches it.
    WeaponBase* launcher = soldier->GetWeaponSets()[0].current;
    ASSERT_NE(launcher, nullptr);
    launcher->secondaryLatch = 1;
    for (int frame = 0; frame < 10 && bomb->Blasts() == 0; ++frame) Frames(run.app, 1, 3);
    EXPECT_EQ(bomb->Blasts(), 1) << "the second button set it off";
    EXPECT_TRUE(bomb->IsRemoving());
    aimrig::ExpectNothingMissing(run.trace, {"no class", "without a fan"});
}

TEST_F(DevicesProgramTest, AMineFiresItsPelletFanAtAnAntThatWalksIntoItsSector) {
    HeadlessRun run(Options());
    ASSERT_NE(Settle(run.app, 1), nullptr);
    std::vector<Handle> mines = Throw<BombBullet01>(run.app, 1, 200);
    ASSERT_EQ(mines.size(), 1u) << "a mine thrown";
    const xgs::game::SceneObjectHandle mine = mines[0].Lock();
    ASSERT_TRUE(mine);
    const auto* device = static_cast<const BombBullet01*>(mine.Get());
    for (int frame = 0; frame < 900 && device->PelletsFired() == 0; ++frame) Frames(run.app, 1, 3);
    EXPECT_EQ(device->PelletsFired(), 30) << "the fan went off at a passing ant";
    EXPECT_TRUE(device->IsRemoving());
    aimrig::ExpectNothingMissing(run.trace, {"no class", "without a fan"});
}

TEST_F(DevicesProgramTest, ADecoyUnfoldsADummyTheAntsGoForAndFoldsItAway) {
    HeadlessRun run(Options());
    ASSERT_NE(Settle(run.app, 2), nullptr);
    xgs::game::System& scene = *xgs::game::System::GetInstance();
    std::vector<Handle> decoys = Throw<DecoyBullet01>(run.app, 1, 200);
    ASSERT_EQ(decoys.size(), 1u) << "a decoy thrown";
    Handle body;
    for (int frame = 0; frame < 200 && body.Expired(); ++frame) {
        Frames(run.app, 1, 3);
        const auto bodies = LiveOf<DecoyBody01>(scene);
        if (!bodies.empty()) body = Handle(bodies[0]->LockSelf());
    }
    ASSERT_FALSE(body.Expired()) << "the decoy unfolded";
    bool targeted = false, folded = false;
    for (int frame = 0; frame < 600 && !body.Expired(); ++frame) {
        Frames(run.app, 1, 3);
        const auto keep = body.Lock();
        if (!keep || keep->IsRemoving()) break;
        for (GiantAnt* ant : LiveOf<GiantAnt>(scene)) targeted = targeted || ant->GetLiveTarget() == keep.Get();
        folded = folded || static_cast<const DecoyBody01*>(keep.Get())->Folding();
    }
    EXPECT_TRUE(targeted) << "the ants went for the dummy";
    EXPECT_TRUE(folded) << "it folded away";
    Frames(run.app, 2, 3);
    const auto keep = body.Lock();
    EXPECT_TRUE(!keep || keep->IsRemoving()) << "and went with its case";
    EXPECT_TRUE(LiveOf<DecoyBullet01>(scene).empty());
    aimrig::ExpectNothingMissing(run.trace, {"no class", "without a fan"});
}

}  // namespace devices_program_test
