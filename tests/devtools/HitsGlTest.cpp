// The program on its sample data with the hits batch, headless on the
// offscreen OpenGL backend: the biting giant ant ahead seizes the player's Vuduvi
// by the neck, throws it into a ragdoll, and the Vuduvi gets up and stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramGlRig.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/AssultSoldier.h"

namespace hits_gl_test {

using programgl::LiveOf;

class HitsGlTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "hits.bat"; }
    unsigned Layers() const override { return kPlayerGame; }
    static const char* StateOf(AssultSoldier* s) {
        if (s->IsInState(&HumanBase::Eaten)) return "Eaten";
        if (s->IsInState(&HumanBase::Ragdoll)) return "Ragdoll";
        if (s->IsInState(&HumanBase::GetUp)) return "GetUp";
        if (s->IsInState(&HumanBase::Stand)) return "Stand";
        return nullptr;
    }
};

TEST_F(HitsGlTest, TheAntSeizesAndThrowsTheVuduviWhichGetsUpAndStands) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    Frames(run.app, 2, 2);
    const auto soldiers = LiveOf<AssultSoldier>(*run.scene);
    ASSERT_EQ(soldiers.size(), 1u);
    AssultSoldier* player = soldiers[0];
    const auto ants = LiveOf<GiantAnt>(*run.scene);
    ASSERT_EQ(ants.size(), 1u);
    ants[0]->Encount();
    // The distinct states in the order they came, from the seizure on.
    std::vector<std::string> seen;
    std::string all;  // every change, for the failure message
    const char* last = nullptr;
    // Up to 60 s of play.
    for (int frame = 0; frame < 1800; ++frame) {
        Frames(run.app, 1, 2);
        const char* state = StateOf(player);
        if (state != last) all += std::string(state ? state : "other") + "@" + std::to_string(frame) + " ";
        last = state;
        if (!state || (seen.empty() && std::string(state) != "Eaten")) continue;
        if (seen.empty() || seen.back() != state) seen.emplace_back(state);
        if (seen.size() >= 4) break;
    }
    std::string order;
    for (const std::string& s : seen) order += s + " ";
    const std::vector<std::string> expected = {"Eaten", "Ragdoll", "GetUp", "Stand"};
    ASSERT_GE(seen.size(), 4u) << all << "durability " << player->durability;
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4), expected) << order;
    EXPECT_FALSE(player->ragdollActive);
}

}  // namespace hits_gl_test
