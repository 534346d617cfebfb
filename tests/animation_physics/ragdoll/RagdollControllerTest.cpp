// The ragdoll controller on a kit-made model, ragdoll file and map: binding
// both ways, the body hierarchy and filter words, the modes, activation with
// its cut and propagation flags, the whole-ragdoll operations, hit-volume
// mode, and a ragdoll that falls, settles and goes back to its animation.
#include "animation_physics/ragdoll/RagdollController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/app/GlobalRandom.h"
#include "tests/animation_physics/ragdoll/RagdollFixture.h"
#include "tests/support/TestSupport.h"

namespace ragdoll_controller_test {

using namespace ragdolltest;
using pal::physics::MotionType;
using Ragdoll = RagdollController;

class RagdollTest : public RagdollFixture {};

TEST_F(RagdollTest, BindsBodiesToNodesBothWaysWithAHierarchyAndOneSystemGroup) {
    testsupport::TraceCapture trace;
    AnimationModel model;
    ASSERT_TRUE(CreateModel(model, 5.0f, 0.0f, 0.0f));
    Ragdoll ragdoll;
    ASSERT_TRUE(Init(ragdoll, model, Ragdoll::kModeKeyframed));
    ASSERT_EQ(ragdoll.GetBodyCount(), std::size(kBones));
    ASSERT_EQ(ragdoll.GetConstraintCount(), std::size(kBones) - 1);
    EXPECT_TRUE(trace.Contains("RagdollController::BindDependency( ragdoll to animation node not fount. : Tail)"));
    EXPECT_EQ(m_ids, 105);  // one number per body

    const uint32_t group = ragdoll.GetSystemGroup();
    EXPECT_GE(group, 1u);
    for (size_t i = 0; i < std::size(kBones); ++i) {
        SCOPED_TRACE(kBones[i].body);
        const Ragdoll::Body& body = ragdoll.GetBody(i);
        EXPECT_EQ(body.subPart, i + 1);
        const Ragdoll::Body* parent = kBones[i].parent >= 0 ? &ragdoll.GetBody(size_t(kBones[i].parent)) : nullptr;
        EXPECT_EQ(body.parent, parent);
        // group << 16 | parent's part << 10 | own part << 5 | layer 6
        const uint32_t word = (group << 16) | ((parent ? uint32_t(kBones[i].parent + 1) : 0u) << 10) |
                              (uint32_t(i + 1) << 5) | 6u;
        EXPECT_EQ(body.rigidBody->GetCollisionFilterInfo(), word);
        EXPECT_EQ(body.rigidBody->GetProperty(xgs::havok::kPropertyPartIndex), 100u + i);
        // Keyframed at the middle of its bone (the [0, 0, 0] rotation is the identity).
        EXPECT_EQ(body.mode, Ragdoll::kModeKeyframed);
        EXPECT_EQ(body.rigidBody->GetMotionType(), MotionType::Keyframed);
        EXPECT_EQ(body.rigidBody->GetWorld(), &World());
        const tpk::mt::Vector at = Position(ragdoll, i);
        EXPECT_NEAR(at.x, 5.0f, 1e-5f);
        EXPECT_NEAR(at.y, (kBones[i].bottom + kBones[i].top) * 0.5f, 1e-5f);
        const pal::physics::Quat q = body.rigidBody->GetRotation();
        EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-6f);
        EXPECT_EQ(ragdoll.FindBodyByName(kBones[i].node), static_cast<int32_t>(i));
        EXPECT_EQ(ragdoll.GetRigidBodyOfNode(kBones[i].node).Get(), body.rigidBody.Get());
        EXPECT_EQ(ragdoll.FindBody(body.rigidBody.Get()), &body);
    }
    EXPECT_EQ(ragdoll.GetBody(kPelvis).children.size(), 1u);
    EXPECT_EQ(ragdoll.FindBodyIndexByRigidBodyName(u"forearm"), 3);
    // Unknown names and a node no body drives answer nothing.
    EXPECT_EQ(ragdoll.FindBodyIndexByRigidBodyName(u"tail"), -1);
    EXPECT_EQ(ragdoll.FindBodyByName(u"Root"), -1);
    EXPECT_EQ(ragdoll.FindBodyByName(u"Nowhere"), -1);
    EXPECT_FALSE(ragdoll.GetRigidBodyOfNode(u"Nowhere"));
    EXPECT_FALSE(ragdoll.GetRigidBodyOfNode(u"Root"));
    EXPECT_EQ(ragdoll.FindBodyIndex(nullptr), -1);
    EXPECT_FALSE(ragdoll.ActivateNode(u"Nowhere", 0));
    EXPECT_FALSE(ragdoll.ActivateNode(u"Root", 0));
    // The nearest body at or above a node.
    ragdoll.ResetNode(u"Nowhere", true);

