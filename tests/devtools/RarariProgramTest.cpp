// The program on its sample data with "bat/rarari.bat", headless on the
// null GPU backend: the two walkers 60 units before the Vuduvi, under their
// AI. They wake, walk at him, turn their chests on him and fire their
// salvos (the grey one its cannon and gatling, the bronze one its rockets
// behind its raised shield); a shot makes one sway; killed, it burns and goes.
#include <gtest/gtest.h>

#include "DragonProgramRig.h"
#include "game/enemies/walkers/rarari/Rarari.h"
#include "game/enemies/walkers/rarari/RarariWeapons.h"
#include "game/soldiers/AssultSoldier.h"

namespace rarari_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class RarariProgramTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "rarari.bat"; }
};

TEST_F(RarariProgramTest, BothWalkersWakeWalkAndFireAShotMakesOneSwayAndKilledItBurnsAndGoes) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 5, 2);
    ASSERT_NE(TheOne<AssultSoldier>(*scene), nullptr) << "the batch's Vuduvi";
    const std::vector<Rarari*> walkers = LiveOf<Rarari>(*scene);
    ASSERT_EQ(walkers.size(), 2u);
    Rarari* first = nullptr;
    Rarari* second = nullptr;
    for (Rarari* w : walkers) {
        ASSERT_EQ(w->Weapons().size(), 2u);
        if (dynamic_cast<Rarari301_Cannon*>(w->Weapons()[0].weapon)) first = w;
        if (dynamic_cast<Rarari401_Launcher*>(w->Weapons()[0].weapon)) second = w;
    }
    ASSERT_NE(first, nullptr) << "the cannon and gatling walker";
    ASSERT_NE(second, nullptr) << "the launcher and shield walker";
    EXPECT_TRUE(first->HasIk() && second->HasIk());
    auto* shield = dynamic_cast<Rarari401_Shield*>(second->Weapons()[1].weapon);
    ASSERT_NE(shield, nullptr);

    // Met at once, both leave their sleep for the walk, and the shield rises.
    ASSERT_TRUE(RunUntil([&] { return first->IsWalkState(&Rarari::State_Walk) && second->IsWalkState(&Rarari::State_Walk); }, 200));
    EXPECT_TRUE(shield->IsState(&Rarari401_Shield::State_Raised));
    const Vector start[2] = {first->GetPosition(), second->GetPosition()};
    // Under the AI they stride and fire salvos within the first ten seconds
    // (the salvo timer starts below 600 steps; each weapon winds up 3 s).
    auto fired = [](Rarari* w) {
        int shots = 0;
        for (const Rarari::WeaponEntry& e : w->Weapons()) shots += e.weapon ? e.weapon->shotsFired : 0;
        return shots;
    };
    ASSERT_TRUE(RunUntil([&] { return fired(first) > 0 && fired(second) > 0; }, 600)) << "cannon, gatling and rockets";
    EXPECT_GT(first->salvos, 0);
    EXPECT_GT(second->salvos, 0);
    const Rarari* pair[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const Vector now = pair[i]->GetPosition();
        EXPECT_GT(std::hypot(now.x - start[i].x, now.z - start[i].z), 1.0f) << i << ": it walked";
    }

    // A round of the Vuduvi's makes it sway.
    DamageInfo hit;
    hit.Reset();
    hit.kind = 1;
    hit.amount = 0.01f * first->maxDurability;
    hit.direction = {0.0f, 0.0f, 1.0f, 0.0f};
    hit.position = first->ReactionCentreWorld();
    RefPair part;
    part.position = hit.position;
    part.normal = {0.0f, 0.0f, -1.0f, 0.0f};
    hit.parts.Append(part);
    first->DeliverMessage(DamageInfo::kMessage, &hit);
    EXPECT_GT(tpk::mt::Vec3Length(first->reaction.offset), 1.0f) << "kicked";

    // Killed: it burns and goes.
    auto handle = first->LockSelf();
    DamageInfo kill = hit;
    kill.amount = first->durability + 1.0f;
    first->DeliverMessage(DamageInfo::kMessage, &kill);
    ASSERT_TRUE(first->IsWalkState(&Rarari::State_Dead));
    ASSERT_TRUE(RunUntil([&] { return handle->IsRemoving() || LiveOf<Rarari>(*scene).size() == 1; }, 200));
    EXPECT_EQ(first->smallFires, 15) << "small fires every 16 steps before it blows up";
}

}  // namespace rarari_program_test
