// Shell cases ejected by name as guns eject them, in a scene with its
// physics world (gravity -14.7) on the null device: the life a gun's fire
// interval gives, the body cloned from the kit-made collision file and
// thrown with the gun's per-second velocities, the case following its body
// from its first step, its click only when a contact changed its speed, and
// what a case without a collision file or without its model does.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_media/sound/SoundBank.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/ModelResource.h"
#include "tests/game/bullets/MuzzleRig.h"
#include "tests/support/TestSupport.h"

namespace shell_case_test {

using muzzletest::Matrix;
using muzzletest::Vector;

// A case lying on its side on a floor at height 0.
constexpr float kCaseRestHeight = muzzletest::kCaseRadius;

Matrix At(float x, float y, float z) {
    Matrix m = tpk::mt::kIdentityMatrix;
    m.SetRow(3, {x, y, z, 1.0f});
    return m;
}

class ShellCaseTest : public muzzletest::MuzzleScene {
protected:
    void SetUp() override { ASSERT_TRUE(StartScene("null")); }

    // The case's click goes to a cue of a bank; the bank plays nothing here,
    // but the preset takes the position of every click.
    void ArmClick(ShellCase_RB* shell) {
        shell->BounceSe().bank = &m_bank;
        shell->BounceSe().cueId = 3;
        shell->BounceSe().position.x = kNoClick;
    }
    // Steps once; true when the case clicked in that step.
    bool StepClicks(ShellCase_RB* shell) {
        shell->BounceSe().position.x = kNoClick;
        m_scene->Step(1);
        return shell->BounceSe().position.x != kNoClick;
    }

    static constexpr float kNoClick = -999.0f;
    audio::SoundBankData m_bank;
};

TEST_F(ShellCaseTest, TheFireIntervalSetsTheLifeAndTheCaseGoesInStepLifePlusTwo) {
    struct Case {
        int32_t interval;
        uint32_t life;
    };
    const Case kCases[] = {{0, 120}, {2, 120}, {5, 210}, {6, 240}, {8, 300}, {100, 300}, {-10, 300},
                           {2147483647, 300}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.interval);
        ShellCase_RB* shell = Eject(At(0, 1, 0), {0, 0, 0, 1}, {0, 0, 0, 1}, c.interval, false);
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(shell->Life(), c.life);
        const auto keep = shell->LockSelf();
        uint32_t steps = 0;
        while (!shell->IsRemoving() && steps < 400) {
            m_scene->Step(1);
            ++steps;
        }
        EXPECT_EQ(steps, c.life + 2);
    }
}

TEST_F(ShellCaseTest, TheBodyIsAClonedCaseThrownWithTheGunsPerSecondVelocities) {
    // Along +z, turned a quarter about y, two units up.
    Matrix eject = At(0, 2, 0);
    tpk::mt::Matrix::RotateY(eject, 1.5707964f);
    ShellCase_RB* shell = Eject(eject, {6.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.5f, 0.0f, 1.0f});
    ASSERT_NE(shell, nullptr);
    pal::physics::RigidBody* body = shell->Body();
    ASSERT_NE(body, nullptr);
    EXPECT_NE(body, m_caseFile.GetFirstPhysicsSystem()->bodies[0].Get()) << "a clone, not the file's body";
    EXPECT_EQ(body->GetWorld(), &TheWorld());
    EXPECT_EQ(body->GetCollisionFilterInfo(), 25u);
    EXPECT_EQ(body->GetQualityType(), pal::physics::kQualityDebrisSimpleToi);
    EXPECT_TRUE(body->HasContactListener(shell));
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 6.0f);
    EXPECT_FLOAT_EQ(body->GetAngularVelocity().y, 15.0f) << "the spin times ten";
    EXPECT_NEAR(body->GetPosition().y, 2.0f, 1e-6f);

    // Its speed jumps from nothing to 6 in its first step, but it touches
    // nothing: no click.
    ArmClick(shell);
    EXPECT_FALSE(StepClicks(shell));
    // After its first step the case stands where its body went in that
    // step: a tenth of a unit along x at 6 units a second.
    Matrix expected;
    xgs::havok::TransformToMatrix(expected, body->GetTransform());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(shell->GetWorld().m[r][c], expected.m[r][c]) << r << "," << c;
    EXPECT_NEAR(shell->GetWorld().GetRow(3).x, 0.1f, 1e-3f);
    EXPECT_LT(shell->GetWorld().GetRow(3).y, 2.0f);
    // The case was turned with its matrix: its z axis now lies along x.
    EXPECT_NEAR(std::fabs(shell->GetWorld().GetRow(2).x), 1.0f, 0.05f);

    // When the case goes, its body leaves the world.
    shell->Remove();
    m_scene->Step(1);
    m_scene->Step(1);
    const auto& bodies = TheWorld().GetEntities();
    EXPECT_EQ(std::find(bodies.begin(), bodies.end(), body), bodies.end());
}