    // Bodies of one ragdoll share the group: a body and its parent never collide.
    const pal::physics::GroupFilter& filter = *CollisionFilter::GetInstance()->GetGroupFilter();
    auto word = [&](size_t i) { return ragdoll.GetBody(i).rigidBody->GetCollisionFilterInfo(); };
    EXPECT_FALSE(filter.IsCollisionEnabled(word(kChest), word(kPelvis)));
    EXPECT_TRUE(filter.IsCollisionEnabled(word(kUpperArm), word(kPelvis)));

    ragdoll.Release();
    EXPECT_TRUE(World().GetEntities().empty());
    EXPECT_TRUE(World().GetConstraints().empty());
}

TEST_F(RagdollTest, TheThirtySecondBodyIsSubPartZeroAndABadBlobBindsNothing) {
    datakit::RagdollSpec spec;
    for (int i = 0; i < 33; ++i) {
        datakit::RagdollBoneSpec bone;
        bone.name = "b" + std::to_string(i);
        bone.from[0] = float(i);
        bone.to[0] = float(i) + 0.5f;
        spec.bones.push_back(bone);
    }
    Write("LONG.HKT", datakit::WriteRagdollCollisionFile(spec));
    AnimationModel model;
    ASSERT_TRUE(CreateModel(model));
    testsupport::TraceCapture trace;
    std::vector<uint8_t> junk(64, 0x5A);
    Ragdoll ragdoll;
    ASSERT_TRUE(ragdoll.Initialize(&model, u"app:/long.hkt", junk.data(), junk.size(), Ragdoll::kModeNone, &m_ids,
                                   nullptr));
    EXPECT_TRUE(trace.Contains("invalid TPO data"));
    ASSERT_EQ(ragdoll.GetBodyCount(), 33u);
    EXPECT_EQ(ragdoll.GetBody(30).subPart, 31u);
    EXPECT_EQ(ragdoll.GetBody(31).subPart, 0u);
    EXPECT_EQ(ragdoll.GetBody(32).subPart, 1u);
    EXPECT_EQ(ragdoll.GetBody(31).rigidBody->GetCollisionFilterInfo() & 0xFFFFu, 6u);
    for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) {
        EXPECT_TRUE(ragdoll.GetBody(i).fromAnimation.empty());
        EXPECT_EQ(ragdoll.GetBody(i).parent, nullptr);
        EXPECT_EQ(ragdoll.GetBody(i).rigidBody->GetWorld(), nullptr);  // mode 0 leaves them out
    }
    // A missing file fails.
    Ragdoll missing;
    EXPECT_FALSE(missing.Initialize(&model, u"app:/none.hkt", m_binding.data(), m_binding.size(), 2, &m_ids, nullptr));
}

TEST_F(RagdollTest, ModesMoveBodiesInAndOutOfTheWorldAndDecideWhoWritesTheNodes) {
    AnimationModel model;
    ASSERT_TRUE(CreateModel(model));
    Ragdoll ragdoll;
    ASSERT_TRUE(Init(ragdoll, model, Ragdoll::kModeKeyframed));
    Ragdoll::Body& hand = ragdoll.GetBody(kHand);
    Ragdoll::Body& forearm = ragdoll.GetBody(kForearm);

    hand.SetMode(Ragdoll::kModeNone);
    EXPECT_EQ(hand.savedMode, Ragdoll::kModeKeyframed);
    EXPECT_EQ(hand.rigidBody->GetWorld(), nullptr);
    hand.enabled = 0;
    hand.SetMode(Ragdoll::kModeDynamic);
    EXPECT_EQ(hand.mode, Ragdoll::kModeNone);
    hand.enabled = 1;

    // A dynamic body's node is written from the body; a keyframed one's is not.
    forearm.SetMode(Ragdoll::kModeDynamic);
    EXPECT_EQ(forearm.rigidBody->GetMotionType(), MotionType::BoxInertia);
    EXPECT_EQ(forearm.rigidBody->GetQualityType(), 2);
    EXPECT_FLOAT_EQ(forearm.rigidBody->GetMass(), kBodyMass);
    tpm::InstanceNode* forearmNode = model.Nodes().FindNode(u"Forearm");
    tpm::InstanceNode* armNode = model.Nodes().FindNode(u"UpperArm");
    EXPECT_FALSE(forearmNode->update);
    EXPECT_TRUE(armNode->update);
    forearm.rigidBody->SetPosition({3.0f, 2.6f, 0.0f, 1.0f});
    armNode->world.m[3][0] = 9.0f;  // stands for a pose the ragdoll must not touch
    ragdoll.Update();
    EXPECT_NEAR(forearmNode->world.m[3][0], 3.0f, 1e-5f);
    EXPECT_NEAR(forearmNode->world.m[3][1], 2.4f, 1e-5f);  // the body's lower end
    EXPECT_FLOAT_EQ(armNode->world.m[3][0], 9.0f);
    forearm.SetMode(Ragdoll::kModeHold);
    EXPECT_TRUE(forearmNode->update);
    EXPECT_EQ(forearm.rigidBody->GetMotionType(), MotionType::Keyframed);
    EXPECT_EQ(forearm.rigidBody->GetQualityType(), 1);
}

