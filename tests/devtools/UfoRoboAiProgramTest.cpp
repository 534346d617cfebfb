// The program on its sample data with "bat/robo_ai.bat", headless on the
// null GPU backend: the transforming robot under its AI 120 units before
// the Vuduvi. Met, it cruises around him and charges and fires its beams
// (each shot flashes with its texture of the effect archive);
// a hit pushes it and sparks; the console's object_action 0 transforms it,
// and on foot it steps and turns toward him and starts its walking attacks;
// shot down, it falls as a ragdoll and wrecks.
#include <gtest/gtest.h>

#include "DragonProgramRig.h"
#include "framework/debug/DebugSystem.h"
#include "game/enemies/flyers/ufo_robo/UfoRobo.h"
#include "game/soldiers/AssultSoldier.h"

namespace ufo_robo_ai_program_test {

using tpk::mt::Vector;
using R = UfoRobo;

class UfoRoboAiProgramTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "robo_ai.bat"; }
    // A shot on the robot's saucer from the Vuduvi's side.
    static DamageInfo Shot(R& robot, float amount) {
        DamageInfo d;
        d.amount = amount;
        d.direction = {0.0f, 0.0f, 1.0f, 0.0f};
        RefPair part;
        part.position = robot.GetPosition();
        part.normal = {0.0f, 0.0f, -1.0f, 0.0f};
        d.position = part.position;
        SetSingle(d.parts, part);
        return d;
    }
};

TEST_F(UfoRoboAiProgramTest, TheRobotsAiFightsTheVuduviTransformsOnOrderAndDiesAsAWreck) {
    testsupport::TraceCapture trace;
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 5, 2);
    R* robot = TheOne<R>(*scene);
    ASSERT_NE(robot, nullptr);
    ASSERT_NE(TheOne<AssultSoldier>(*scene), nullptr) << "the batch's Vuduvi";
    EXPECT_EQ(robot->playerIndex, -1) << "no pad: its AI drives it";
    EXPECT_FLOAT_EQ(robot->aiLevel, 10.0f);

    // It meets the Vuduvi, cruises around him and fires its small beam.
    ASSERT_TRUE(RunUntil([&] { return robot->IsAiState(&R::StateAiFlight); }, 100));
    const Vector start = robot->GetPosition();
    ASSERT_TRUE(RunUntil([&] { return robot->Group(R::kSmall).volleys > 0; }, 500)) << "a charged beam";
    EXPECT_GT(robot->Group(R::kSmall).flashesMade, 0);
    EXPECT_FALSE(trace.Contains("texture not loaded")) << "the muzzle flash's texture, an entry of the effect archive";
    EXPECT_FALSE(trace.Contains("not found.")) << "its animation set is the main layer's motion node, no clip";
    EXPECT_GT(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(robot->GetPosition(), start)), 5.0f) << "it moved on its plan";

    // A hit takes durability, pushes it and sparks.
    const float full = robot->durability;
    DamageInfo hit = Shot(*robot, 50.0f);
    robot->DeliverMessage(DamageInfo::kMessage, &hit);
    EXPECT_LT(robot->durability, full);
    EXPECT_EQ(robot->hitsTaken, 1);
    EXPECT_EQ(robot->sparksSpawned, 1);

    // The console's order transforms it (the batch left it the current object).
    ASSERT_TRUE(Type(u"object_action 0"));
    EXPECT_TRUE(robot->IsAction(&R::ActionTransform));
    DamageInfo ignored = Shot(*robot, 50.0f);
    const float before = robot->durability;
    robot->DeliverMessage(DamageInfo::kMessage, &ignored);
    EXPECT_FLOAT_EQ(robot->durability, before) << "no damage while it transforms";
    ASSERT_TRUE(RunUntil([&] { return robot->form == R::kWalking && robot->IsAction(&R::ActionWalkIdle); }, 400));
    EXPECT_TRUE(robot->IsAiState(&R::StateAiWalk) || robot->IsAiState(&R::StateAiWalkStart));

    // On foot it turns and walks on its plans and starts its attacks.
    ASSERT_TRUE(RunUntil([&] { return robot->stepsTaken + robot->turnsTaken > 0; }, 700)) << "it steps";
    ASSERT_TRUE(RunUntil([&] { return robot->attacksStarted > 0; }, 1500)) << "an attack from the table";
    ASSERT_TRUE(RunUntil([&] { return robot->IsAction(&R::ActionWalkIdle); }, 400));

    // Shot down: it falls as a ragdoll, then wrecks.
    DamageInfo last = Shot(*robot, robot->durability + 1.0f);
    robot->DeliverMessage(DamageInfo::kMessage, &last);
    ASSERT_TRUE(robot->IsDead());
    EXPECT_TRUE(robot->IsAction(&R::ActionDown));
    ASSERT_TRUE(RunUntil([&] { return robot->IsAction(&R::ActionWreck); }, 320)) << "within 15 s";
}

}  // namespace ufo_robo_ai_program_test
