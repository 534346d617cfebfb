// The sample's cables in the running program, one program on the offscreen
// GL backend: "bat/map_cables.bat" loads the sample map, whose two wooden
// poles carry two wires; the cable manager probed both poles and registered
// one block, which the occlusion system draws; the frame read back shows the
// wires' pixels in the middle of the span below the straight line between
// their ends (VEXARA_TEST_CABLES_PPM keeps it); a breaking blow to the pole
// named by its key makes the wires go for good, from the world and from the
// frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "FrameProjection.h"
#include "ProgramGlRig.h"
#include "animation_physics/physics/DamageInfo.h"
#include "game/objects/cameras/CameraOverlays.h"
#include "game/objects/cameras/CharacterGhostCamera.h"
#include "graphics/device/Device.h"
#include "map/loading/MapMgr.h"
#include "map/objects/MapObject_Base.h"
#include "map/rendering/MapCableMgr.h"
#include "tools/sampledata/MapData.h"

namespace map_cables_program_test {

using map::MapCableMgr;

class MapCablesProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "map_cables.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad; }

    static const MapCableMgr::CableBlock* Block() {
        map::MapMgr* manager = map::MapMgr::GetInstance();
        auto* cables = manager ? dynamic_cast<const MapCableMgr*>(manager->Cables().Get()) : nullptr;
        if (!cables || cables->Blocks().size() != 1) return nullptr;
        return static_cast<const MapCableMgr::CableBlock*>(cables->Blocks()[0].Get());
    }
    // The first pole, found by its key, takes a breaking blow.
    static bool BreakFirstPole() {
        map::MapMgr* manager = map::MapMgr::GetInstance();
        const uint32_t* key = sampledata::kSamplePoleKey[0];
        const tpk::ut::SmartPtr<xgs::game::SceneObject> object =
            manager ? manager->FindObjectByKey(key[0], key[1], key[2], key[3]).Lock() : nullptr;
        auto* pole = dynamic_cast<map::MapObject_Base*>(object.Get());
        if (!pole) return false;
        DamageInfo blow;
        blow.Reset();
        blow.amount = 100000.0f;
        blow.direction = {0.0f, 0.0f, 100.0f, 1.0f};
        blow.flags = map::kDamageBreak;
        SetSingle(blow.parts, RefPair{});
        pole->OnMessage(map::MapObject_Base::kDamageMessage, &blow);
        return pole->IsDead();
    }
};

bool Project(xgs::game::System& scene, const testsupport::ProbedApplication& app, const float* at, ScreenPoint& out) {
    return programgl::ProjectToFrame(scene, app, at, out);
}

TEST_F(MapCablesProgramTest, TheWiresHangSaggingBetweenThePolesAndGoWhenAPoleBreaks) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    // The map's load and the landing: sixty steps, only the frames before
    // each read drawn (the wires drawn are counted as the frame is built,
    // drawn or not).
    FramesBeforeRead(app, 20, 3);
    map::MapMgr* manager = map::MapMgr::GetInstance();
    ASSERT_NE(manager, nullptr);
    auto* cables = dynamic_cast<const MapCableMgr*>(manager->Cables().Get());
    ASSERT_NE(cables, nullptr);
    ASSERT_EQ(cables->Kinds().size(), 1u);
    ASSERT_NE(cables->KindAt(0), nullptr);
    EXPECT_FLOAT_EQ(cables->KindAt(0)->width, sampledata::kSampleWireWidth);
    const MapCableMgr::CableBlock* block = Block();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->Wires().size(), 2u);
    EXPECT_NE(block->Library(), nullptr);
    for (const auto& wire : block->Wires()) {
        // Each wire from the first pole's arm to the second's.
        const float* a = block->Points()[wire.start].position;
        const float* b = block->Points()[wire.end].position;
        EXPECT_NEAR(a[0], sampledata::kSamplePoleAt[0][0], 1.5f);
        EXPECT_NEAR(b[0], sampledata::kSamplePoleAt[1][0], 1.5f);
        EXPECT_NEAR(a[1], sampledata::kSamplePoleAt[0][1] + sampledata::kSamplePoleArmHeight, 1.5f);
    }
    app.probe = true;
    Frames(app, 2, 2);
    xgl::gs::Device::Get().WaitIdle();
    EXPECT_EQ(block->LastDrawnWires(), 2u);
    programgl::WritePicture("VEXARA_TEST_CABLES_PPM", app);
    const std::vector<uint8_t> with = app.back;
    ASSERT_EQ(with.size(), size_t(app.width) * app.height * 4);
    // The wire's ends and the middle of the straight span between them.
    const auto& wire = block->Wires()[0];
    const float* a = block->Points()[wire.start].position;
    const float* b = block->Points()[wire.end].position;
    const float middle[3] = {0.5f * (a[0] + b[0]), 0.5f * (a[1] + b[1]), 0.5f * (a[2] + b[2])};
    ScreenPoint sa, sb, sm;
    ASSERT_TRUE(Project(*scene, app, a, sa));
    ASSERT_TRUE(Project(*scene, app, b, sb));
    ASSERT_TRUE(Project(*scene, app, middle, sm));
    ASSERT_GT(std::fabs(sb.x - sa.x), static_cast<float>(app.width) / 32.0f) << "the span runs across the frame";

    app.probe = false;
    ASSERT_TRUE(BreakFirstPole());
    FramesBeforeRead(app, 10, 2);
    app.probe = true;
    Frames(app, 2, 2);
    xgl::gs::Device::Get().WaitIdle();
    for (const auto& wire : block->Wires()) EXPECT_EQ(wire.alive, 0);
    EXPECT_EQ(block->LastDrawnWires(), 0u);
    const std::vector<uint8_t>& without = app.back;
    ASSERT_EQ(without.size(), with.size());
    // Pixels that changed in the columns around the middle of the span (the
    // poles stand far off to the sides): the wires and nothing else.
    const int half = static_cast<int>(app.width) / 200 + 1;
    const int x0 = static_cast<int>(sm.x) - half, x1 = static_cast<int>(sm.x) + half;
    std::vector<int> rows;
    for (int y = 0; y < static_cast<int>(app.height); ++y)
        for (int x = std::max(x0, 0); x <= x1 && x < static_cast<int>(app.width); ++x) {
            const size_t i = (size_t(y) * app.width + size_t(x)) * 4;
            int difference = 0;
            for (int c = 0; c < 3; ++c) difference += std::abs(int(with[i + c]) - int(without[i + c]));
            if (difference > 60) rows.push_back(y);
        }
    ASSERT_GT(rows.size(), 4u) << "the wires were drawn at mid-span";
    std::sort(rows.begin(), rows.end());
    const float median = static_cast<float>(rows[rows.size() / 2]);
    // Half a unit of sag some fifteen units away: below where a fifth of
    // it would put the wires, above two units down.
    const float slight[3] = {middle[0], middle[1] - 0.2f * MapCableMgr::kSag, middle[2]};
    const float deep[3] = {middle[0], middle[1] - 2.0f, middle[2]};
    ScreenPoint ss, sd;
    ASSERT_TRUE(Project(*scene, app, slight, ss));
    ASSERT_TRUE(Project(*scene, app, deep, sd));
    EXPECT_GT(median, ss.y) << "straight line at row " << sm.y << ", a fifth of the sag at " << ss.y;
    EXPECT_LT(median, sd.y);
}

}  // namespace map_cables_program_test