TEST_F(RagdollTest, ActivationTurnsBodiesDynamicAndJoinsOrCutsThemAlongTheHierarchy) {
    struct Case {
        const char* name;
        size_t body;
        uint8_t flags;
        int32_t modes[5];
        bool joints[4];  // chest-pelvis, upperarm-chest, forearm-upperarm, hand-forearm
    };
    const Case kCases[] = {
        {"root, flags 0", kPelvis, 0, {4, 4, 4, 4, 4}, {true, true, true, true}},
        {"forearm cut", kForearm, Ragdoll::kCut, {2, 2, 2, 4, 4}, {false, false, false, true}},
        {"forearm cut all", kForearm, Ragdoll::kCutAll, {2, 2, 2, 4, 4}, {false, false, false, false}},
        {"forearm alone", kForearm, Ragdoll::kNoPropagate, {2, 2, 2, 4, 2}, {false, false, true, false}},
        {"chest", kChest, 0, {2, 4, 4, 4, 4}, {true, true, true, true}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        AnimationModel model;
        ASSERT_TRUE(CreateModel(model));
        Ragdoll ragdoll;
        ASSERT_TRUE(Init(ragdoll, model, Ragdoll::kModeKeyframed));
        ragdoll.ActivateRigidBody(&World(), &ragdoll.GetBody(c.body), c.flags);
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ragdoll.GetBody(i).mode, c.modes[i]) << kBones[i].body;
        for (size_t i = 1; i < 5; ++i) EXPECT_EQ(Jointed(ragdoll, i, i - 1), c.joints[i - 1]) << kBones[i].body;
    }
}

TEST_F(RagdollTest, ASecondActivationNeedsBitEightAndAParentOutOfTheWorldIsBroughtBack) {
    AnimationModel model;
    ASSERT_TRUE(CreateModel(model));
    Ragdoll ragdoll;
    ASSERT_TRUE(Init(ragdoll, model, Ragdoll::kModeKeyframed));
    Ragdoll::Body& forearm = ragdoll.GetBody(kForearm);
    ASSERT_TRUE(ragdoll.ActivateNode(u"Forearm", 0));
    ASSERT_TRUE(Jointed(ragdoll, kForearm, kUpperArm));
    ragdoll.GetBody(kHand).SetMode(Ragdoll::kModeKeyframed);
    ragdoll.GetBody(kUpperArm).SetMode(Ragdoll::kModeNone);  // takes the joint out with it

    // Already dynamic: only the parent in mode 0 comes back (keyframed).
    ragdoll.ActivateRigidBody(&World(), &forearm, 0);
    EXPECT_EQ(ragdoll.GetBody(kUpperArm).mode, Ragdoll::kModeKeyframed);
    EXPECT_EQ(ragdoll.GetBody(kHand).mode, Ragdoll::kModeKeyframed);
    EXPECT_FALSE(ragdoll.FindConstraint(&forearm, &ragdoll.GetBody(kUpperArm))->instance->GetWorld());

    // Bit 8 adds the joint again and activates the children again.
    ragdoll.ActivateRigidBody(&World(), &forearm, Ragdoll::kEvenIfDynamic);
    EXPECT_TRUE(Jointed(ragdoll, kForearm, kUpperArm));
    EXPECT_EQ(ragdoll.GetBody(kHand).mode, Ragdoll::kModeDynamic);
    EXPECT_TRUE(Jointed(ragdoll, kHand, kForearm));

    // Reset: back to the controller mode, every joint out of the world.
    ragdoll.ResetBodyModes();
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ragdoll.GetBody(i).mode, Ragdoll::kModeKeyframed);
    EXPECT_TRUE(World().GetConstraints().empty());
    ragdoll.ActivateAllBodies();
    EXPECT_EQ(World().GetConstraints().size(), 4u);
    ragdoll.ResetNode(u"Forearm", true);
    EXPECT_EQ(ragdoll.GetBody(kUpperArm).mode, Ragdoll::kModeDynamic);
    EXPECT_EQ(ragdoll.GetBody(kForearm).mode, Ragdoll::kModeKeyframed);
    EXPECT_EQ(ragdoll.GetBody(kHand).mode, Ragdoll::kModeKeyframed);
    EXPECT_EQ(World().GetConstraints().size(), 2u);
}

