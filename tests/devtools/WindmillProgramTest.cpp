// The sample windmill in the running program, headless on the null GPU
// backend with "bat/map_windmill.bat": its sails turn and their material
// brightens and darkens while the windmill is in sight; the Vuduvi's rifle,
// turned to the tower by the pad, wears it down until it breaks, and at the
// map manager's next update the standing windmill is gone, its tower and
// sails fall as bodies and its foot and rubble stay where it stood.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "game/soldiers/AssultSoldier.h"
#include "map/loading/MapMgr.h"
#include "map/objects/MapObject_AnimationModel.h"
#include "map/objects/MapObject_CrashModel.h"
#include "map/preload/Preload_AnimationModel.h"
#include "map/resource/MapResourceHolders.h"
#include "platform/physics/Body.h"
#include "tools/sampledata/MapData.h"

namespace windmill_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class WindmillProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "map_windmill.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad; }
    void Pad(float turn, bool fire) { m_pads.Set(0, aimrig::AimPad(turn, fire)); }
};

TEST_F(WindmillProgramTest, TheSailsTurnWhileSeenAndTheShotWindmillComesDown) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    Pad(0.0f, false);
    Frames(run.app, 10, 3);
    tpk::ut::SmartPtr<xgs::game::SceneObject> object = MapObjectByKey(sampledata::kSampleWindmillKey);
    auto* mill = dynamic_cast<map::MapObject_AnimationModel*>(object.Get());
    ASSERT_NE(mill, nullptr);
    EXPECT_EQ(mill->Kind(), sampledata::kSampleWindmillKind);
    EXPECT_FLOAT_EQ(mill->maxDurability, sampledata::kSampleWindmillDurability);
    auto* preload = dynamic_cast<map::Preload_AnimationModel*>(mill->GetPreload().Get());
    ASSERT_TRUE(preload && preload->Model());
    ASSERT_TRUE(preload->NodeAnimation()) << "windmill.canm";
    ASSERT_EQ(preload->AnimatedMaterials().Count(), 1u) << "windmill.mta";
    const map::MaterialAnimBinding& light = *preload->AnimatedMaterials()[0];
    ASSERT_TRUE(light.bound);
    EXPECT_TRUE(light.state->loop);
    EXPECT_FLOAT_EQ(light.state->length, 240.0f);
    EXPECT_FALSE(run.trace.Contains("not a clip image"));
    EXPECT_FALSE(run.trace.Contains("material animation not bound"));

    // In sight, the sails turn and their light moves on.
    const tpm::InstanceNode* sails = preload->Model()->InstanceData().FindNode(u"sails");
    ASSERT_NE(sails, nullptr);
    const tpk::mt::Matrix first = sails->local;
    const float lightBefore = light.state->time;
    Frames(run.app, 20, 3);
    EXPECT_GT(std::fabs(sails->local.m[0][0] - first.m[0][0]) + std::fabs(sails->local.m[0][1] - first.m[0][1]), 0.05f)
        << "the sails turned";
    EXPECT_NE(light.state->time, lightBefore) << "the sails' material animation ran";
    EXPECT_NEAR(sails->world.m[3][1], sampledata::kWindmillHubHeight, 1e-3f) << "at the hub";

    xgs::game::System* scene = xgs::game::System::GetInstance();
    const auto soldiers = LiveOf<AssultSoldier>(*scene);
    ASSERT_EQ(soldiers.size(), 1u);
    ASSERT_FALSE(soldiers[0]->GetWeapons().empty());
    WeaponBase* rifle = soldiers[0]->GetWeapons()[0];
    const float* at = sampledata::kSampleWindmillAt;

    // Turned away, nobody sees the windmill: its sails and their light stand
    // still (its clock runs on); turned back, they move again.
    auto turnTo = [&](const Vector& point) {
        float yaw = aimrig::WeaponYawTo(*rifle, point);
        for (int frame = 0; frame < 600 && std::fabs(yaw) >= 0.03f; ++frame) {
            Pad(aimrig::StickFor(yaw), false);
            Frames(run.app, 1, 3);
            yaw = aimrig::WeaponYawTo(*rifle, point);
        }
        Pad(0.0f, false);
        return std::fabs(yaw) < 0.03f;
    };
    const Vector shooter = soldiers[0]->GetPosition();
    ASSERT_TRUE(turnTo({shooter.x, shooter.y, shooter.z - 30.0f, 1.0f}));
    Frames(run.app, 3, 3);
    const tpk::mt::Matrix unseen = sails->local;
    const float lightUnseen = light.state->time;
    const float clockUnseen = mill->clock;
    Frames(run.app, 20, 3);
    EXPECT_EQ(sails->local.m[0][0], unseen.m[0][0]) << "the sails stood still out of sight";
    EXPECT_EQ(light.state->time, lightUnseen);
    EXPECT_GT(mill->clock, clockUnseen + 20.0f) << "the clock ran on";
    const Vector target{at[0], at[1] + 2.0f, at[2], 1.0f};
    ASSERT_TRUE(turnTo(target));
    Frames(run.app, 10, 3);
    EXPECT_NE(light.state->time, lightUnseen) << "in sight again";

    // Shot down.
    for (int frame = 0; frame < 900 && !mill->IsDead(); ++frame) {
        const float yaw = aimrig::WeaponYawTo(*rifle, target);
        Pad(aimrig::StickFor(yaw), std::fabs(yaw) < 0.03f);
        Frames(run.app, 1, 3);
    }
    Pad(0.0f, false);
    ASSERT_TRUE(mill->IsDead()) << "durability " << mill->durability;
    Frames(run.app, 1, 3);
    EXPECT_TRUE(object->IsRemoving()) << "the standing windmill is gone";
    mill = nullptr;
    preload = nullptr;

    const auto crashes = LiveOf<map::MapObject_CrashModel>(*scene);
    ASSERT_EQ(crashes.size(), 1u);
    const map::MapObject_CrashModel& crash = *crashes[0];
    EXPECT_NE(crash.Effect(), nullptr) << "its dust, and with it its crash sound";
    ASSERT_EQ(crash.Pieces().size(), sampledata::kSampleWindmillPieces) << "detail " << crash.Detail();
    float highest = -1e9f;
    for (const auto& piece : crash.Pieces()) {
        ASSERT_NE(piece->body.Main(), nullptr);
        ASSERT_NE(piece->render, nullptr) << "each piece is drawn";
        highest = std::max(highest, piece->body.Main()->GetPosition().y);
    }
    EXPECT_GT(highest, sampledata::kWindmillHubHeight - 1.0f) << "the sails start up at the hub";
    const auto remainders = LiveOf<map::MapObject_FixedCrashModel>(*scene);
    ASSERT_EQ(remainders.size(), 1u);
    EXPECT_EQ(remainders[0]->Items().Count(), 2u) << "the foot and the rubble";
    EXPECT_FALSE(remainders[0]->PieceCollision().IsEmpty()) << "the foot stands solid";

    // A second and a half later the tower and sails have come down.
    Frames(run.app, 90, 3);
    ASSERT_EQ(LiveOf<map::MapObject_CrashModel>(*scene).size(), 1u);
    float top = -1e9f;
    for (const auto& piece : crash.Pieces()) top = std::max(top, piece->body.Main()->GetPosition().y);
    EXPECT_LT(top, highest - 1.0f);
}

