// The sample cave wall made by class name from the sample's own files: six
// keyframed pieces falling at twice the gravity once loose, team 6 only,
// and its pose refreshed once a frame after the last fixed step.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "game/airsupport/CaveWall.h"
#include "tests/game/soldiers/HumanRig.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/AirSupportData.h"

namespace cave_wall_test {

// Builds on the human scene: SetUp puts the sample files in place, loads the wall's archive and
// registers the factory, after which MakeWall can create a wall by class name.
class CaveWallTest : public humanrig::HumanScene {
protected:
    void SetUp() override {
        HumanScene::SetUp();
        if (HasFatalFailure()) return;
        for (const datakit::CpkFileSpec& file : testsupport::EntriesOnce<sampledata::AirStrikeEntries>()) {
            std::string path = file.directory + "/" + file.name;
            // toupper is undefined for negative values, hence the step through unsigned char. The
            // files are written under upper-case paths although the request below uses mixed case.
            for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            Write(path, file.data);
        }
        m_manager->RequestLoad(u"app:/object/CaveWall.rab", 4, 0);
        m_manager->Flush();
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<CaveWall>>(u"CaveWall"));
    }
    CaveWall* MakeWall() {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, {0.0f, 0.0f, 10.0f, 1.0f});
        CaveWall::InitParam record;
        // The cast yields null both when nothing was created and when the object is of another
        // class, so each test asserts the pointer before using it.
        return dynamic_cast<CaveWall*>(m_system->CreateSceneObjectFromParameters(&world, sampledata::kCaveWallFile, record));
    }
};

TEST_F(CaveWallTest, SixKeyframedPiecesFallingAtTwiceTheGravity) {
    CaveWall* wall = MakeWall();
    ASSERT_NE(wall, nullptr);
    // The root and one node a block.
    EXPECT_EQ(wall->Model().Nodes().nodes.size(), static_cast<size_t>(sampledata::kCaveWallPieces + 1));
    RagdollController& ragdoll = wall->Ragdoll();
    ASSERT_EQ(ragdoll.GetBodyCount(), static_cast<size_t>(sampledata::kCaveWallPieces));
    for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) {
        const RagdollController::Body& body = ragdoll.GetBody(i);
        EXPECT_EQ(body.mode, RagdollController::kModeKeyframed);
        ASSERT_TRUE(body.rigidBody);
        EXPECT_FLOAT_EQ(body.rigidBody->GetGravityFactor(), CaveWall::kPieceGravity);
        EXPECT_TRUE(body.IsInWorld());
    }
    EXPECT_TRUE(wall->HasFlag(GameObjectFlags::Invulnerable));
}

TEST_F(CaveWallTest, TheWallStaysInTeamSix) {
    CaveWall* wall = MakeWall();
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->GetTeam(), CaveWall::kWallTeam);
    // Values on both sides of 6 are tried; a refusal must show in the return value as well as in
    // the unchanged team.
    for (const TeamID team : {0, 2, 5, 7}) {
        SCOPED_TRACE(team);
        EXPECT_FALSE(wall->SetTeam(team, true));
        EXPECT_EQ(wall->GetTeam(), CaveWall::kWallTeam);
    }
}

TEST_F(CaveWallTest, ThePoseIsRefreshedOnceAFrameAfterTheLastStep) {
    CaveWall* wall = MakeWall();
    ASSERT_NE(wall, nullptr);
    m_system->Step(1);  // the wall joins the passes
    // The step count varies to tell a refresh per frame from one per fixed step: with 3 steps, a
    // per-step refresh would add 3 instead of 1.
    for (const int32_t steps : {1, 2, 3}) {
        SCOPED_TRACE(steps);
        // Taken anew each round, so refreshes from the joining step and from earlier rounds do not
        // count.
        const int32_t before = wall->PoseRefreshes();
        m_system->Step(steps);
        EXPECT_EQ(wall->PoseRefreshes(), before + 1);
    }
}

}  // namespace cave_wall_test