// Every step the model pass draws the case where it stood when the step
// began and hands its bounds to the occlusion system: the matrix and the
// bounds that placing the model's nodes there gives, for the kit's case
// model (one node) and for a model of two nodes.
TEST_F(ShellCaseTest, ACaseIsDrawnAndBoundedWhereItStoodWhenTheStepBegan) {
    const float brass[4] = {0.8f, 0.6f, 0.2f, 1.0f};
    datakit::MdbSpec two =
        datakit::BoxModelSpec(muzzletest::kCaseRadius, muzzletest::kCaseRadius, muzzletest::kCaseHalfLength, brass);
    two.nodes.resize(2);
    two.nodes[1].parent = 0;
    two.nodes[1].local[12] = 0.05f;
    datakit::LinkMdbNodes(two.nodes);
    Write("CASE2.RAB", datakit::WriteModelArchive({{u"Model", u"Model", datakit::WriteMdb(two)}}));
    struct Case {
        const char16_t* archive;
        size_t nodes;
    };
    for (const Case& c : {Case{muzzletest::kCaseArchive, 1}, Case{u"app:/case2.rab", 2}}) {
        SCOPED_TRACE(c.nodes);
        Matrix at = At(0.5f, 2.0f, -1.0f);
        Matrix::FromDirection(at, {0.6f, 0.0f, 0.8f, 0.0f});
        at.SetRow(3, {0.5f, 2.0f, -1.0f, 1.0f});
        ShellCase_RB* shell = Eject(at, {1.0f, 0.5f, 0.0f, 1.0f}, {0.0f, 2.0f, 1.0f, 1.0f});
        ASSERT_NE(shell, nullptr);
        ASSERT_TRUE(shell->HasModel());
        ASSERT_NE(shell->Library(), nullptr);
        tpm::res::ResourceArchive archive;
        ASSERT_TRUE(archive.Open(c.archive));
        auto* model = dynamic_cast<tpm::res::ModelResource*>(archive.FindResource(u"Model", u"Model"));
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->nodes.size(), c.nodes);
        tpm::ModelGpuData placed;
        ASSERT_TRUE(placed.InitializeNodes(model));
        for (int step = 0; step < 6; ++step) {
            const Matrix began = shell->GetWorld();
            m_scene->Step(1);
            placed.SetWorldMatrix(began);
            placed.CopyWorldMatricesToPalette();
            placed.UpdateBounds();
            const Matrix bounds = xgs::umbra::FromLibrary(shell->Library()->GetObjectToCellMatrix());
            for (int r = 0; r < 4; ++r) {
                for (int k = 0; k < 4; ++k) {
                    EXPECT_EQ(shell->DrawnMatrix().m[r][k], placed.palette[0].m[r][k]) << step << ": " << r << "," << k;
                    EXPECT_EQ(bounds.m[r][k], placed.box.m[r][k]) << step << ": " << r << "," << k;
                }
            }
        }
        EXPECT_NE(shell->DrawnMatrix().GetRow(3).x, at.GetRow(3).x) << "the case moved";
        // Written every step while a frame may be drawing from the line
        // beside it: a line of its own.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&shell->DrawnMatrix()) % 64, 0u);
        shell->Remove();
        m_scene->Step(1);
    }
}

