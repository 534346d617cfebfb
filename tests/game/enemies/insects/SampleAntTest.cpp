// The sample data's giant ant (the files the sample-data builder makes with
// the data kit, read as the program reads them) in the insects' headless
// scene, with the game's factory table and the bullet system stepped in the
// physics phase: the rifle's round fired at the drawn body's centre from
// near and far hits one of the ant's hit shapes, and one at the sample
// hill's mound hits the mound; an ant with the sample
// settings, handed to the AI as the console does it, notices a hostile
// soldier 45 units away, turns to him, closes to its attack range and
// spits acid at him.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "game/bullets/BulletMtSystem.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"
#include "game/enemies/nests/AntHill.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/GiantAntData.h"
#include "tools/sampledata/NestData.h"

namespace sample_ant_test {

using tpk::mt::Vector;

class SampleAntTest : public anttest::GiantAntTest, public xgs::game::System::Callback {
protected:
    void SetUp() override {
        GiantAntTest::SetUp();
        if (HasFatalFailure()) return;
        // The temporary folder is looked up by upper-case names.
        for (const auto& entries : {testsupport::EntriesOnce<sampledata::GiantAntEntries>(), testsupport::EntriesOnce<sampledata::NestEntries>()})
            for (const datakit::CpkFileSpec& file : entries) {
                std::string path = file.directory + "/" + file.name;
                for (char& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                Write(path, file.data);
            }
        m_manager->RequestLoad(u"app:/object/GiantAnt.rab", 4, 0);
        m_manager->RequestLoad(u"app:/object/AntHill.rab", 4, 0);
        m_manager->Flush();
        RegisterSceneObjectFactories(*m_system);
        BulletMtSystem::CreateInstance(0);
        m_system->AddCallback(this);
    }
    void TearDown() override {
        if (m_system) m_system->RemoveCallback(this);
        GiantAntTest::TearDown();
        if (BulletMtSystem::GetInstance()) BulletMtSystem::DestroyInstance();
    }
    // As the application: the bullets in the physics phase.
    void OnPhysicsStepBegin(const xgs::game::UpdateContext& context) override { BulletMtSystem::StepInstance(context); }

    GiantAnt* SampleAnt(float x, float z, float yaw) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        const float c = std::cos(yaw), s = std::sin(yaw);
        world.SetRow(0, {c, 0.0f, -s, 0.0f});
        world.SetRow(2, {s, 0.0f, c, 0.0f});
        world.SetRow(3, {x, 0.0f, z, 1.0f});
        GiantAnt::InitParam param;
        return dynamic_cast<GiantAnt*>(
            m_system->CreateSceneObjectFromParameters(&world, u"app:/object/GiantAnt.tpo", param));
    }
    // The centre of the drawn body: the thorax, whose box the model draws
    // centred on its node.
    static Vector BodyCentre(GiantAnt* ant) {
        const tpm::InstanceNode* thorax = ant->Model().Nodes().FindNode(u"hara");
        return thorax ? thorax->world.GetRow(3) : ant->GetPosition();
    }
};

TEST_F(SampleAntTest, ARoundAtTheDrawnBodysCentreHitsTheAntNearAndFar) {
    struct Case {
        const char* name;
        float distance;
        float bearing;  // of the shooter from the ant, radians from its forward axis
        float yaw;      // the ant's turn about the vertical axis
    };
    const Case kCases[] = {{"5 units, beside it", 5.0f, 1.5707963f, 0.0f},
                           {"12 units, ahead of it", 12.0f, 0.0f, 0.0f},
                           {"12 units, behind a turned ant", 12.0f, 3.1415927f, 2.0f},
                           {"30 units, half left of a turned ant", 30.0f, 0.7853982f, -1.0f},
                           {"30 units, beside it", 30.0f, -1.5707963f, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GiantAnt* ant = SampleAnt(0.0f, 0.0f, c.yaw);
        ASSERT_NE(ant, nullptr);
        ant->SetTeam(1, true);
        SettleAnt(ant);
        ASSERT_EQ(ant->GetRagdollMode(), RagdollController::kModeHitVolume);
        const Vector forward = ant->GetWorld().GetRow(2);
        EXPECT_NEAR(std::atan2(forward.x, forward.z), c.yaw, 0.02f);
        const float full = ant->durability;
        ASSERT_GT(full, 25.0f);

        // The aim point lies inside the drawn body's bounds, above the floor.
        const Vector centre = BodyCentre(ant);
        ant->Model().Nodes().UpdateBounds();
        const tpk::mt::Matrix& drawn = ant->Model().Nodes().box;
        EXPECT_GT(centre.y, 0.4f) << "the body stands on its legs, not in the floor";
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(std::fabs((&centre.x)[k] - drawn.m[3][k]), std::fabs(drawn.m[k][k]) + 1e-3f) << "axis " << k;

        const float heading = c.yaw + c.bearing;
        const Vector from{centre.x + std::sin(heading) * c.distance, centre.y,
                          centre.z + std::cos(heading) * c.distance, 1.0f};
        ASSERT_NE(Fire(from, centre), nullptr);
        Frames(8);
        EXPECT_FLOAT_EQ(ant->durability, full - 25.0f) << "one round, one hit on a hit shape";
        ant->Remove();
        Frames(2);
    }
}

// The sample hill's mound, drawn from the ground up, is hit where it is
// drawn: its bodies follow the model's root, not the ground under it.
TEST_F(SampleAntTest, ARoundAtTheSampleHillsDrawnMoundHitsIt) {
    struct Case {
        const char* name;
        float distance;
        float bearing;  // of the shooter from the hill, radians from its forward axis
    };
    const Case kCases[] = {{"5 units, before its opening", 5.0f, 0.0f},
                           {"12 units, half right", 12.0f, -0.7853982f},
                           {"30 units, behind it", 30.0f, 3.1415927f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        AntHill::InitParam param;
        auto* hill = dynamic_cast<AntHill*>(
            m_system->CreateSceneObjectFromParameters(&world, u"app:/object/AntHill.tpo", param));
        ASSERT_NE(hill, nullptr);
        hill->SetTeam(1, true);
        Frames(4);
        const float full = hill->durability;
        ASSERT_GT(full, 0.0f);
        // The mound's middle, inside its drawn bounds.
        hill->Model().Nodes().UpdateBounds();
        const tpk::mt::Matrix& drawn = hill->Model().Nodes().box;
        const Vector centre{drawn.m[3][0], drawn.m[3][1], drawn.m[3][2], 1.0f};
        EXPECT_GT(centre.y, 1.0f) << "the mound stands on the ground";
        const Vector from{std::sin(c.bearing) * c.distance, centre.y, std::cos(c.bearing) * c.distance, 1.0f};
        ASSERT_NE(Fire(from, centre), nullptr);
        Frames(8);
        EXPECT_LT(hill->durability, full) << "the round hit the mound";
        hill->Remove();
        Frames(2);
    }
}

// The ant from the sample file is handed to the AI at level 1 in team 1, as
// the console's `enemy` does; the soldier is a hostile game object of team 0
// behind its back, 45 units away.
TEST_F(SampleAntTest, ASampleAntNoticesASoldier45UnitsAwayTurnsToHimClosesInAndSpits) {
    GiantAnt* ant = SampleAnt(0.0f, 0.0f, 0.0f);
    ASSERT_NE(ant, nullptr);
    SettleAnt(ant);
    ant->SetTeam(1, true);
    ant->SetAiLevel(1.0f);
    const Vector far{27.0f, 0.0f, -36.0f, 1.0f};  // 45 units behind and to its left
    anttest::AntDummy* soldier = MakeDummy(far.x, 1.0f, far.z, 0.5f);
    ASSERT_NE(soldier, nullptr);
    soldier->SetTeam(0, true);
    // His attack-target entry, where the ant aims, at his chest.
    AttackTarget* chest = soldier->AddAttackTarget();
    ASSERT_NE(chest, nullptr);
    chest->position = {far.x, 1.2f, far.z, 1.0f};
    ASSERT_NEAR(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(soldier->GetPosition(), ant->GetPosition())), 45.0f, 0.1f);
    EXPECT_GT(std::fabs(ant->HeadingTo(soldier->GetPosition())), 2.0f) << "he starts behind it";

    // The target search runs once every 61 steps.
    for (int i = 0; i < 62 && !ant->encountered; ++i) Frames(1);
    ASSERT_TRUE(ant->encountered) << "within the sample's encounter radius of "
                                  << sampledata::kGiantAntEncounterRadius;
    EXPECT_EQ(ant->GetLiveTarget(), soldier);
    EXPECT_TRUE(TakeAcids().empty()) << "no acid before it is in range";

    int faced = -1, inRange = -1;
    for (int step = 0; step < 1200 && (faced < 0 || inRange < 0); ++step) {
        Frames(1);
        const float distance = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(soldier->GetPosition(), ant->GetPosition()));
        if (faced < 0 && std::fabs(ant->HeadingTo(soldier->GetPosition())) < 0.15f) faced = step;
        if (inRange < 0 && distance < ant->arrivalDistance) inRange = step;
    }
    EXPECT_GE(faced, 0) << "it turned to face him";
    ASSERT_GE(inRange, 0) << "it came within its attack range";
    EXPECT_LT(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(soldier->GetPosition(), ant->GetPosition())), 35.0f);

    // In range it spits: the volley flies from its jaws towards him.
    bool attacked = false;
    std::vector<AcidBullet01*> acids;
    for (int i = 0; i < 900 && acids.empty(); ++i) {
        Frames(1);
        attacked = attacked || ant->IsRunningAnt(&GiantAnt::ActionAttack);
        acids = TakeAcids();
    }
    EXPECT_TRUE(attacked);
    ASSERT_FALSE(acids.empty()) << "a volley of acid";
    const AcidBullet01& shot = *acids.front();
    EXPECT_EQ(shot.m_control.m_param.m_team, 1);
    const Vector flies = shot.GetWorld().GetRow(2);
    const Vector towards = tpk::mt::Vec3Sub(soldier->GetPosition(), shot.GetWorld().GetRow(3));
    const float along = tpk::mt::Vec3Dot(flies, towards) /
                        (tpk::mt::Vec3Length(flies) * tpk::mt::Vec3Length(towards));
    EXPECT_GT(along, 0.9f) << "aimed at him";
}

}  // namespace sample_ant_test