TEST_F(WindmillProgramTest, TheFrameShowsTheSailsInAnotherPlaceAnEighthOfATurnLater) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    Pad(0.0f, false);
    // The map's load and the landing: sixty steps, only the frames before
    // each read drawn (the sails turn while the windmill is in sight, which
    // its render pass marks as the frame is built, drawn or not).
    FramesBeforeRead(app, 20, 3);
    app.probe = true;
    Frames(app, 2, 2);
    programgl::WritePicture("VEXARA_TEST_WINDMILL_PPM", app);
    const std::vector<uint8_t> before = app.back;
    ASSERT_EQ(before.size(), size_t(app.width) * app.height * 4);
    // 30 frames: an eighth of a turn, and the crossed sails stand on the
    // diagonals. Only the last frame is read back.
    app.probe = false;
    FramesBeforeRead(app, 16, 2);
    app.probe = true;
    Frames(app, 1, 2);
    programgl::WritePicture("VEXARA_TEST_WINDMILL_LATER_PPM", app);
    const std::vector<uint8_t>& after = app.back;
    ASSERT_EQ(after.size(), before.size());
    size_t changedTop = 0, changedBottom = 0;
    for (uint32_t y = 0; y < app.height; ++y)
        for (uint32_t x = 0; x < app.width; ++x) {
            const size_t i = (size_t(y) * app.width + x) * 4;
            int d = 0;
            for (int c = 0; c < 3; ++c) d += std::abs(int(before[i + c]) - int(after[i + c]));
            if (d > 24) ++(y < app.height / 2 ? changedTop : changedBottom);
        }
    EXPECT_GT(changedTop, size_t(app.width) * app.height / 200) << "the sails moved";
}

}  // namespace windmill_program_test