TEST_F(RagdollTest, RotationAndImpulsesSetTheVelocitiesTheyPromise) {
    AnimationModel model;
    ASSERT_TRUE(CreateModel(model));
    Ragdoll ragdoll;
    ASSERT_TRUE(Init(ragdoll, model, Ragdoll::kModeKeyframed));
    World().SetGravity({0, 0, 0, 0});
    ragdoll.ActivateAllBodies();
    ragdoll.SetBodiesVelocity({1.0f, 0.0f, 0.0f, 0.0f});
    ragdoll.ApplyRotation({0.0f, 0.0f, 0.0f, 1.0f});
    for (size_t i = 0; i < 5; ++i) {
        const pal::physics::Vector4 v = ragdoll.GetBody(i).rigidBody->GetLinearVelocity();
        const pal::physics::Vector4 w = ragdoll.GetBody(i).rigidBody->GetAngularVelocity();
        EXPECT_FLOAT_EQ(v.x, 1.0f);
        EXPECT_FLOAT_EQ(v.y + v.z + w.x + w.y + w.z, 0.0f);
    }
    // A quarter turn about z: every body gains the same spin, bodies above
    // the centre move towards -x.
    ragdoll.SetBodiesVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    const float s = std::sqrt(0.5f);
    ragdoll.ApplyRotation({0.0f, 0.0f, s, s});
    const tpk::mt::Vector centre = ragdoll.GetMassCentre();
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(ragdoll.GetBody(i).rigidBody->GetAngularVelocity().z, 3.14159265f * 0.5f * 59.999996f, 1e-2f);
        const float above = Position(ragdoll, i).y - centre.y;
        EXPECT_NEAR(ragdoll.GetBody(i).rigidBody->GetLinearVelocity().x, -std::fabs(above) * std::sqrt(2.0f) * 60.0f *
                                                                             (above > 0 ? 1.0f : -1.0f),
                    1e-2f);
    }

    // A blast whose contact point is the centre pushes straight up at half strength.
    ragdoll.SetBodiesVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    Ragdoll::Body& pelvis = ragdoll.GetBody(kPelvis);
    pelvis.rigidBody->SetAngularVelocity({0, 0, 0, 0});
    ragdoll.ResetBody(&World(), &ragdoll.GetBody(kChest), true);  // only the pelvis is dynamic now
    ragdoll.GetBody(kChest).SetMode(Ragdoll::kModeNone);
    ragdoll.GetBody(kUpperArm).SetMode(Ragdoll::kModeNone);
    const tpk::mt::Vector side{0.1f, 1.25f, 0.0f, 1.0f};  // on the pelvis capsule's surface
    ragdoll.ApplyBlastImpulse(side, 0.5f, 4.0f);
    pal::physics::Vector4 v = pelvis.rigidBody->GetLinearVelocity();
    EXPECT_NEAR(v.x, 0.0f, 1e-3f);
    EXPECT_NEAR(v.y, 2.0f, 1e-3f);  // half of strength 4 per unit of mass
    EXPECT_NEAR(v.z, 0.0f, 1e-3f);
    // From 0.8 of the radius outwards a blast pushes along the normal at full strength.
    ragdoll.SetBodiesVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    pelvis.rigidBody->SetAngularVelocity({0, 0, 0, 0});
    ragdoll.ApplyBlastImpulse({0.5f, 1.25f, 0.0f, 1.0f}, 0.5f, 4.0f);
    v = pelvis.rigidBody->GetLinearVelocity();
    EXPECT_NEAR(v.x, -4.0f, 1e-2f);
    EXPECT_NEAR(v.y, 0.0f, 1e-2f);
    // A sphere touching the side pushes away from the centre at full strength.
    ragdoll.SetBodiesVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    pelvis.rigidBody->SetAngularVelocity({0, 0, 0, 0});
    ragdoll.ApplySphereImpulse({0.5f, 1.25f, 0.0f, 1.0f}, 0.45f, 3.0f);
    v = pelvis.rigidBody->GetLinearVelocity();
    EXPECT_NEAR(v.x, -3.0f, 1e-2f);
    EXPECT_NEAR(v.y, 0.0f, 1e-2f);
}

