// The sample's grass and cables in the running program with
// "bat/map_grass.bat", one program on the offscreen GL backend: the meadow
// region is scattered into tufts within its square and the ground's growth
// map grows a ring of tufts round the hill, all standing on the ground, in
// one grass kind (both rules name texture 0 and the whole image); the cable
// step gives the poles' block its two wires; the grass engine draws the
// tufts near the Vuduvi, and the frame read back shows grass pixels at the
// near tufts, which are gone once the grass has no texture
// (VEXARA_TEST_GRASS_PPM keeps the frame with grass).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "FrameProjection.h"
#include "ProgramGlRig.h"
#include "graphics/device/Device.h"
#include "map/loading/MapMgr.h"
#include "map/rendering/GrassRenderer.h"
#include "map/rendering/MapCableMgr.h"
#include "map/rendering/MapGrassMgr.h"
#include "map/rendering/MapRenderer.h"
#include "tools/sampledata/MapData.h"

namespace grass_program_test {

class GrassProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "map_grass.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad; }

    static tpk::ut::SmartPtr<map::GrassRenderer> Grass() {
        map::MapMgr* manager = map::MapMgr::GetInstance();
        return manager ? manager->GetMapRenderer().GetGrass() : nullptr;
    }
    static float HillRing(const float* at) {
        const float dx = at[0] - sampledata::kGroundHillCentre[0], dz = at[2] - sampledata::kGroundHillCentre[1];
        return std::sqrt(dx * dx + dz * dz);
    }
    static bool InMeadow(const float* at) {
        return at[0] >= sampledata::kSampleMeadowFrom[0] - 0.5f && at[0] <= sampledata::kSampleMeadowTo[0] + 0.5f &&
               at[2] <= sampledata::kSampleMeadowFrom[1] + 0.5f && at[2] >= sampledata::kSampleMeadowTo[1] - 0.5f;
    }
};

TEST_F(GrassProgramTest, TheMeadowAndTheHillsRingHaveTuftsAndTheFrameShowsGrassAtTheNearOnes) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    // The map's load and the landing: sixty steps, only the last frames
    // before the read drawn (the near tufts are listed as the frame is
    // built, drawn or not). The frames between the two reads stay drawn:
    // the exposure follows the picture without the grass.
    FramesBeforeRead(app, 20, 3);
    map::MapMgr* manager = map::MapMgr::GetInstance();
    ASSERT_NE(manager, nullptr);
    const tpk::ut::SmartPtr<map::GrassRenderer> grass = Grass();
    ASSERT_TRUE(grass);
    EXPECT_TRUE(grass->HasTexture());
    EXPECT_EQ(grass->Kinds().size(), 1u) << "both rules draw the whole image of texture 0";
    size_t meadow = 0, ring = 0;
    for (const map::GrassItem& item : grass->Items()) {
        const float r = HillRing(item.position);
        const bool inMeadow = InMeadow(item.position);
        const bool inRing = r >= sampledata::kSampleGrassRingInner - 2.0f && r <= sampledata::kSampleGrassRingOuter + 2.0f;
        EXPECT_TRUE(inMeadow || inRing) << "at " << item.position[0] << ", " << item.position[2];
        meadow += inMeadow ? 1 : 0;
        ring += inRing ? 1 : 0;
        // The hill's ground: 15 less a quarter of the distance from its top.
        const float ground = std::max(0.0f, sampledata::kGroundHillHeight - sampledata::kGroundHillSlope * r);
        EXPECT_NEAR(item.position[1], ground, 0.5f) << "at " << item.position[0] << ", " << item.position[2];
        EXPECT_GT(item.sizeFactor, 0.0f) << "every tuft is in a block";
    }
    // The meadow's 256 square units at spacing 0.8: leaves of 0.16 to 0.32.
    EXPECT_GT(meadow, 600u);
    EXPECT_GT(ring, 150u);
    auto* blocks = dynamic_cast<const map::MapGrassMgr*>(manager->Grass().Get());
    ASSERT_NE(blocks, nullptr);
    EXPECT_FALSE(blocks->Blocks().empty());
    auto* cables = dynamic_cast<const map::MapCableMgr*>(manager->Cables().Get());
    ASSERT_NE(cables, nullptr);
    ASSERT_EQ(cables->Blocks().size(), 1u);
    EXPECT_EQ(static_cast<const map::MapCableMgr::CableBlock*>(cables->Blocks()[0].Get())->Wires().size(), 2u);
    xgl::gs::Device::Get().WaitIdle();
    // The Vuduvi stands in the meadow: near tufts went to the GPU.
    EXPECT_FALSE(grass->Engine().LastNear().empty());
    EXPECT_GE(grass->Engine().LastDrawnLists(), 1u);

    app.probe = true;
    Frames(app, 2, 2);
    programgl::WritePicture("VEXARA_TEST_GRASS_PPM", app);
    const std::vector<uint8_t> with = app.back;
    ASSERT_EQ(with.size(), size_t(app.width) * app.height * 4);
    xgl::gs::Device::Get().WaitIdle();
    const std::vector<uint32_t> near = grass->Engine().LastNear();
    ASSERT_FALSE(near.empty());
    std::vector<ScreenPoint> points;
    for (uint32_t id : near) {
        const map::GrassItem& item = grass->Item(id);
        const float top = 2.0f * item.height * item.sizeFactor;
        const float at[3] = {item.position[0], item.position[1] + 0.3f * top, item.position[2]};
        ScreenPoint p;
        if (programgl::ProjectToFrame(*scene, app, at, p)) points.push_back(p);
    }
    ASSERT_GT(points.size(), 3u) << "near tufts in view";

    // The same view without the grass texture draws no grass.
    app.probe = false;
    grass->SetTexture({});
    Frames(app, 2, 2);
    app.probe = true;
    Frames(app, 2, 2);
    const std::vector<uint8_t>& without = app.back;
    ASSERT_EQ(without.size(), with.size());
    size_t changed = 0;
    for (const ScreenPoint& p : points) {
        const int x0 = static_cast<int>(p.x), y0 = static_cast<int>(p.y);
        for (int y = std::max(y0 - 2, 0); y <= y0 + 2 && y < static_cast<int>(app.height); ++y)
            for (int x = std::max(x0 - 2, 0); x <= x0 + 2 && x < static_cast<int>(app.width); ++x) {
                const size_t i = (size_t(y) * app.width + size_t(x)) * 4;
                int difference = 0;
                for (int c = 0; c < 3; ++c) difference += std::abs(int(with[i + c]) - int(without[i + c]));
                changed += difference > 30 ? 1 : 0;
            }
    }
    EXPECT_GT(changed, points.size()) << "grass pixels around the near tufts";
}

}  // namespace grass_program_test
