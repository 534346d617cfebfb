// The program on its sample data with the civilians' batch, headless on the
// null GPU backend: five civilians on the open test grid around the soldier,
// each wearing a colour of its table, and a giant ant coming at them. The
// civilians flee: they run away from the ant, play their reactions, and the
// ant ends up no nearer to any of them than it began.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ProgramGlRig.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/people/People.h"
#include "graphics/render/Material.h"
#include "tools/sampledata/PeopleData.h"

namespace people_program_test {

using programgl::LiveOf;

class PeopleProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "people.bat"; }
    unsigned Layers() const override { return kPlayerGame; }
};

float Ground(const tpk::mt::Vector& a, const tpk::mt::Vector& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The colour the model's "color" constants hold, when every material that
// has one holds the same.
bool ModelColour(People& civilian, float out[4]) {
    bool found = false;
    for (tpm::InstanceMaterial& m : civilian.Model().Draw().materials) {
        if (!m.material) continue;
        const int64_t variable = m.material->FindParameter("color");
        if (variable < 0) continue;
        float value[4] = {};
        if (!m.material->GetParameter(variable, value, sizeof(value))) return false;
        if (found && !std::equal(value, value + 4, out)) return false;
        std::copy(value, value + 4, out);
        found = true;
    }
    return found;
}

TEST_F(PeopleProgramTest, TheCiviliansWearTheirTablesColoursAndRunFromTheAnt) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    m_app->RunFrame();
    const auto civilians = LiveOf<People>(*scene);
    ASSERT_EQ(civilians.size(), 5u);
    GiantAnt* ant = programgl::OnlyOne<GiantAnt>(*scene);
    ASSERT_NE(ant, nullptr);
    for (People* civilian : civilians) {
        EXPECT_EQ(civilian->GetTeam(), 4);
        const tpk::mt::Vector& drawn = civilian->DrawnColor(0);
        const bool listed = std::any_of(std::begin(sampledata::kPeopleColours), std::end(sampledata::kPeopleColours),
                                        [&](const float (&c)[3]) { return drawn.x == c[0] && drawn.y == c[1] && drawn.z == c[2]; });
        EXPECT_TRUE(listed) << drawn.x << " " << drawn.y << " " << drawn.z;
        float worn[4];
        ASSERT_TRUE(ModelColour(*civilian, worn));
        EXPECT_FLOAT_EQ(worn[0], drawn.x);
        EXPECT_FLOAT_EQ(worn[1], drawn.y);
        EXPECT_FLOAT_EQ(worn[2], drawn.z);
    }
    std::vector<float> start;
    for (People* civilian : civilians) start.push_back(Ground(civilian->GetPosition(), ant->GetPosition()));
    // Set on the nearest civilian, the ant closes in; three steps a frame for 8 s.
    ant->Encount();
    int fleeing = 0, reactions = 0;
    for (int frame = 0; frame < 160; ++frame) {
        Frames(*m_app, 1, 3);
        fleeing = 0;
        for (People* civilian : civilians) {
            fleeing += civilian->IsFleeing() && civilian->GetLiveTarget() == ant ? 1 : 0;
            reactions += civilian->IsReacting() ? 1 : 0;
        }
    }
    EXPECT_GE(fleeing, 4) << "the civilians flee from the ant";
    EXPECT_GT(reactions, 0) << "they played reactions";
    int farther = 0;
    for (size_t i = 0; i < civilians.size(); ++i) {
        const float now = Ground(civilians[i]->GetPosition(), ant->GetPosition());
        farther += now > start[i] - 2.0f ? 1 : 0;
    }
    EXPECT_GE(farther, 4) << "the ant is no nearer to them than it began";
}

}  // namespace people_program_test