TEST_F(RagdollTest, MeasuresOfTheWholeRagdoll) {
    AnimationModel model;
    ASSERT_TRUE(CreateModel(model));
    Ragdoll ragdoll;
    ASSERT_TRUE(Init(ragdoll, model, Ragdoll::kModeNone));
    // Nothing in the world: no mean, an empty box.
    const tpk::mt::Vector none = ragdoll.GetMassCentre();
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.w, 1.0f);
    EXPECT_EQ(ragdoll.GetMeanVelocity().w, 1.0f);
    EXPECT_FLOAT_EQ(ragdoll.GetBounds().halfExtents.x, -3.4028235e38f);
    tpk::mt::Vector p, n;
    EXPECT_FALSE(ragdoll.FindRandomSurfacePoint(p, n));

    World().SetGravity({0, 0, 0, 0});
    ragdoll.ActivateAllBodies();
    const tpk::mt::Vector centre = ragdoll.GetMassCentre();
    EXPECT_NEAR(centre.y, (1.25f + 1.75f + 2.2f + 2.6f + 2.9f) / 5.0f, 1e-5f);
    const Ragdoll::Bounds bounds = ragdoll.GetBounds();
    // Capsules from 0.9 to 3.1; the layer's boxes carry its 0.04 margin.
    EXPECT_NEAR(bounds.centre.y, 2.0f, 1e-4f);
    EXPECT_NEAR(bounds.halfExtents.y, 1.1f + 0.04f, 1e-4f);
    EXPECT_NEAR(bounds.halfExtents.x, 0.1f + 0.04f, 1e-4f);

    ragdoll.GetBody(kHand).rigidBody->SetLinearVelocity({0.0f, 3.0f, 4.0f, 0.0f});
    EXPECT_NEAR(ragdoll.GetMotionSum(), kBodyMass * 5.0f, 1e-4f);
    EXPECT_NEAR(ragdoll.GetMeanVelocity().z, 4.0f / 5.0f, 1e-5f);
    ragdoll.SetUnitMass();
    EXPECT_NEAR(ragdoll.GetMotionSum(), 5.0f, 1e-4f);
    ragdoll.RestoreMass();
    EXPECT_FLOAT_EQ(ragdoll.GetBody(kHand).rigidBody->GetMass(), kBodyMass);

    xgs::GlobalRandomSeed() = 1977;
    ASSERT_TRUE(ragdoll.FindRandomSurfacePoint(p, n));
    EXPECT_EQ(p.w, 1.0f);
    EXPECT_EQ(n.w, 1.0f);
    EXPECT_LE(std::fabs(p.x), 0.1001f);  // a point on the capsules
    EXPECT_GE(p.y, 0.9f - 1e-4f);
    EXPECT_LE(p.y, 3.1f + 1e-4f);

    // The hand pulled away is brought back to 0.3 from the forearm.
    ragdoll.GetBody(kHand).rigidBody->SetPosition({0.0f, 5.0f, 0.0f, 1.0f});
    ragdoll.GetBody(kPelvis).ConstrainNeighbours(nullptr, 0.6f, 0.3f);
    EXPECT_NEAR(Position(ragdoll, kHand).y, 2.6f + 0.3f, 1e-5f);
    EXPECT_NEAR(Position(ragdoll, kForearm).y, 2.6f, 1e-5f);  // within the threshold: stays
}

TEST_F(RagdollTest, SetCollisionFilterInfoReplacesTheLayerAndClearsBitFifteen) {
    AnimationModel model;
    ASSERT_TRUE(CreateModel(model));
    Ragdoll ragdoll;
    ASSERT_TRUE(Init(ragdoll, model, Ragdoll::kModeKeyframed));
    ragdoll.GetBody(kPelvis).rigidBody->SetCollisionFilterInfo(0x00021046);
    ragdoll.GetBody(kChest).rigidBody->SetCollisionFilterInfo(0x0002D046);
    ragdoll.SetCollisionFilterInfo(7);
    EXPECT_EQ(ragdoll.GetBody(kPelvis).rigidBody->GetCollisionFilterInfo(), 0x00021047u);
    EXPECT_EQ(ragdoll.GetBody(kChest).rigidBody->GetCollisionFilterInfo(), 0x00025047u);
}

// A held doll's loose bodies pass through one another (one system group in
// which all ignore all) until their own words come back; the world applies
// either change at once, and keyframed bodies keep their words throughout.
TEST_F(RagdollTest, TheCaptureFilterLetsTheDynamicBodiesOverlapUntilTheirOwnWordsAreRestored) {
    AnimationModel model;
    ASSERT_TRUE(CreateModel(model));
    Ragdoll ragdoll;
    ASSERT_TRUE(Init(ragdoll, model, Ragdoll::kModeKeyframed));
    World().SetGravity({0, 0, 0, 0});
    ragdoll.ActivateAllBodies();
    for (size_t i = 0; i < ragdoll.GetConstraintCount(); ++i) ragdoll.GetConstraint(i).RemoveFromWorld(&World());
    ragdoll.GetBody(kHand).SetMode(Ragdoll::kModeHold);
    uint32_t own[5];
    for (size_t i = 0; i < 5; ++i) own[i] = ragdoll.GetBody(i).rigidBody->GetCollisionFilterInfo();
    EXPECT_EQ(own[kUpperArm], ragdoll.GetBody(kUpperArm).ownFilterInfo);
    // The upper arm (a child of the chest) laid into the pelvis.
    pal::physics::Vector4 into = ragdoll.GetBody(kPelvis).rigidBody->GetPosition();
    into.x += 0.05f;
    ragdoll.GetBody(kUpperArm).rigidBody->SetPosition(into);

    // How far apart the two lie along x after a step.
    const auto apart = [&] {
        World().Step(kStep);
        return Position(ragdoll, kUpperArm).x - Position(ragdoll, kPelvis).x;
    };
    ragdoll.SetCaptureFilter();
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ragdoll.GetBody(i).rigidBody->GetCollisionFilterInfo(), i == kHand ? own[i] : 0x3F800000u);
    }
    EXPECT_NEAR(apart(), 0.05f, 1e-4f);

    ragdoll.RestoreFilters();
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ragdoll.GetBody(i).rigidBody->GetCollisionFilterInfo(), own[i]) << i;
    EXPECT_GT(apart(), 0.06f) << "overlapping bodies of the doll push apart again";
}

