// The sample cave wall made by class name: six keyframed pieces falling
// at twice the gravity once loose, team 6 only, and its pose refreshed once
// a frame after the last fixed step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "base/fs/FileBufferCache.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "game/airsupport/CaveWall.h"
#include "tests/game/bullets/CarrierRig.h"
#include "tests/support/TestSupport.h"
#include "tools/sampledata/AirSupportData.h"

namespace cave_wall_test {

using bullettest::P;
using bullettest::Translation;
using xgs::game::SceneObject;

class CaveWallTest : public bullettest::CarrierScene {
protected:
    void SetUp() override {
        SolidScene::SetUp();
        auto* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        m_scene->SetFileCache(&m_cache);
        // The sample's own files, under the names the mount asks for.
        for (const datakit::CpkFileSpec& file : sampledata::AirStrikeEntries()) {
            std::string path = file.directory + "/" + file.name;
            std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::toupper(c); });
            ASSERT_TRUE(m_dir.Write(path, file.data));
        }
    }
    void TearDown() override {
        Stop();
        tpk::fs::IoPathConverter::DestroyInstance();
    }
    CaveWall* MakeWall() {
        tpk::mt::Matrix world = Translation(P(0.0f, 0.0f, 10.0f));
        GameObjectBase::InitParam record;
        return dynamic_cast<CaveWall*>(m_scene->CreateSceneObjectFromParameters(&world, sampledata::kCaveWallFile, record));
    }

    testsupport::TempDir m_dir;
    tpk::fs::FileBufferCacheBase m_cache;
};

TEST_F(CaveWallTest, SixKeyframedPiecesFallingAtTwiceTheGravity) {
    CaveWall* wall = MakeWall();
    ASSERT_NE(wall, nullptr);
    EXPECT_TRUE(wall->Model().IsCreated());
    RagdollController& ragdoll = wall->Ragdoll();
    ASSERT_EQ(ragdoll.GetBodyCount(), static_cast<size_t>(sampledata::kCaveWallPieces));
    for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) {
        const RagdollController::Body& body = ragdoll.GetBody(i);
        EXPECT_EQ(body.mode, RagdollController::kModeKeyframed);
        ASSERT_TRUE(body.rigidBody);
        EXPECT_FLOAT_EQ(body.rigidBody->GetGravityFactor(), CaveWall::kPieceGravity);
    }
    EXPECT_TRUE(wall->HasFlag(GameObjectFlags::Invulnerable));
}

TEST_F(CaveWallTest, TheWallStaysInTeamSix) {
    CaveWall* wall = MakeWall();
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->GetTeam(), CaveWall::kWallTeam);
    for (const TeamID team : {0, 2, 5, 7}) {
        SCOPED_TRACE(team);
        EXPECT_FALSE(wall->SetTeam(team, true));
        EXPECT_EQ(wall->GetTeam(), CaveWall::kWallTeam);
    }
}

TEST_F(CaveWallTest, ThePoseIsRefreshedOnceAFrameAfterTheLastStep) {
    CaveWall* wall = MakeWall();
    ASSERT_NE(wall, nullptr);
    Frames(1);  // the wall joins the passes
    for (const int32_t steps : {1, 2, 3}) {
        SCOPED_TRACE(steps);
        const int32_t before = wall->PoseRefreshes();
        Frames(1, steps);
        EXPECT_EQ(wall->PoseRefreshes(), before + 1);
    }
}

}  // namespace cave_wall_test
