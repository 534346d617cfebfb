// A small crowd of the sample data's ants under their AI (40 ants hunting
// four soldiers, live bullets flying among them, awake boxes beside them),
// stepped with the application's workers: the same crowd stepped with one
// worker in every pool and with two ends with every ant's position, world
// matrix, node matrices, bounds, hit shapes, durability and action the
// same, bit for bit, and with the AI's input, random state, countdowns and
// action the same; the ants' AI steps taken in the AI pass's jobs end as
// when each ant steps in its own OnAiUpdate. The bullets deal damage, so a
// hit that lands in one run and not in the other (or on another shape)
// shows in the ants' durability.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/game/enemies/insects/AntCrowd.h"

namespace crowd_workers_test {

constexpr int kSteps = 240;

anttest::AntCrowdSize SmallCrowd() {
    anttest::AntCrowdSize size;
    size.ants = 40;
    size.soldiers = 4;
    size.bullets = 200;
    size.boxes = 40;
    size.soldierRadius = 8.0f;
    size.antsPerRing = 20;
    size.firstRing = 16.0f;
    size.ringStep = 4.0f;
    size.area = 20.0f;
    size.bulletLife = 60;
    size.boxCorner = {-18.0f, 0.6f, 26.0f, 1.0f};
    size.bulletDamage = 0.5f;
    return size;
}

void Words(const void* data, size_t bytes, std::vector<uint32_t>& out) {
    const size_t at = out.size();
    out.resize(at + bytes / sizeof(uint32_t));
    std::memcpy(out.data() + at, data, bytes / sizeof(uint32_t) * sizeof(uint32_t));
}

// What one ant ends with, as words.
void Record(GiantAnt& ant, std::vector<uint32_t>& out) {
    const tpk::mt::Vector position = ant.GetPosition();
    Words(&position, sizeof(position), out);
    Words(&ant.GetWorld(), sizeof(tpk::mt::Matrix), out);
    Words(&ant.durability, sizeof(ant.durability), out);
    const auto& nodes = ant.Model().Nodes();
    for (const tpm::InstanceNode& node : nodes.nodes) Words(&node.world, sizeof(node.world), out);
    Words(&nodes.box, sizeof(nodes.box), out);
    // Where the hit shapes stand: each element's matrix and box, the box
    // the broad phase sees.
    HitVolume& volume = ant.Ragdoll().GetHitVolume();
    for (size_t i = 0; i < volume.GetElementCount(); ++i) {
        const HitVolume::Element& element = volume.GetElement(i);
        Words(&element.matrix, sizeof(element.matrix), out);
        Words(&element.worldBox, sizeof(element.worldBox), out);
        out.push_back(element.enabled ? 1u : 0u);
    }
    if (const pal::physics::AabbPhantom* box = volume.GetBoxPhantom()) {
        const pal::physics::Aabb aabb = box->GetPhantomAabb();
        Words(&aabb, sizeof(aabb), out);
    }
    for (auto action : {&InsectBase::ActionStand, &InsectBase::ActionWalk, &InsectBase::ActionFall})
        out.push_back(ant.IsRunning(action) ? 1u : 0u);
    out.push_back(static_cast<uint32_t>(ant.GetRagdollMode()));
    out.push_back(ant.GetLiveTarget() ? 1u : 0u);
    // What the AI step (run in the AI pass's jobs) leaves: the input it
    // wrote, its random state, countdowns, home and action.
    Words(&ant.input.move, sizeof(ant.input.move), out);
    Words(&ant.input.turn, sizeof(ant.input.turn), out);
    for (uint8_t command : ant.input.commands) out.push_back(command);
    Words(&ant.seed2, sizeof(ant.seed2), out);
    Words(&ant.home, sizeof(ant.home), out);
    for (int32_t countdown : {ant.goalCountdown, ant.replanCountdown, ant.wanderCountdown, ant.attackCountdown})
        out.push_back(static_cast<uint32_t>(countdown));
    Words(&ant.wanderTurn, sizeof(ant.wanderTurn), out);
    Words(&ant.arrivalDistance, sizeof(ant.arrivalDistance), out);
    Words(&ant.aiRecord.time, sizeof(ant.aiRecord.time), out);
    for (auto action : {&GiantAnt::AiMain, &GiantAnt::AiHoldRetreat, &GiantAnt::AiHoldBite, &GiantAnt::AiHoldThrow})
        out.push_back(ant.IsRunningAi(action) ? 1u : 0u);
}

struct CrowdRun {
    std::vector<uint32_t> words;
    int hunting = 0;
    int hurt = 0;  // ants the bullets took durability from
    int aiInJobs = 0;  // ants whose AI step ran in the AI pass's jobs
};

// The crowd stepped with `workers` threads in every pool, the ants' AI
// steps in the AI pass's jobs or each in its own OnAiUpdate.
CrowdRun RunCrowd(int32_t workers, bool aiJobs = true) {
    CrowdRun run;
    GiantAnt::SetAiJobs(aiJobs);
    anttest::AntCrowd crowd(SmallCrowd());
    if (crowd.Open(workers, workers)) {
        EXPECT_EQ(xgl::anm::CASMtCalculate::GetInstance()->GetWorkerCount(), static_cast<uint32_t>(workers));
        std::vector<float> start;
        for (GiantAnt* ant : crowd.ants) start.push_back(ant->durability);
        for (int i = 0; i < kSteps; ++i) crowd.Frame();
        run.hunting = crowd.Hunting();
        for (GiantAnt* ant : crowd.ants) run.aiInJobs += ant->GetAiJobStep() != 0 ? 1 : 0;
        for (size_t i = 0; i < crowd.ants.size(); ++i) run.hurt += crowd.ants[i]->durability < start[i] ? 1 : 0;
        for (GiantAnt* ant : crowd.ants) Record(*ant, run.words);
    } else {
        ADD_FAILURE() << "the crowd was not built";
    }
    crowd.Close();
    GiantAnt::SetAiJobs(true);
    return run;
}

// The index of the first word that differs, or the length when none does.
size_t FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return i;
    return a.size() == b.size() ? a.size() : std::min(a.size(), b.size());
}

TEST(CrowdWorkersTest, OneAndTwoWorkersEndTheCrowdBitForBit) {
    const CrowdRun one = RunCrowd(1);
    ASSERT_FALSE(one.words.empty());
    // The crowd did what the workers share: the ants hunt.
    EXPECT_GT(one.hunting, 20) << "most ants hunt a soldier by the end";
    EXPECT_GT(one.hurt, 20) << "the bullets hit most ants";
    EXPECT_GT(one.aiInJobs, 20) << "the ants' AI steps ran in the workers' jobs";
    const CrowdRun two = RunCrowd(2);
    ASSERT_EQ(two.words.size(), one.words.size());
    EXPECT_EQ(FirstDifference(one.words, two.words), one.words.size())
        << "the first word that differs, of " << one.words.size();
    // The jobs take the AI steps the pass would: each ant stepped in its own
    // OnAiUpdate ends the same.
    const CrowdRun inPass = RunCrowd(2, false);
    EXPECT_EQ(inPass.aiInJobs, 0);
    EXPECT_EQ(FirstDifference(one.words, inPass.words), one.words.size())
        << "the first word that differs from the AI stepped in the pass, of " << one.words.size();
}

}  // namespace crowd_workers_test