TEST_F(RagdollTest, VelocityIsAddedToTheDynamicBodiesAlone) {
    AnimationModel model;
    ASSERT_TRUE(CreateModel(model));
    Ragdoll ragdoll;
    ASSERT_TRUE(Init(ragdoll, model, Ragdoll::kModeKeyframed));
    World().SetGravity({0, 0, 0, 0});
    ragdoll.ActivateAllBodies();
    ragdoll.GetBody(kChest).SetMode(Ragdoll::kModeHold);
    ragdoll.SetBodiesVelocity({1.0f, 0.0f, 0.0f, 0.0f});
    ragdoll.AddVelocityToDynamicBodies({0.0f, 2.0f, 0.0f, 0.0f});
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const pal::physics::Vector4 v = ragdoll.GetBody(i).rigidBody->GetLinearVelocity();
        EXPECT_FLOAT_EQ(v.x, 1.0f);
        EXPECT_FLOAT_EQ(v.y, i == kChest ? 0.0f : 2.0f);
    }
}

TEST_F(RagdollTest, HitVolumeModeShowsTheQueriesOneBoxThatFollowsTheAnimation) {
    AnimationModel model;
    ASSERT_TRUE(CreateModel(model));
    Ragdoll ragdoll;
    ASSERT_TRUE(Init(ragdoll, model, Ragdoll::kModeHitVolume));
    HitVolume& volume = ragdoll.GetHitVolume();
    ASSERT_EQ(volume.GetElementCount(), 5u);
    EXPECT_EQ(volume.GetFilterWord(), 5u);
    EXPECT_TRUE(World().GetEntities().size() == 0u);
    ragdoll.SetProperty(7, 42);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(ragdoll.GetBody(i).mode, Ragdoll::kModeHitVolume);
        EXPECT_EQ(ragdoll.FindBodyIndex(volume.GetElement(size_t(ragdoll.GetBody(i).element)).phantom.Get()),
                  static_cast<int32_t>(i));
        EXPECT_EQ(ragdoll.GetBody(i).rigidBody->GetProperty(7), 42u);
    }
    Step(model, ragdoll);
    ASSERT_EQ(World().GetPhantoms().size(), 1u);
    EXPECT_NEAR(volume.GetBoxPhantom()->GetPhantomAabb().max.y, 3.1f + 0.04f, 1e-4f);  // with the margin
    // The model moves up by 2: the elements follow at the next pose.
    model.Nodes().SetWorldMatrix(animtest::Translation(0, 2, 0));
    Step(model, ragdoll);
    EXPECT_NEAR(volume.GetElement(size_t(ragdoll.GetBody(kHand).element)).matrix.m[3][1], 4.9f, 1e-5f);
    EXPECT_NEAR(volume.GetBoxPhantom()->GetPhantomAabb().max.y, 5.1f + 0.04f, 1e-4f);

    // A shot hand goes limp: out of the volume, into the world.
    ASSERT_TRUE(ragdoll.ActivateNode(u"Hand", Ragdoll::kCut));
    EXPECT_FALSE(volume.GetElement(size_t(ragdoll.GetBody(kHand).element)).enabled);
    EXPECT_EQ(ragdoll.GetBody(kHand).rigidBody->GetWorld(), &World());
    ragdoll.Release();
    EXPECT_TRUE(World().GetPhantoms().empty());
    EXPECT_TRUE(World().GetEntities().empty());
}

// Update copies a body's place to its nodes while it is dynamic, and skips
// the bodies altogether while none is: the count of dynamic bodies must
// follow every way a body changes its mode.
TEST_F(RagdollTest, UpdateWritesTheNodesOfEveryDynamicBodyAfterAnyChangeOfModes) {
    AnimationModel model;
    ASSERT_TRUE(CreateModel(model));
    struct Case {
        const char* name;
        void (*change)(Ragdoll& ragdoll);
        bool forearmWritten;
        bool handWritten;
    };
    const Case kCases[] = {
        {"every body keyframed", [](Ragdoll&) {}, false, false},
        {"the forearm dynamic", [](Ragdoll& r) { r.GetBody(kForearm).SetMode(Ragdoll::kModeDynamic); }, true, false},
        {"two dynamic, the hand back to keyframed",
         [](Ragdoll& r) {
             r.GetBody(kForearm).SetMode(Ragdoll::kModeDynamic);
             r.GetBody(kHand).SetMode(Ragdoll::kModeDynamic);
             r.GetBody(kHand).SetMode(Ragdoll::kModeKeyframed);
         },
         true, false},
        {"activated at the forearm, the hand reset",
         [](Ragdoll& r) {
             ASSERT_TRUE(r.ActivateNode(u"Forearm", 0));
             r.ResetNode(u"Hand", false);
         },
         true, false},
        {"the hand out of the world, then dynamic",
         [](Ragdoll& r) {
             r.GetBody(kHand).SetMode(Ragdoll::kModeNone);
             r.GetBody(kHand).SetMode(Ragdoll::kModeDynamic);
         },
         false, true},
        {"all activated, then reset", [](Ragdoll& r) {
             r.ActivateAllBodies();
             r.ResetBodyModes();
         },
         false, false},
    };
    tpm::InstanceNode* forearmNode = model.Nodes().FindNode(u"Forearm");
    tpm::InstanceNode* handNode = model.Nodes().FindNode(u"Hand");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Ragdoll ragdoll;
        ASSERT_TRUE(Init(ragdoll, model, Ragdoll::kModeKeyframed));
        c.change(ragdoll);
        // Stands for a pose that only the ragdoll may replace.
        forearmNode->world.m[3][0] = 9.0f;
        handNode->world.m[3][0] = 9.0f;
        ragdoll.Update();
        EXPECT_EQ(forearmNode->world.m[3][0] != 9.0f, c.forearmWritten);
        EXPECT_EQ(handNode->world.m[3][0] != 9.0f, c.handWritten);
        ragdoll.Release();
        model.Nodes().UpdateWorldMatrices(0);
    }
}

