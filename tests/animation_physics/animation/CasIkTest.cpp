// Aim and two-bone inverse kinematics on the model-space transforms of a
// controller's bound nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation_physics/animation/CASController.h"
#include "tests/animation_physics/animation/AnimationTestSupport.h"

namespace {

using namespace datakit;
using animtest::Command;
using animtest::FakeModel;
using animtest::Translation;
using xgl::anm::CASController;
namespace anm = xgl::anm;

struct Calls : CASController::PostProcedureCallback {
    void OnAim(const CASController::NodeMapEntry* a, const CASController::NodeMapEntry* b,
               const CASController::NodeMapEntry* c) override {
        aims.push_back({a, b, c});
    }
    void OnTwoBoneIk(const CASController::NodeMapEntry* a, const CASController::NodeMapEntry* b,
                     const CASController::NodeMapEntry* c) override {
        iks.push_back({a, b, c});
    }
    std::vector<std::vector<const CASController::NodeMapEntry*>> aims, iks;
};

class CasIkTest : public ::testing::Test {
protected:
    // Bound nodes 0 Root, 1 Arm, 2 Hand; variable 0 a matrix; one animation
    // whose update list is the given command.
    void Load(const CasCommandSpec& command) {
        CasSpec spec;
        spec.clips.clips = {CanmClipSpec{u"none", 0, 1, 1, 0, {}}};
        spec.boundNodes = {u"Root", u"Arm", u"Hand"};
        spec.variables = {{u"target", 2, 0, 0}};
        CasAnimationSpec a;
        a.name = u"ik";
        a.update = CasCommandList{command};
        spec.layers = {{u"base", {a}}};
        m_file = WriteCas(spec);
        ASSERT_TRUE(m_controller.Initialize(m_file.data(), m_file.size(), m_model.map));
        ASSERT_TRUE(m_controller.Play(0, u"ik", 0));
    }
    void Evaluate(bool withCallback = true) {
        m_controller.postProcedure = withCallback ? &m_calls : nullptr;
        m_controller.ComputePose(0);
    }

    FakeModel m_model{{u"Root", u"Arm", u"Hand"}};
    std::vector<uint8_t> m_file;
    CASController m_controller;
    Calls m_calls;
};

TEST_F(CasIkTest, AimTurnsTheRootSoThatTheZAxisPointsAtTheTarget) {
    Load(Command(anm::kOpAim, CasInt(0), CasInt(1), CasInt(2)));
    m_model.Model(u"Arm") = Translation(0, 2, 0);
    // Target along the Z axis already: below 0.001 radians, nothing happens.
    m_model.Model(u"Hand") = Translation(0, 2, 5);
    Evaluate();
    EXPECT_TRUE(m_calls.aims.empty());
    animtest::ExpectNear(m_model.Model(u"Root"), tpk::mt::kIdentityMatrix);

    m_model.Model(u"Hand") = Translation(0, 7, 0);
    Evaluate(false);  // no post-procedure callback: nothing either
    animtest::ExpectNear(m_model.Model(u"Root"), tpk::mt::kIdentityMatrix);
    Evaluate();
    ASSERT_EQ(m_calls.aims.size(), 1u);
    EXPECT_EQ(m_calls.aims[0][0]->first, u"Root");
    EXPECT_EQ(m_calls.aims[0][2]->first, u"Hand");
    const tpk::mt::Matrix& root = m_model.Model(u"Root");
    EXPECT_NEAR(root.m[2][0], 0.0f, 1e-6f);
    EXPECT_NEAR(root.m[2][1], 1.0f, 1e-6f);
    EXPECT_NEAR(root.m[2][2], 0.0f, 1e-6f);
}

TEST_F(CasIkTest, TwoBoneIkStretchesTo0998TowardsATargetOutOfReach) {
    // Root, middle and end bound nodes, the target a matrix variable.
    Load(Command(anm::kOpTwoBoneIk, CasVariable(0), CasVariable(1), CasVariable(2), CasInt(0)));
    m_model.Model(u"Arm") = Translation(0, 1, 0);
    m_model.Model(u"Hand") = Translation(1, 1, 0);
    CASController::Variable& target = *m_controller.GetVariable(0);
    target.matrix = Translation(10, 0, 0);
    Evaluate();
    EXPECT_TRUE(m_calls.iks.empty());  // the matrix variable is not set yet
    target.matrixSet = 1;
    Evaluate();
    ASSERT_EQ(m_calls.iks.size(), 1u);
    EXPECT_EQ(m_calls.iks[0][1]->first, u"Arm");

    // reach = 0.998 x (1 + 1): the middle sits at 0.998 along the target's
    // direction, one unit from the root.
    const float a = 0.998f;
    const tpk::mt::Matrix& arm = m_model.Model(u"Arm");
    EXPECT_NEAR(arm.m[3][0], a, 1e-5f);
    EXPECT_NEAR(arm.m[3][1], std::sqrt(1.0f - a * a), 1e-4f);
    EXPECT_FLOAT_EQ(arm.m[3][3], 1.0f);
    // The root's Y axis (its old direction to the middle) now points at it.
    const tpk::mt::Matrix& root = m_model.Model(u"Root");
    EXPECT_NEAR(root.m[1][0], a, 1e-4f);
    // The middle's X axis (its old direction to the end) points at the target.
    const float dx = 10.0f - a;
    const float dy = -std::sqrt(1.0f - a * a);
    const float length = std::sqrt(dx * dx + dy * dy);
    EXPECT_NEAR(arm.m[0][0], dx / length, 1e-4f);
    EXPECT_NEAR(arm.m[0][1], dy / length, 1e-4f);
    // The end takes the target's transform.
    animtest::ExpectNear(m_model.Model(u"Hand"), target.matrix);

    // The end already on the target: nothing more happens.
    const tpk::mt::Matrix before = arm;
    Evaluate();
    EXPECT_EQ(m_calls.iks.size(), 1u);
    animtest::ExpectNear(arm, before);
}

}  // namespace
