// The support weapons in the running program, one sample batch each: a
// thrown smoke candle lies on the ground, smokes and calls shells that fall
// out of the sky around it; a cluster shell showers small rockets; a napalm
// canister sticks and burns, throwing fire. Nothing
// names a texture, a sound preset, a class or a custom parameter child the
// sample data lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "game/bullets/ClusterBullet01.h"
#include "game/bullets/FlameBullet02.h"
#include "game/bullets/NapalmBullet01.h"
#include "game/bullets/RocketBullet01.h"
#include "game/bullets/SmokeCandleBullet01.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"

namespace support_fire_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;
using Stage = SmokeCandleBullet01::Stage;

class SupportFireProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "support_fire.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad | kCapturedSound | kSoundPresets; }
    void Fire(bool fire) {
        pal::pad::State state{};
        state.rightTrigger = fire ? 255 : 0;
        m_pads.Set(0, state);
    }
    // The started program's scene, its soldier standing after ten frames;
    // null (a failure recorded) otherwise.
    xgs::game::System* Settle(testsupport::ProbedApplication& app) {
        EXPECT_TRUE(app.IsStarted());
        xgs::game::System* scene = xgs::game::System::GetInstance();
        if (!app.IsStarted() || !scene) return nullptr;
        Fire(false);
        Frames(app, 10, 3);
        EXPECT_EQ(LiveOf<AssultSoldier>(*scene).size(), 1u);
        return LiveOf<AssultSoldier>(*scene).size() == 1 ? scene : nullptr;
    }
    // Holds the trigger for the first 30 frames, until `seen` holds (at most
    // `frames` frames); whether it did.
    template <typename Seen>
    bool FireUntil(testsupport::ProbedApplication& app, int frames, Seen seen) {
        bool held = false;
        for (int frame = 0; frame < frames && !held; ++frame) {
            Fire(frame < 30);
            Frames(app, 1, 3);
            held = seen();
        }
        Fire(false);
        return held;
    }
};

TEST_F(SupportFireProgramTest, AThrownCandleSmokesAndCallsARainOfShellsAroundIt) {
    HeadlessRun run(Options());
    xgs::game::System* scene = Settle(run.app);
    ASSERT_NE(scene, nullptr);

    tpk::ut::WeakPtr<xgs::game::SceneObject> thrown;
    FireUntil(run.app, 120, [&] {
        const auto candles = LiveOf<SmokeCandleBullet01>(*scene);
        if (!candles.empty()) thrown = tpk::ut::WeakPtr<xgs::game::SceneObject>(candles[0]->LockSelf());
        return !candles.empty();
    });
    ASSERT_FALSE(thrown.Expired()) << "the candle was thrown";
    bool smoked = false, rained = false;
    float nearest = 1.0e9f;
    for (int frame = 0; frame < 400 && !rained; ++frame) {
        Frames(run.app, 1, 3);
        const auto keep = thrown.Lock();
        if (!keep) break;
        const auto* candle = dynamic_cast<const SmokeCandleBullet01*>(keep.Get());
        smoked = smoked || (candle->CurrentStage() == Stage::BeginSmoke && candle->Plume().RingCount() > 0);
        if (candle->CurrentStage() != Stage::IndirectFire) continue;
        const Vector spot = candle->Control().m_position;
        for (RocketBullet01_LowLight* shell : LiveOf<RocketBullet01_LowLight>(*scene)) {
            rained = true;
            const Vector p = shell->Control().m_position;
            nearest = std::min(nearest, std::hypot(p.x - spot.x, p.z - spot.z));
            EXPECT_GT(p.y, spot.y) << "falling from above";
        }
    }
    EXPECT_TRUE(smoked) << "the plume rose";
    EXPECT_TRUE(rained) << "shells were called";
    EXPECT_LT(nearest, 40.0f) << "around the candle";
    aimrig::ExpectNothingMissing(run.trace);
}

class ClusterProgramTest : public SupportFireProgramTest {
protected:
    const char* Batch() const override { return "cluster.bat"; }
};

TEST_F(ClusterProgramTest, AClusterShellShowersRockets) {
    HeadlessRun run(Options());
    xgs::game::System* scene = Settle(run.app);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(FireUntil(run.app, 200, [&] {
        for (ClusterBullet01* shell : LiveOf<ClusterBullet01>(*scene))
            if (shell->Children().Remaining() < 10) return true;
        return false;
    })) << "a cluster shell split";
    Frames(run.app, 2, 3);
    EXPECT_FALSE(LiveOf<RocketBullet01_LowLight>(*scene).empty()) << "its rockets fly";
    aimrig::ExpectNothingMissing(run.trace);
}

class NapalmProgramTest : public SupportFireProgramTest {
protected:
    const char* Batch() const override { return "napalm.bat"; }
};

TEST_F(NapalmProgramTest, ANapalmCanisterSticksAndBurns) {
    HeadlessRun run(Options());
    xgs::game::System* scene = Settle(run.app);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(FireUntil(run.app, 300, [&] {
        for (NapalmBullet01* napalm : LiveOf<NapalmBullet01>(*scene))
            if (napalm->Burning()) return true;
        return false;
    })) << "a napalm canister stuck and burns";
    Frames(run.app, 20, 3);
    EXPECT_FALSE(LiveOf<FlameBullet02>(*scene).empty()) << "fire rises from it";
    aimrig::ExpectNothingMissing(run.trace);
}

}  // namespace support_fire_program_test
