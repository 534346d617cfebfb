/*
 * Checks what a human sets up when it is built and how it keeps that state afterwards: its world
 * matrix, state table, collision group, animation bindings, delivered vehicles and node targets.
 * Most tests write a parameter document, let the shared scene build the human from it and compare
 * its public fields with the expected ones. Collision groups come from one counter shared by all
 * humans and ragdolls, so the order in which objects are made matters there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/physics/CollisionFilter.h"
#include "tests/game/soldiers/HumanRig.h"

namespace human_base_test {

using namespace humanrig;
using tpk::mt::Matrix;

class HumanBaseTest : public HumanScene {};

TEST_F(HumanBaseTest, AWorldMatrixWithNaNIsReplaced) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        bool nanRotation;
        bool nanPosition;
        Vector expected;
    };
    const Case kCases[] = {
        {"NaN in the rotation: identity at the given position", true, false, {2.0f, 0.0f, 3.0f, 1.0f}},
        {"NaN in the position too: the origin", true, true, {0.0f, 0.0f, 0.0f, 1.0f}},
        {"NaN in the position only: the origin", false, true, {0.0f, 0.0f, 0.0f, 1.0f}},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The start matrix is a quarter turn about the y axis, not identity, so a rotation that
        // was merely passed through would fail the identity check below. That check holds for all
        // three cases: a NaN in the position alone also discards a valid rotation.
        Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(0, {0.0f, 0.0f, 1.0f, 0.0f});
        world.SetRow(2, {-1.0f, 0.0f, 0.0f, 0.0f});
        if (c.nanRotation) world.m[1][1] = kNaN;
        world.SetRow(3, {2.0f, 0.0f, 3.0f, 1.0f});
        if (c.nanPosition) world.m[3][0] = kNaN;
        TestHuman* human = MakeAt("nan" + std::to_string(n++) + ".tpo", HumanParams(), world);
        ASSERT_NE(human, nullptr);
        const Matrix& w = human->GetWorld();
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(w.m[r][k], r == k ? 1.0f : 0.0f) << r << "," << k;
        EXPECT_EQ(human->GetPosition().x, c.expected.x);
        EXPECT_EQ(human->GetPosition().z, c.expected.z);
        // The aim yaw must not pick up the NaN either, since a NaN there would spread through
        // every later calculation that uses it.
        EXPECT_FALSE(std::isnan(human->aimAngles.y));
    }
}

TEST_F(HumanBaseTest, AFourthDeliveredVehicleScrapsTheFirst) {
    TestHuman* human = Make("h.tpo", HumanParams());
    ASSERT_NE(human, nullptr);
    std::vector<TestVehicle*> vehicles;
    for (int i = 0; i < 4; ++i) {
        vehicles.push_back(MakeVehicle());
        ASSERT_NE(vehicles.back(), nullptr);
        // The vehicle gets a real team first, so that finding kNoTeam on the scrapped one later
        // proves a change.
        vehicles.back()->SetTeam(1, true);
        tpk::ut::WeakPtr<SceneObject> weak(vehicles.back()->LockSelf());
        human->DeliverMessage(HumanBase::kMsgVehicleDelivered, &weak);
    }
    EXPECT_TRUE(vehicles[0]->HasFlag(GameObjectFlags::Dead));
    EXPECT_EQ(vehicles[0]->durability, 0.0f);
    EXPECT_EQ(vehicles[0]->GetTeam(), kNoTeam);
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(vehicles[i]->HasFlag(GameObjectFlags::Dead)) << i;
    ASSERT_EQ(human->GetDeliveredVehicles().size(), 3u);
    // The list holds three vehicles in order of delivery. After the fourth, the first has dropped
    // out and the rest have moved up, so slot 0 now refers to vehicles[1].
    EXPECT_EQ(human->GetDeliveredVehicles()[0].Lock().Get(), vehicles[1]);
}

TEST_F(HumanBaseTest, StatesAreRegisteredInOrderAndRideIsNotInterruptible) {
    TestHuman* human = Make("h.tpo", HumanParams());
    ASSERT_NE(human, nullptr);
    // An action's index is its place in the registration order, 0 to 14 for the fifteen states.
    // Inserting a state before Ride or Appeal shifts the numbers expected below.
    EXPECT_EQ(human->stateRecord.table.Count(), 15u);
    EXPECT_EQ(human->ActionIndexOf(&HumanBase::Stand), 0);
    EXPECT_EQ(human->ActionIndexOf(&HumanBase::Ride), 12);
    EXPECT_EQ(human->ActionIndexOf(&HumanBase::Appeal), 14);
    EXPECT_EQ(human->StateName(), "Stand");
    EXPECT_FALSE(human->IsActionInterruptible(human->ActionIndexOf(&HumanBase::Ride)));
    EXPECT_FALSE(human->IsActionInterruptible(human->ActionIndexOf(&HumanBase::Ragdoll)));
    EXPECT_TRUE(human->IsActionInterruptible(human->ActionIndexOf(&HumanBase::Stand)));
    // Index -1 means no action, and that counts as interruptible.
    EXPECT_TRUE(human->IsActionInterruptible(-1));
    // A state not built yet hands the human back to Stand.
    human->ChangeAction(&HumanBase::Ride);
    Steps(1);
    EXPECT_EQ(human->StateName(), "Stand");
}

TEST_F(HumanBaseTest, EachHumanGetsItsOwnGroupOnLayerOneWrappingWithinSixteenBits) {
    TestHuman* a = Make("a.tpo", HumanParams());
    TestHuman* b = Make("b.tpo", HumanParams(), {3, 0, 0, 1});
    ASSERT_TRUE(a && b);
    // The filter info packs two numbers: the layer in the low 16 bits and the system group in the
    // high 16. Group 2 on layer 1, for instance, is 2 * 65536 + 1 = 131073.
    const uint32_t fa = a->walk.body.GetRigidBody()->GetCollisionFilterInfo();
    const uint32_t fb = b->walk.body.GetRigidBody()->GetCollisionFilterInfo();
    EXPECT_EQ(fa & 0xFFFF, 1u);
    EXPECT_EQ(fb & 0xFFFF, 1u);
    EXPECT_NE(fa >> 16, 0u);
    // The second human is built right after the first, so its group is the next one; anything that
    // drew a group in between would break this equality.
    EXPECT_EQ(fb >> 16, (fa >> 16) + 1);
    // A ragdoll's group comes from the same counter, so it is another one.
    const uint32_t ragdollGroup = CollisionFilter::GetInstance()->GetNewSystemGroup();
    EXPECT_NE(ragdollGroup, fa >> 16);
    EXPECT_NE(ragdollGroup, fb >> 16);
    EXPECT_EQ(a->walk.body.GetRigidBody()->GetProperty(xgs::havok::kPropertyOwner),
              xgs::havok::PointerProperty(static_cast<xgs::game::SceneObject*>(a)));
    // Run the counter up to 65535: the next human takes 65535, the one after 1.
    while (CollisionFilter::GetInstance()->GetNewSystemGroup() < 65534u) {
    }
    // The loop ends once 65534 has been handed out, so this human draws 65535 and the next one
    // wraps.
    TestHuman* c = Make("c.tpo", HumanParams(), {6, 0, 0, 1});
    TestHuman* d = Make("d.tpo", HumanParams(), {9, 0, 0, 1});
    ASSERT_TRUE(c && d);
    // The unsigned factors matter: 65535 * 65536 + 1 = 4294901761 fits 32 unsigned bits but not a
    // signed int. After the wrap the counter goes on at 1, not 0.
    EXPECT_EQ(c->walk.body.GetRigidBody()->GetCollisionFilterInfo(), 65535u * 65536u + 1u);
    EXPECT_EQ(d->walk.body.GetRigidBody()->GetCollisionFilterInfo(), 65536u + 1u);
}

TEST_F(HumanBaseTest, AModelWithoutMainLayerVariablesRagdollOrSoundTableIsTracedAndStillSteps) {
    testsupport::TraceCapture trace;
    // The trace is already open here because the lines checked below are written while the human
    // is being built. This document names only the class and the model, leaving out what
    // HumanParams would add.
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"TestHuman"));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/doll.rab"), TpoNode::String(u"Doll.mdb")}),
                               TpoNode::String(u"app:/plain.cas")}));
    TestHuman* human = Make("plain.tpo", writer);
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(human->mainLayer, -1);
    for (int32_t v : human->variableIndex) EXPECT_EQ(v, -1);
    EXPECT_TRUE(trace.Contains("HumanBase::BindAnimationModel( no main layer )"));
    for (const char* name : {"v_angle", "v_turn_speed", "v_move_x", "v_move_z", "v_stand_turn"})
        EXPECT_TRUE(trace.Contains(std::string("HumanBase::BindAnimationModel( no variable : ") + name + ")")) << name;
    // This variable is not reported as missing, unlike the five names above.
    EXPECT_FALSE(trace.Contains("v_vehicle_angle_s"));
    EXPECT_TRUE(trace.Contains("HumanBase::HumanBase( no ragdoll )"));
    EXPECT_TRUE(trace.Contains("HumanBase::HumanBase( no human_se_table )"));
    EXPECT_EQ(human->ragdoll.GetBodyCount(), 0u);
    EXPECT_TRUE(human->seList.presets.empty());
    // With no main layer there is nothing to play on, yet a clip lookup and several steps must
    // still leave the human in Stand.
    human->SetBaseAnimation(u"human");
    Steps(5);
    EXPECT_EQ(human->StateName(), "Stand");
    EXPECT_EQ(human->walkRunBorder, 0.0f);
}

TEST_F(HumanBaseTest, BundleLocatorsReachTheNodeTargetsThroughTheLocatorSet) {
    // A kit-made bundle: "chest_point" half a unit above the Chest node with
    // a strike radius and a parameter blob, "lost" on a node the model lacks.
    datakit::TpoWriter params;
    params.Add(u"auto_map_collision", TpoNode::Int(1));
    datakit::MabLocatorSpec chest;
    chest.name = u"chest_point";
    chest.node = u"Chest";
    chest.translation[1] = 0.5f;
    datakit::MabLocatorExtraSpec extra;
    extra.radius = 0.75f;
    // The parameter blob is written big-endian like the bundle that carries it, and is read back
    // below through a document attached to the locator's bytes.
    extra.params = params.Write(datakit::Endian::Big);
    datakit::MabLocatorSpec lost;
    lost.name = u"lost";
    lost.node = u"Nowhere";
    const std::vector<uint8_t> bundle =
        datakit::WriteAnimationEventBundle({}, datakit::Endian::Big, {chest, lost}, {extra});
    TestHuman* human = Make("marked.tpo", HumanParams(u"app:/human.cas", bundle), {2, 0, -1, 1});
    ASSERT_NE(human, nullptr);

    ModelLocatorSet locators(human->Model());
    // The count includes the locator whose node is missing. Reading that one by index fails, just
    // as reading past the end at index 2 does.
    ASSERT_EQ(locators.GetCount(0), 2u);
    EXPECT_EQ(locators.GetCount(1), 0u);
    LocatorSet::Locator read;
    ASSERT_TRUE(locators.GetLocator(0, 0, read));
    EXPECT_EQ(read.name, u"chest_point");
    EXPECT_EQ(read.translation.y, 0.5f);
    EXPECT_EQ(read.radius, 0.75f);
    tpk::TpoDocument document;
    ASSERT_TRUE(read.params && document.Attach(read.params, read.paramsSize));
    EXPECT_EQ(document.GetInt(u"auto_map_collision", 0), 1);
    EXPECT_FALSE(locators.GetLocator(0, 1, read));
    EXPECT_FALSE(locators.GetLocator(0, 2, read));

    // The human's node targets follow the locator on the live model.
    ASSERT_EQ(human->nodeTargets.entries.size(), 1u);
    // The node's world matrix is looked up after stepping, so node and target are compared in the
    // same pose. The height differs by the locator's 0.5 offset, while x and z stay close to the
    // spawn point at 2 and -1.
    Steps(2);
    const Vector chestAt = human->Model().Nodes().FindNode(u"Chest")->world.GetRow(3);
    const Vector target = human->nodeTargets.entries[0].target->position;
    EXPECT_NEAR(target.x, chestAt.x, 1e-4f);
    EXPECT_NEAR(target.y, chestAt.y + 0.5f, 1e-4f);
    EXPECT_NEAR(target.z, chestAt.z, 1e-4f);
    EXPECT_NEAR(target.x, 2.0f, 0.05f);
    EXPECT_NEAR(target.z, -1.0f, 0.05f);
}

}  // namespace human_base_test
