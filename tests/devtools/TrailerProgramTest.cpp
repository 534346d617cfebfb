// The program on its sample data with "bat/trailer.bat", headless on the
// null GPU backend: the alien trailer under its AI behind two Rarari on the
// sample map, the Vuduvi some way off. It stands on its four feet with its
// small dome up; when the Vuduvi comes near, its walkers meet him and the
// trailer raises its large dome with the start cue; a rifle round on the
// dome splashes on it and hurts nothing, a round on the bare hull throws
// sparks; it strides after its Rarari on planted feet; destroyed, it
// collapses, burns with small blasts, blows apart and is gone.
#include <gtest/gtest.h>

#include <cmath>

#include "DragonProgramRig.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "game/enemies/walkers/rarari/Rarari.h"
#include "game/enemies/walkers/trailer/AlienTrailer.h"
#include "game/soldiers/AssultSoldier.h"
#include "tests/game/bullets/RifleRound.h"

namespace trailer_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;
using T = AlienTrailer;
using B = AlienTrailer_Barrier;

class TrailerProgramTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "trailer.bat"; }
    // A rifle round of the Vuduvi's team from `from` at `at`.
    static void Fire(xgs::game::System& scene, const Vector& from, const Vector& at) {
        ASSERT_NE(bullettest::FireRifleRound(scene, from, at), nullptr);
    }
};

TEST_F(TrailerProgramTest, TheTrailerEscortsItsRarariRaisesItsDomeAsTheVuduviNearsAndBlowsApart) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 5, 2);
    T* trailer = TheOne<T>(*scene);
    ASSERT_NE(trailer, nullptr);
    AssultSoldier* vuduvi = TheOne<AssultSoldier>(*scene);
    ASSERT_NE(vuduvi, nullptr) << "the batch's Vuduvi";
    ASSERT_EQ(LiveOf<Rarari>(*scene).size(), 2u);
    EXPECT_EQ(trailer->GetTeam(), 1);
    EXPECT_TRUE(trailer->IsAi(&T::AiWait)) << "handed to its AI";
    B& unit = trailer->BarrierUnit();

    // At rest: the small dome up over the unit, the feet on the map's ground.
    ASSERT_TRUE(RunUntil([&] { return unit.Get(B::kSmall).IsState(&B::Barrier::State_Open); }, 60));
    EXPECT_TRUE(unit.Get(B::kLarge).IsState(&B::Barrier::State_Closed));
    EXPECT_EQ(trailer->footHits, 4);
    EXPECT_FALSE(trailer->encountered);

    // The Vuduvi comes near: the walkers meet him and wake the trailer,
    // which raises its large dome with the start cue.
    const Vector near{55.0f, vuduvi->GetPosition().y + 5.0f, -40.0f, 1.0f};
    vuduvi->walk.body.GetRigidBody()->SetPosition(xgs::havok::ToPhysics(near));
    ASSERT_TRUE(RunUntil([&] { return unit.Get(B::kLarge).IsState(&B::Barrier::State_Open); }, 200));
    EXPECT_TRUE(trailer->encountered);
    EXPECT_TRUE(trailer->IsAi(&T::AiBarrier));
    EXPECT_TRUE(trailer->IsWalkState(&T::State_HighPower));
    EXPECT_EQ(unit.startCues, 1);
    EXPECT_TRUE(unit.Get(B::kSmall).IsState(&B::Barrier::State_Closed) ||
                unit.Get(B::kSmall).IsState(&B::Barrier::State_Closing));

    // A round at the dome splashes on it; the trailer takes nothing.
    const float full = trailer->durability;
    const Vector centre = unit.NodeWorld().GetRow(3);
    Fire(*scene, tpk::mt::Vec3Add(centre, {0.0f, 0.0f, -60.0f, 0.0f}), centre);
    ASSERT_TRUE(RunUntil([&] { return unit.impacts > 0; }, 30)) << "the round struck the dome";
    EXPECT_FLOAT_EQ(trailer->durability, full);

    // Its dome goes down after ten seconds; it strides after its Rarari on
    // planted feet.
    ASSERT_TRUE(RunUntil([&] { return trailer->IsAi(&T::AiEscort); }, 400));
    const Vector from = trailer->GetPosition();
    int planted = 0, walking = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (trailer->WalkStateCode() == T::kCodeWalk) {
                ++walking;
                planted += trailer->footHits >= 3 ? 1 : 0;
            }
            const Vector d = tpk::mt::Vec3Sub(trailer->GetPosition(), from);
            return std::sqrt(d.x * d.x + d.z * d.z) > 20.0f;
        },
        1200))
        << "it walks";
    EXPECT_GT(walking, 0);
    EXPECT_GE(planted, walking * 9 / 10) << "its feet stay on the ground";
    EXPECT_TRUE(trailer->escortValid);

    // A round at the hull below the small dome throws sparks and hurts.
    ASSERT_TRUE(RunUntil([&] { return unit.Get(B::kLarge).IsState(&B::Barrier::State_Closed); }, 100));
    // Low on the hull, below the small dome's reach.
    const Vector hull = tpk::mt::Vec3Add(trailer->GetPosition(), {0.0f, 13.0f, 0.0f, 0.0f});
    const Vector side = trailer->GetWorld().GetRow(0);
    const int sparks = trailer->sparks;
    const float before = trailer->durability;
    Fire(*scene, tpk::mt::Vec3Add(hull, tpk::mt::Vec3Scale(side, 50.0f)), hull);
    ASSERT_TRUE(RunUntil([&] { return trailer->sparks > sparks; }, 30)) << "the round struck the hull";
    EXPECT_LT(trailer->durability, before);

    // Destroyed: it collapses, burns, blows apart and is gone.
    DamageInfo kill;
    kill.amount = trailer->durability + 1.0f;
    kill.flags = DamageFlags::Forced;
    trailer->DeliverMessage(DamageInfo::kMessage, &kill);
    EXPECT_TRUE(trailer->IsWalkState(&T::State_Down));
    const auto handle = trailer->LockSelf();
    ASSERT_TRUE(RunUntil([&] { return trailer->IsWalkState(&T::State_Explode); }, 130));
    EXPECT_GT(trailer->smallBlasts, 10);
    EXPECT_EQ(trailer->explosions, 2);
    ASSERT_TRUE(RunUntil([&] { return handle->IsRemoving(); }, 220));
}

}  // namespace trailer_program_test
