// The energy guns in the running program: the sample data's beams batch
// gives the Vuduvi the laser, the beam gun and the needle gun; under a
// scripted pad his laser fires shots that thin out over their life and are
// gone after it. Nothing names a texture, a sound preset or a custom
// parameter child the sample data lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ProgramGlRig.h"
#include "audio_media/sound/AudioSystem.h"
#include "game/bullets/LaserBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameDataLink.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"

namespace beams_program_test {

using programgl::LiveOf;

class BeamsProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "beams.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad | kCapturedSound | kSoundPresets; }
};

TEST_F(BeamsProgramTest, TheVuduvisLaserFiresShotsThatFadeOverTheirLife) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    HoldTrigger(false);
    Frames(run.app, 10, 3);
    const auto soldiers = LiveOf<AssultSoldier>(*run.scene);
    ASSERT_EQ(soldiers.size(), 1u);
    ASSERT_FALSE(soldiers[0]->GetWeapons().empty());

    std::vector<LaserBullet01*> shots;
    for (int frame = 0; frame < 60 && shots.empty(); ++frame) {
        HoldTrigger(true);
        Frames(run.app, 1, 3);
        shots = LiveOf<LaserBullet01>(*run.scene);
    }
    HoldTrigger(false);
    ASSERT_FALSE(shots.empty()) << "the laser fired";
    LaserBullet01* shot = shots[0];
    const tpk::ut::WeakPtr<xgs::game::SceneObject> handle(shot->LockSelf());
    EXPECT_FLOAT_EQ(shot->WidthStart(), 0.4f) << "the laser's AmmoSize";
    EXPECT_EQ(shot->HitTemplate().m_duration, 20);
    {
        const xgs::game::SceneObjectHandle keep = handle.Lock();
        ASSERT_TRUE(keep);
        const float first = shot->Width();
        Frames(run.app, 10, 3);
        EXPECT_LT(shot->Width(), first) << "it thins out";
    }
    Frames(run.app, 40, 3);
    EXPECT_TRUE(handle.Expired()) << "gone after its 60 steps";

    for (const std::string& line : run.trace.Lines()) {
        EXPECT_EQ(line.find("GetSePreset( error"), std::string::npos) << line;
        EXPECT_EQ(line.find("custom parameter"), std::string::npos) << line;
        EXPECT_EQ(line.find("GetTexture( not found"), std::string::npos) << line;
        EXPECT_EQ(line.find("武器が見つからない"), std::string::npos) << line;
    }
}

}  // namespace beams_program_test
