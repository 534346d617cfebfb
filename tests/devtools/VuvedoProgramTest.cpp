// The program on its sample data with "bat/vuvedo.bat", headless on the
// null GPU backend: the long-legged walker 120 units before the Vuduvi,
// under its AI. It rises from its wait, steps one foot at a time towards
// him, stabs or fires its plasma cannon, its beam leg sweeps a laser; a leg
// shot through loses a part; killed, it drops its parts and goes.
#include <gtest/gtest.h>

#include <cmath>

#include "DragonProgramRig.h"
#include "game/enemies/walkers/vuvedo/Vuvedo.h"
#include "game/enemies/walkers/vuvedo/VuvedoFoot.h"
#include "game/enemies/walkers/vuvedo/VuvedoFootParts.h"
#include "game/soldiers/AssultSoldier.h"

namespace vuvedo_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class VuvedoProgramTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "vuvedo.bat"; }
};

TEST_F(VuvedoProgramTest, TheWalkerStepsAtTheVuduviAttacksLosesAPartAndKilledGoes) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 5, 2);
    AssultSoldier* vuduvi = TheOne<AssultSoldier>(*scene);
    ASSERT_NE(vuduvi, nullptr) << "the batch's Vuduvi";
    const std::vector<Vuvedo*> walkers = LiveOf<Vuvedo>(*scene);
    ASSERT_EQ(walkers.size(), 1u);
    Vuvedo* walker = walkers[0];
    ASSERT_EQ(walker->Feet().size(), 4u);
    const auto distance = [&] {
        const Vector a = walker->GetPosition(), b = vuduvi->GetPosition();
        return std::hypot(a.x - b.x, a.z - b.z);
    };
    const float start = distance();

    // Met, it stands up and takes its steps, one foot at a time.
    ASSERT_TRUE(RunUntil([&] { return walker->stepsTaken >= 3; }, 1500)) << "it walks";
    int32_t most = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
            int32_t stepping = 0;
            for (const Vuvedo::FootEntry& f : walker->Feet()) stepping += f.foot->IsState(&VuvedoFoot::State_Step) ? 1 : 0;
            most = std::max(most, stepping);
            return walker->cannonShots + walker->stomps > 0;
        },
        1500))
        << "a stab or a plasma shot";
    EXPECT_EQ(most, 1) << "one foot at a time";
    auto* beam = dynamic_cast<VuvedoFootParts_Beam*>(walker->Feet()[1].foot->Parts().back()->Part());
    ASSERT_NE(beam, nullptr);
    ASSERT_TRUE(RunUntil([&] { return beam->shots > 0 || beam->IsBroken(); }, 1500)) << "the laser sweeps";
    EXPECT_TRUE(std::isfinite(walker->GetPosition().y));
    EXPECT_LT(distance(), start + 150.0f) << "it stays on the Vuduvi";

    // A leg shot through loses that part; its place holds the wreck of it.
    VuvedoFoot& leg = *walker->Feet()[0].foot;
    VuvedoFootParts_Base* joint = leg.Parts()[1]->Part();
    ASSERT_NE(joint, nullptr);
    DamageInfo hit;
    hit.Reset();
    hit.kind = 1;
    hit.amount = joint->durability + 1.0f;
    hit.direction = {0.0f, 0.0f, 1.0f, 0.0f};
    hit.position = joint->GetPosition();
    RefPair part;
    part.position = hit.position;
    part.normal = {0.0f, 0.0f, -1.0f, 0.0f};
    hit.parts.Append(part);
    joint->DeliverMessage(DamageInfo::kMessage, &hit);
    Frames(*m_app, 2, 2);
    ASSERT_NE(leg.Parts()[1]->Part(), nullptr);
    EXPECT_TRUE(leg.Parts()[1]->Part()->IsBrokenInstance());
    EXPECT_EQ(leg.partsBroken, 1);

    // Killed, it tumbles, drops its parts and is gone 30 seconds later.
    auto handle = walker->LockSelf();
    DamageInfo kill = hit;
    kill.amount = walker->durability + 1.0f;
    kill.position = walker->GetPosition();
    walker->DeliverMessage(DamageInfo::kMessage, &kill);
    ASSERT_TRUE(walker->IsAction(&Vuvedo::State_Dead));
    for (const Vuvedo::FootEntry& f : walker->Feet()) EXPECT_TRUE(f.foot->IsDead());
    // The legs fall apart: every part leaves its leg as a loose wreck.
    Frames(*m_app, 2, 2);
    for (const Vuvedo::FootEntry& f : walker->Feet())
        for (const auto& holder : f.foot->Parts()) {
            EXPECT_TRUE(holder->detached);
            ASSERT_NE(holder->Part(), nullptr);
            EXPECT_TRUE(holder->Part()->IsBrokenInstance());
        }
    // The wrecks tumbling on the map's ground for the walker's 30 s are
    // most of that time's physics and nothing below reads them: all but the
    // shot-off one are taken away, so the walker still goes with a wreck of
    // its legs in the scene.
    VuvedoFootParts_Base* kept = leg.Parts()[1]->Part();
    for (const Vuvedo::FootEntry& f : walker->Feet())
        for (const auto& holder : f.foot->Parts())
            if (VuvedoFootParts_Base* wreck = holder->Part(); wreck != kept) wreck->Remove();
    ASSERT_TRUE(RunUntil([&] { return handle->IsRemoving() || LiveOf<Vuvedo>(*scene).empty(); }, 700));
}

}  // namespace vuvedo_program_test