// ApplyAnimationPose keys the keyframed bodies and places the hit-volume
// elements by lists it keeps: a body that changes its mode between poses
// moves from one to the other, also between the two halves of a pose.
TEST_F(RagdollTest, TheAnimationPoseFollowsABodyFromTheHitVolumeIntoTheWorldAndBack) {
    AnimationModel model;
    ASSERT_TRUE(CreateModel(model));
    Ragdoll ragdoll;
    ASSERT_TRUE(Init(ragdoll, model, Ragdoll::kModeHitVolume));
    HitVolume& volume = ragdoll.GetHitVolume();
    Ragdoll::Body& hand = ragdoll.GetBody(kHand);
    const HitVolume::Element& handElement = volume.GetElement(size_t(hand.element));
    const HitVolume::Element& chestElement = volume.GetElement(size_t(ragdoll.GetBody(kChest).element));
    Step(model, ragdoll);
    EXPECT_NEAR(handElement.matrix.m[3][1], 2.9f, 1e-5f);

    // Keyframed, the hand body follows the model up by 2; its element stays.
    hand.SetMode(Ragdoll::kModeKeyframed);
    model.Nodes().SetWorldMatrix(animtest::Translation(0, 2, 0));
    Step(model, ragdoll);
    EXPECT_NEAR(Position(ragdoll, kHand).y, 4.9f, 1e-3f);
    EXPECT_NEAR(handElement.matrix.m[3][1], 2.9f, 1e-5f);
    EXPECT_NEAR(chestElement.matrix.m[3][1], 3.75f, 1e-5f);

    // Back in the volume, the element follows the model up by 2 more.
    hand.SetMode(Ragdoll::kModeHitVolume);
    model.Nodes().SetWorldMatrix(animtest::Translation(0, 4, 0));
    Step(model, ragdoll);
    EXPECT_NEAR(handElement.matrix.m[3][1], 6.9f, 1e-5f);
    EXPECT_NEAR(volume.GetBoxPhantom()->GetPhantomAabb().max.y, 7.1f + 0.04f, 1e-4f);

    // Placed in two halves (the placing as a worker runs it), the pose shows
    // in the volume only from the commit.
    model.Nodes().SetWorldMatrix(animtest::Translation(0, 6, 0));
    ragdoll.PlaceAnimationPose();
    EXPECT_NEAR(handElement.matrix.m[3][1], 6.9f, 1e-5f) << "nothing moves before the commit";
    EXPECT_NEAR(volume.GetBoxPhantom()->GetPhantomAabb().max.y, 7.14f, 1e-4f);
    ragdoll.CommitAnimationPose();
    EXPECT_NEAR(handElement.matrix.m[3][1], 8.9f, 1e-5f);
    EXPECT_NEAR(volume.GetBoxPhantom()->GetPhantomAabb().max.y, 9.14f, 1e-4f);

    // Placed, then the hand is keyed and the model moves on: the commit keys
    // the hand from where the nodes are then and leaves its element.
    ragdoll.PlaceAnimationPose();
    hand.SetMode(Ragdoll::kModeKeyframed);
    model.Nodes().SetWorldMatrix(animtest::Translation(0, 7, 0));
    ragdoll.CommitAnimationPose();
    World().Step(kStep);
    EXPECT_NEAR(Position(ragdoll, kHand).y, 9.9f, 1e-3f);
    EXPECT_NEAR(handElement.matrix.m[3][1], 8.9f, 1e-5f);
    EXPECT_NEAR(chestElement.matrix.m[3][1], 8.75f, 1e-5f);

    // A placement dropped because its nodes changed is made again.
    ragdoll.PlaceAnimationPose();
    model.Nodes().SetWorldMatrix(animtest::Translation(0, 8, 0));
    ragdoll.DropPlacedPose();
    ragdoll.CommitAnimationPose();
    EXPECT_NEAR(chestElement.matrix.m[3][1], 9.75f, 1e-5f);
}