TEST_F(ShellCaseTest, ACaseClicksOnceWhenItBouncesAndNeverWhileItRests) {
    AddFloor(4, 10.0f, 0.0f);
    // Dropped so that it meets the floor at about 3 units a second.
    ShellCase_RB* falling = Eject(At(1.3f, 0.35f, 1.7f), {0.0f, -0.2f, 0.0f, 1.0f});
    ASSERT_NE(falling, nullptr);
    ArmClick(falling);
    int clicks = 0;
    float hitSpeed = 0.0f, leaveSpeed = 0.0f;
    float previous = 0.0f;
    for (int step = 0; step < 40; ++step) {
        const bool clicked = StepClicks(falling);
        const float speed = tpk::mt::Vec3Length(xgs::havok::FromPhysics(falling->Body()->GetLinearVelocity()));
        if (clicked) {
            ++clicks;
            hitSpeed = previous;
            leaveSpeed = speed;
        }
        previous = speed;
        // Up to the top of the first bounce.
        if (clicks > 0 && falling->Body()->GetLinearVelocity().y <= 0.0f) break;
    }
    EXPECT_EQ(clicks, 1);
    EXPECT_GT(hitSpeed, 2.5f);
    EXPECT_GT(hitSpeed - leaveSpeed, 0.5f);

    // Laid on the floor at rest: it touches it every step and never clicks.
    ShellCase_RB* resting = Eject(At(3, kCaseRestHeight, 0), {0, 0, 0, 1});
    ASSERT_NE(resting, nullptr);
    ArmClick(resting);
    for (int step = 0; step < 120; ++step) EXPECT_FALSE(StepClicks(resting)) << step;
    EXPECT_NEAR(resting->GetWorld().GetRow(3).y, kCaseRestHeight, 0.02f);
}

TEST_F(ShellCaseTest, ACaseWithoutBodyOrModelLivesOutItsLifeQuietly) {
    struct Case {
        const char* name;
        const char16_t* archive;
        bool body;
        bool model;
    };
    const Case kCases[] = {
        {"no collision file: it stays where it was ejected", muzzletest::kCaseArchive, false, true},
        {"no archive named", nullptr, true, false},
        {"an archive that is not there", u"app:/missing.rab", true, false},
        {"an archive without the model \"Model\"", u"app:/other.rab", true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        ShellCase_RB* shell = Eject(At(1, 2, 3), {5, 5, 5, 1}, {1, 1, 1, 1}, 0, c.body, c.archive);
        ASSERT_NE(shell, nullptr);
        const auto keep = shell->LockSelf();
        EXPECT_EQ(shell->HasModel(), c.model);
        EXPECT_EQ(shell->Library() != nullptr, c.model) << "only a model is drawn";
        EXPECT_EQ(shell->Body() != nullptr, c.body);
        if (!c.model) {
            EXPECT_TRUE(trace.Contains("ShellCaseBase: no model"));
        }
        // The passes' fetching ahead reaches a case whatever it lacks.
        using Flags = xgs::game::SceneObject::UpdateFlags;
        for (uint8_t pass : {Flags::SafeUpdate, Flags::PreUpdate, Flags::Update, Flags::AiUpdate})
            for (int stage = 0; stage < xgs::game::SceneObject::kFetchStages; ++stage) shell->FetchForPass(pass, stage);
        for (int i = 0; i < 122 && !shell->IsRemoving(); ++i) m_scene->Step(1);
        EXPECT_TRUE(shell->IsRemoving()) << "interval 0: gone in step 122";
        if (!c.body) {
            EXPECT_EQ(shell->GetWorld().GetRow(3).y, 2.0f);
        }
    }
}

}  // namespace shell_case_test