TEST_F(RagdollTest, AKitMadeRagdollFallsSettlesOnAKitMadeMapAndReturnsToItsAnimation) {
    AddMap();
    AnimationModel model;
    ASSERT_TRUE(CreateModel(model, 0.0f, 2.0f, 0.0f));
    Ragdoll ragdoll;
    ASSERT_TRUE(Init(ragdoll, model, Ragdoll::kModeKeyframed));
    Step(model, ragdoll);

    // Knocked over at the hand: everything limp and jointed.
    ASSERT_TRUE(ragdoll.ActivateNode(u"Pelvis", 0));
    ragdoll.AddLinearVelocity({0.5f, 0.0f, 0.0f, 0.0f});
    ragdoll.GetBody(kHand).rigidBody->SetLinearVelocity({3.0f, 0.0f, 1.0f, 0.0f});
    int steps = 0;
    float motion = 0.0f;
    for (; steps < 600; ++steps) {
        Step(model, ragdoll);
        motion = ragdoll.GetMotionSum();
        if (steps > 60 && motion < 0.5f) break;
    }
    EXPECT_LT(steps, 600) << "still moving: " << motion;
    const Ragdoll::Bounds lying = ragdoll.GetBounds();
    EXPECT_LT(lying.centre.y + lying.halfExtents.y, 0.5f);  // lies on the floor...
    // ...not through it (the boxes carry the 0.04 margin, and resting
    // contacts sink a few hundredths).
    EXPECT_GT(lying.centre.y - lying.halfExtents.y, -0.15f);
    for (size_t i = 0; i < 5; ++i) EXPECT_GT(Position(ragdoll, i).y, 0.0f) << kBones[i].body;
    EXPECT_EQ(World().GetConstraints().size(), 4u);
    // The nodes lie where the bodies lie.
    const tpk::mt::Vector hand = NodeAt(model, u"Hand");
    EXPECT_NEAR(hand.y, Position(ragdoll, kHand).y, 0.11f);
    EXPECT_LT(hand.y, 0.5f);

    // Back to the animation: joints out, keyframed bodies follow the pose,
    // the nodes take their pose from the animation again.
    ragdoll.ResetBodyModes();
    ASSERT_TRUE(model.Controller().Play(0, u"idle", 0));
    EXPECT_TRUE(World().GetConstraints().empty());
    EXPECT_TRUE(model.Nodes().FindNode(u"Hand")->update);
    for (int i = 0; i < 10; ++i) Step(model, ragdoll, 1.0f);
    const tpk::mt::Vector pelvisNode = NodeAt(model, u"Pelvis");
    EXPECT_GT(pelvisNode.x, 0.5f);  // the idle clip slides it along x
    EXPECT_NEAR(pelvisNode.y, 3.0f, 1e-4f);
    // The keyframed pelvis body reached the pose of the previous step and
    // heads for this one.
    EXPECT_NEAR(Position(ragdoll, kPelvis).y, 3.25f, 1e-3f);
    EXPECT_NEAR(Position(ragdoll, kHand).y, 2.0f + 2.9f, 1e-3f);
}

// A doll lying on the floor, thrown sideways by a blast, rolls over its
// long axis: the round capsules alone would roll on like a log (their
// contacts' friction does no work on a pure roll), so the doll's bodies
// resist rolling and it comes to rest near where it landed.
TEST_F(RagdollTest, ADollThrownRollingAcrossTheFloorComesToRest) {
    AddMap();
    AnimationModel model;
    ASSERT_TRUE(CreateModel(model, 0.0f, 2.0f, 0.0f));
    Ragdoll ragdoll;
    ASSERT_TRUE(Init(ragdoll, model, Ragdoll::kModeKeyframed));
    Step(model, ragdoll);
    // Toppled towards +x, it lies along x.
    ASSERT_TRUE(ragdoll.ActivateNode(u"Pelvis", 0));
    ragdoll.AddLinearVelocity({0.5f, 0.0f, 0.0f, 0.0f});
    ragdoll.GetBody(kHand).rigidBody->SetLinearVelocity({3.0f, 0.0f, 0.0f, 0.0f});
    for (int i = 0; i < 240; ++i) Step(model, ragdoll);
    const tpk::mt::Vector landed = ragdoll.GetMassCentre();

    // Thrown across x, as by a blast at its side.
    ragdoll.SetBodiesVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    ragdoll.AddLinearVelocity({0.0f, 1.0f, 5.0f, 0.0f});
    int steps = 0;
    float motion = 0.0f;
    for (; steps < 300; ++steps) {
        Step(model, ragdoll);
        motion = ragdoll.GetMotionSum();
        if (steps > 30 && motion < 0.5f) break;
    }
    EXPECT_LT(steps, 300) << "still moving: " << motion;
    const tpk::mt::Vector rest = ragdoll.GetMassCentre();
    // About as far as it would slide on its contacts' friction alone.
    EXPECT_LT(std::hypot(rest.x - landed.x, rest.z - landed.z), 5.0f);
    EXPECT_GT(rest.y, 0.0f) << "on the floor";
}

}  // namespace ragdoll_controller_test
