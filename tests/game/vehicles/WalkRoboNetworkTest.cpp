// The robots' online records on the sample data's robots, standing on a
// floor in the nests' headless scene in an online game: what the peer that
// drives seat 0 sends reaches a copy (a remote rider in its seat, marked as
// a copy) and the copy takes it (the inputs, the aim, the action, the walk
// sync's grounded snapshot and the position it follows, the boost state);
// a record cut short or broken changes nothing. And the walking robot's
// wreck: its object follows the ragdoll and the ragdoll's contact sound is
// set up.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "animation_physics/ragdoll/RagdollController.h"
#include "base/data/SerialStream.h"
#include "game/objects/GameObjectMessage.h"
#include "game/vehicles/Vehicle502_GroundRobo.h"
#include "game/vehicles/VehicleWalkRobo.h"
#include "tests/game/enemies/nests/NestFixture.h"
#include "tests/game/enemies/walkers/WalkerFloors.h"
#include "tests/support/TestSupport.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/WalkRoboData.h"

namespace walk_robo_network_test {

namespace mt = tpk::mt;
using mt::Vector;
using G = Vehicle502_GroundRobo;
using Robo = VehicleWalkRobo;
using Sync = net::WalkCharacterSyncControl;

// Every test starts with both robots' files loaded, a floor at height 0 and an online game; those
// that need an offline game clear m_data.online themselves.
class WalkRoboNetworkTest : public nesttest::NestTest {
protected:
    void SetUp() override {
        NestTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the lines below would run on a half-built scene.
        if (HasFatalFailure()) return;
        WriteFiles(testsupport::EntriesOnce<sampledata::WalkRoboEntries>());
        // The archives requested here are among the files written just above, so the order cannot
        // be swapped.
        m_manager->RequestLoad(u"app:/object/WalkRobo.rab", 4, 0);
        m_manager->RequestLoad(u"app:/object/GroundRobo.rab", 4, 0);
        m_manager->Flush();
        m_floors.Add([this](const std::string& name, const std::vector<uint8_t>& bytes) { Write(name, bytes); }, World(),
                     0.0f);
        m_data.online = true;
    }
    void TearDown() override {
        // The floors go before the base fixture tears down the world they were added to.
        m_floors.Clear();
        NestTest::TearDown();
    }
    // A rider in seat 0; a remote one makes the vehicle a copy as well.
    template <typename T>
    bool Board(T* vehicle, bool remote) {
        auto* rider = Make<nesttest::KitAnt>(u"app:/ant.tpo", vehicle->GetPosition().x, 0.0f, -3.0f);
        if (!rider) return false;
        if (remote) {
            // Both flags are set before SetRider, so the rider already counts as remote when it
            // takes the seat.
            rider->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
            vehicle->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        }
        return vehicle->SetRider(rider, 0, true) != nullptr;
    }
    // The owner's record, read by the copy; the flags the record carried.
    template <typename T>
    int32_t Send(T* owner, T* copy) {
        // A round trip without a network. The checks are EXPECTs because gtest's ASSERT macros
        // cannot be used in a function that returns a value.
        tpk::SerialStream out;
        EXPECT_TRUE(owner->Serialize(out));
        // A stream of its own for peeking at the flags, which come first in the ground robot's
        // record; reading them from in would move the cursor Deserialize starts from.
        tpk::SerialStream flags(out);
        const int32_t sent = static_cast<int32_t>(flags.ReadInt());
        tpk::SerialStream in(out);
        copy->Deserialize(in);
        EXPECT_FALSE(in.IsFailed());
        // If writer and reader disagree about a field, the values may still look right, but the
        // cursor will not stop exactly at the end.
        EXPECT_EQ(in.Cursor(), in.Size()) << "read to its end";
        return sent;
    }
    // The distance on the ground plane. Height is left out, so a robot that bobs or lands does not
    // count as away from its place.
    static float Flat(const Vector& a, const Vector& b) { return std::hypot(a.x - b.x, a.z - b.z); }

    walkertest::Floors m_floors;
};

// The two robots start 6 units apart on the same floor, so the copy has to walk to reach its
// owner's snapshot.
TEST_F(WalkRoboNetworkTest, TheGroundRobotsCopyTakesTheInputsAimActionAndWalksToTheGroundedSnapshot) {
    G* owner = Make<G>(u"app:/object/GroundRobo.tpo", 0.0f, 0.5f, 0.0f);
    G* copy = Make<G>(u"app:/object/GroundRobo.tpo", 6.0f, 0.5f, 0.0f);
    ASSERT_TRUE(owner && copy);
    ASSERT_TRUE(Board(owner, false));
    ASSERT_TRUE(Board(copy, true));
    tpk::SerialStream none;
    EXPECT_FALSE(copy->Serialize(none)) << "seat 0 is driven on another peer";
    Frames(30);
    // Everything below depends on this: the grounded snapshot exists while the robot stands on the
    // floor.
    ASSERT_TRUE(owner->cling.clinging) << "on the floor at " << owner->GetPosition().y;
    EXPECT_TRUE(owner->IsGroundedForSync());
    EXPECT_EQ(owner->walkSync.active, 1) << "standing on the ground holds a grounded snapshot";

    // Four sends: inputs and action every time, the pitch on the fourth,
    // the snapshot on the one after a fourth; never a launch on the ground.
    owner->seats[0].input.move = {0.25f, -0.5f, 0.0f, 1.0f};
    owner->seats[0].input.aim = {0.125f, -0.25f, 0.0f, 1.0f};
    bool pitchSent = false, walkSent = false;
    // No frames run between these sends, so the pacing of pitch and snapshot counts sends, not
    // steps, and the owner's foot stays where it was.
    for (int send = 0; send < 5; ++send) {
        SCOPED_TRACE(send);
        const int32_t flags = Send(owner, copy);
        EXPECT_EQ(flags & (G::kSendInputs | G::kSendAction), G::kSendInputs | G::kSendAction);
        EXPECT_EQ(flags & G::kSendLaunch, 0);
        EXPECT_FLOAT_EQ(copy->seats[0].input.move.x, 0.25f);
        EXPECT_FLOAT_EQ(copy->seats[0].input.move.y, -0.5f);
        EXPECT_FLOAT_EQ(copy->seats[0].input.aim.x, 0.125f);
        EXPECT_FLOAT_EQ(copy->seats[0].input.aim.y, -0.25f);
        // A record with inputs sets their age back to 0, which restarts the 30-step hold tested
        // further down.
        EXPECT_EQ(copy->GetInputAge(), 0);
        if (flags & G::kSendPitch) {
            pitchSent = true;
            EXPECT_FLOAT_EQ(copy->GetReceivedPitch(), owner->GetAimPitch());
        }
        if (flags & G::kSendWalk) {
            walkSent = true;
            // An ASSERT, because Newest is read next and needs at least one entry.
            ASSERT_GT(copy->walkSync.Count(), 0);
            const Vector foot = owner->FootPosition();
            EXPECT_NEAR(copy->walkSync.Newest().position.x, foot.x, 0.05f) << "a half float";
            EXPECT_NEAR(copy->walkSync.Newest().position.z, foot.z, 0.05f);
        }
    }
    EXPECT_TRUE(pitchSent);
    EXPECT_TRUE(walkSent) << "the grounded snapshot goes out";

    // The copy walks over to where the owner stands; its input held 30
    // steps, neutral on the 31st without a record.
    owner->seats[0].input.Clear();
    Send(owner, copy);
    bool arrived = false;
    for (int step = 0; step < 400 && !arrived; ++step) {
        Frames(1);
        // A record every 20 steps stays inside the 30-step hold, so the copy's input does not run
        // out on the way.
        if (step % 20 == 0) Send(owner, copy);
        arrived = Flat(copy->GetPosition(), owner->GetPosition()) < 1.0f;
    }
    EXPECT_TRUE(arrived) << "the copy at " << copy->GetPosition().x << ", the owner at " << owner->GetPosition().x;
    copy->seats[0].input.move = {0.5f, 0.5f, 0.0f, 1.0f};
    Send(owner, copy);
    // Send has just overwritten the copy's sticks with the owner's cleared ones and restarted
    // their age. A value other than zero has to be put in after it, or the change to neutral could
    // not be seen.
    copy->seats[0].input.move = {0.5f, 0.5f, 0.0f, 1.0f};
    Frames(30);
    EXPECT_FLOAT_EQ(copy->seats[0].input.move.x, 0.5f) << "held for 30 steps";
    Frames(1);
    EXPECT_FLOAT_EQ(copy->seats[0].input.move.x, 0.0f) << "neutral on the 31st";

    // A dodge ends the grounded snapshot: the commit goes out at once and
    // the copy dodges too.
    owner->ChangeAction(G::kDodgeL);
    Frames(1);
    EXPECT_EQ(owner->walkSync.active, 0);
    const int32_t flags = Send(owner, copy);
    EXPECT_NE(flags & G::kSendWalk, 0) << "the end of the snapshot";
    EXPECT_EQ(copy->CurrentAction(), G::kDodgeL);
}

// Deserialize has to read and check a record in full before it applies any of it. One copy goes
// through all the cases, so a change that slipped in during one would also fail the cases after
// it.
TEST_F(WalkRoboNetworkTest, ABrokenGroundRobotRecordChangesNothing) {
    G* copy = Make<G>(u"app:/object/GroundRobo.tpo", 0.0f, 0.5f, 0.0f);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(Board(copy, true));
    Frames(20);
    ASSERT_TRUE(copy->cling.clinging);
    // A value that no record below contains, so a stick taken from a bad record cannot pass for
    // the old one.
    copy->seats[0].input.move = {0.5f, 0.0f, 0.0f, 1.0f};
    const int32_t action = copy->CurrentAction();
    const float nan = std::nanf("");
    // A null trace means that no message is checked for that case. The velocity is written just
    // for the launch.
    struct Case {
        const char* name;
        std::vector<float> inputs;  // four sticks, when bit 0 is set
        int32_t flags;
        int32_t action;
        bool launch;
        Vector velocity;
        bool cut;          // the last byte lost
        const char* trace;
    } const kCases[] = {
        {"cut short", {1.0f, 1.0f, 0.0f, 0.0f}, G::kSendInputs | G::kSendAction, G::kDodgeR, false, {}, true,
         "broken record : dropped"},
        {"flags beyond the record's", {}, 0x40, G::kDodgeR, false, {}, false, "broken flags : dropped"},
        {"an action past the table", {}, G::kSendAction, G::kActionCount, false, {}, false, nullptr},
        {"a launch that is not a number", {}, G::kSendLaunch, 0, true, {nan, 1.0f, 0.0f, 1.0f}, false,
         "velocity not finite : dropped"},
        {"a walk state cut short", {}, G::kSendWalk, 0, false, {}, false, "broken record : dropped"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Written by hand in the order the reader expects: flags, sticks, walk state, action,
        // launch velocity, each present just when its bit is set. For the walk case a single byte
        // stands where a whole state should be.
        tpk::SerialStream out;
        out.WriteInt8(static_cast<int8_t>(c.flags));
        for (float v : c.inputs) out.WriteFloat(v);
        if (c.flags & G::kSendWalk) out.WriteInt8(7);
        if (c.flags & G::kSendAction) out.WriteInt8(static_cast<int8_t>(c.action));
        if (c.launch) out.WriteVector3(c.velocity);
        // With cut set the last byte is left off, which in that case is part of the action. The
        // four sticks before it are complete and must still not be applied.
        std::vector<uint8_t> bytes(static_cast<const uint8_t*>(out.Data()),
                                   static_cast<const uint8_t*>(out.Data()) + out.Size() - (c.cut ? 1 : 0));
        tpk::SerialStream in(bytes.data(), bytes.size());
        testsupport::TraceCapture trace;
        copy->Deserialize(in);
        if (c.trace) EXPECT_TRUE(trace.Contains(c.trace));
        EXPECT_FLOAT_EQ(copy->seats[0].input.move.x, 0.5f);
        EXPECT_EQ(copy->CurrentAction(), action);
        // An accepted launch would take the robot off the floor, so clinging shows that the
        // velocity was dropped.
        EXPECT_TRUE(copy->cling.clinging);
    }
}

// The first half sends records made by Serialize; the second writes them by hand, because a boost
// state such as 7 has to be forced into them.
TEST_F(WalkRoboNetworkTest, TheWalkingRobotsCopyFollowsTheActionAimAndPlaceAndTakesTheBoostStateItIsSent) {
    Robo* owner = Make<Robo>(u"app:/object/WalkRobo.tpo", 0.0f, 0.0f, 0.0f);
    Robo* copy = Make<Robo>(u"app:/object/WalkRobo.tpo", 12.0f, 0.0f, 0.0f);
    ASSERT_TRUE(owner && copy);
    ASSERT_TRUE(Board(owner, false));
    ASSERT_TRUE(Board(copy, true));
    bool standing = false;
    // Both robots have to finish waking before an action is set, or the changes checked below
    // could come from the waking itself. The loop gives them up to 300 frames.
    for (int i = 0; i < 300 && !standing; ++i) {
        Frames(1);
        standing = owner->CurrentAction() == Robo::kActStand && copy->CurrentAction() == Robo::kActStand;
    }
    ASSERT_TRUE(standing) << "both awake: " << owner->CurrentAction() << " " << copy->CurrentAction();

    // The owner's place, heading, action and pilot's aim reach the copy.
    ASSERT_FALSE(owner->Pilots().empty());
    owner->Pilots()[0]->aim.pitch.angle = 0.2f;
    owner->Pilots()[0]->aim.yaw.angle = -0.3f;
    // Landing suits the check at both ends: it differs from the copy's present standing, and it
    // ends in standing by itself.
    owner->ChangeAction(Robo::kActLanding);
    ASSERT_EQ(owner->CurrentAction(), Robo::kActLanding);
    tpk::SerialStream out;
    ASSERT_TRUE(owner->Serialize(out));
    tpk::SerialStream in(out);
    copy->Deserialize(in);
    EXPECT_EQ(in.Cursor(), in.Size());
    EXPECT_EQ(copy->CurrentAction(), Robo::kActLanding);
    EXPECT_NEAR(copy->Pilots()[0]->aim.receivedPitch, 0.2f, 1e-3f);
    EXPECT_NEAR(copy->Pilots()[0]->aim.receivedYaw, -0.3f, 1e-3f);
    const float before = Flat(copy->GetPosition(), owner->GetPosition());
    // Nothing is sent during these 60 frames, so one record is enough for the copy to close in.
    // From 12 units apart the limit is below 2.4.
    Frames(60);
    EXPECT_LT(Flat(copy->GetPosition(), owner->GetPosition()), before * 0.2f) << "the copy follows the place";
    EXPECT_EQ(copy->CurrentAction(), Robo::kActStand) << "landed";

    // A record cut short changes nothing.
    tpk::SerialStream walk;
    // The owner lands again, so an accepted record would show as a landing copy. The action stands
    // near the start of the record and the loss is in its last byte, so the action must not be
    // applied until the rest has been read.
    owner->ChangeAction(Robo::kActLanding);
    ASSERT_TRUE(owner->Serialize(walk));
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(walk.Data()),
                               static_cast<const uint8_t*>(walk.Data()) + walk.Size() - 1);
    tpk::SerialStream cut(bytes.data(), bytes.size());
    testsupport::TraceCapture trace;
    copy->Deserialize(cut);
    EXPECT_TRUE(trace.Contains("broken record : dropped"));
    EXPECT_EQ(copy->CurrentAction(), Robo::kActStand);

    // Hovering in the air, the copy shows the boost state it is sent, not
    // its own choice (it is not boosting itself).
    const Vector ground = copy->GetPosition();
    // The rigid body is moved directly and a frame run, so the place read back below is one the
    // simulation has settled on.
    copy->walk.body.GetRigidBody()->SetPosition({ground.x, ground.y + 20.0f, ground.z, 1.0f});
    Frames(1);
    const pal::physics::Vector4 lifted = copy->walk.body.GetRigidBody()->GetPosition();
    const Vector high{lifted.x, lifted.y, lifted.z, 1.0f};
    ASSERT_GT(high.y, ground.y + 10.0f);
    // The fields after the action are the velocity, the forward and turn inputs, the heading, the
    // place, the boost state and the pilot bits. The final 0 says that no pilot's angles follow.
    auto sendBoost = [&](int8_t state) {
        tpk::SerialStream boost;
        boost.WriteInt(0);
        boost.WriteInt8(static_cast<int8_t>(Robo::kActHovering));
        boost.WriteVector3Half({0.0f, 0.0f, 0.0f, 0.0f});
        boost.WriteFloat(0.0f);
        boost.WriteFloat(0.0f);
        boost.WriteFloat(copy->walk.yaw);
        // The place sent is the one in the air, so following it does not pull the copy back to the
        // floor, where it would stop hovering.
        boost.WriteVector3Half(high);
        boost.WriteInt8(state);
        boost.WriteInt(0);
        tpk::SerialStream boostIn(boost);
        copy->Deserialize(boostIn);
    };
    // Hovering without a held jump it would choose 0 or 1 itself.
    for (const int8_t state : {int8_t{2}, int8_t{1}, int8_t{2}, int8_t{0}, int8_t{7}}) {
        SCOPED_TRACE(state);
        sendBoost(state);
        EXPECT_EQ(copy->CurrentAction(), Robo::kActHovering);
        Frames(1);
        // Checked before the boost state because that state is being tested for a hovering robot;
        // after a landing the next line would say nothing.
        ASSERT_EQ(copy->CurrentAction(), Robo::kActHovering) << "still in the air at " << copy->GetPosition().y;
        // The 7 is sent right after a 0, so the 2 expected for it must come from the clamp and
        // cannot be left over from an earlier record.
        EXPECT_EQ(copy->GetBoostState(), state == 7 ? 2 : state) << "the received state (a peer's 7 clamped to 2)";
    }
}

// The dead action hands the robot over to its ragdoll: from then on the object's place is derived
// from the first body, not the other way round.
TEST_F(WalkRoboNetworkTest, TheWrecksObjectFollowsTheRagdollsFirstBodyAndItsPartsClank) {
    Robo* robo = Make<Robo>(u"app:/object/WalkRobo.tpo", 0.0f, 0.0f, 0.0f);
    ASSERT_NE(robo, nullptr);
    m_data.online = false;
    Frames(10);
    RagdollController& ragdoll = robo->Ragdoll();
    ASSERT_GT(ragdoll.GetBodyCount(), 0u);
    // The zero before the death matters: it shows that the 20 below was set by the change to the
    // dead action.
    EXPECT_EQ(robo->WreckContact().interval, 0) << "no contact sound while whole";
    robo->ChangeAction(Robo::kActDead);
    Frames(1);
    EXPECT_EQ(robo->WreckContact().interval, 20) << "the wreck's contact sound from ragdoll_contact";
    EXPECT_FLOAT_EQ(robo->WreckContact().threshold, 200.0f);
    for (size_t i = 0; i < ragdoll.GetConstraintCount(); ++i)
        EXPECT_TRUE(ragdoll.GetConstraint(i).added) << "joint " << i << " in the world";
    // Knock the first body aside: the object goes with it, keeping its
    // distance from the body.
    pal::physics::RigidBody* first = ragdoll.GetBody(0).rigidBody.Get();
    ASSERT_NE(first, nullptr);
    // Reads the position anew on each call, so the same lambda serves before and after the knock.
    auto bodyAt = [&] {
        const pal::physics::Vector4 p = first->GetPosition();
        return Vector{p.x, p.y, p.z, 1.0f};
    };
    const Vector start = robo->GetPosition();
    // The length of the offset is kept and not the offset itself, since the wreck may turn about
    // the body while it follows.
    const float apart = mt::Vec3Length(mt::Vec3Sub(start, bodyAt()));
    const Vector at = bodyAt();
    first->SetPosition({at.x + 5.0f, at.y, at.z, 1.0f});
    Frames(1);
    // More than half of the 5 units is asked for, not all of them, because the world runs a step
    // after the knock and the body may move in it.
    EXPECT_GT(robo->GetPosition().x - start.x, 2.5f) << "followed the first body";
    EXPECT_NEAR(mt::Vec3Length(mt::Vec3Sub(robo->GetPosition(), bodyAt())), apart, 0.01f) << "at the same distance";
}

// Two notices, one on each side of the threshold, tell being wet from drowning.
TEST_F(WalkRoboNetworkTest, TheWalkingRobotDrownsWhenTheWaterReachesItsSubmergeLevelAndIsOnlyWetBelowIt) {
    m_data.online = false;
    Robo* robo = Make<Robo>(u"app:/object/WalkRobo.tpo", 0.0f, 0.0f, 0.0f);
    ASSERT_NE(robo, nullptr);
    Frames(20);
    pal::physics::RigidBody* rb = robo->walk.body.GetRigidBody();
    ASSERT_NE(rb, nullptr);
    ASSERT_GT(robo->submergeHeight, 0.0f);
    const float full = robo->durability;
    // The threshold is the body's height plus the submerge height scaled by the world matrix: a
    // body at 1.0 with a submerge height of 2.0 and a scale of 1 would drown at 3.0. The notices
    // then lie 0.05 below and above that level.
    const float level = xgs::havok::FromPhysics(rb->GetPosition()).y + robo->submergeHeight * robo->GetWorld().m[1][1];
    WaterNoticeInfo notice;
    notice.body = rb;
    notice.height = level - 0.05f;
    // Cleared so that the wet bit seen next was set by this notice and not by an earlier one.
    robo->waterState = 0;
    robo->OnMessage(GameObjectMessage::WaterNotice, &notice);
    EXPECT_EQ(robo->waterState & 1, 1) << "wet";
    EXPECT_FLOAT_EQ(robo->durability, full) << "below the submerge level";
    EXPECT_NE(robo->CurrentAction(), Robo::kActDead);
    notice.height = level + 0.05f;
    robo->OnMessage(GameObjectMessage::WaterNotice, &notice);
    // The change to the dead action is looked for after a frame, while the wet bit above is there
    // as soon as the message returns.
    Frames(1);
    EXPECT_LE(robo->durability, 0.0f) << "drowned";
    EXPECT_EQ(robo->CurrentAction(), Robo::kActDead);
}

// Counts frames from the fatal hit to the final explosion, and from there to the removal.
TEST_F(WalkRoboNetworkTest, TheDestroyedGroundRobotExplodesAtStep240AndGoes60StepsLater) {
    m_data.online = false;
    G* robo = Make<G>(u"app:/object/GroundRobo.tpo", 0.0f, 0.5f, 0.0f);
    ASSERT_NE(robo, nullptr);
    Frames(10);
    DamageInfo damage;
    // Twice the full durability, so one hit is enough to destroy it.
    damage.amount = robo->maxDurability * 2.0f;
    damage.attackerTeam = -1;
    robo->DeliverMessage(DamageInfo::kMessage, &damage);
    ASSERT_EQ(robo->CurrentAction(), G::kDestroy);
    int32_t lastDestroyStep = -1;
    int end = -1, removed = -1;
    // At most 400 steps, well past the expected removal at 241 + 61 = 302. The loop ends on the
    // step that first reports the removal, so the robot is not used after it.
    for (int step = 1; step <= 400 && removed < 0; ++step) {
        // Action and count are read before the frame. Once the frame has switched the action, the
        // count belongs to the new action and the 240 could no longer be seen.
        const bool destroying = robo->CurrentAction() == G::kDestroy;
        const int32_t steps = robo->GetActionSteps();
        Frames(1);
        if (end < 0 && robo->CurrentAction() == G::kDestroyEnd) {
            end = step;
            if (destroying) lastDestroyStep = steps;
        }
        if (robo->IsRemoving()) removed = step;
    }
    ASSERT_GT(end, 0);
    // The action's first update sees the count 0: the update that sees 240
    // is the 241st after the damage.
    EXPECT_EQ(lastDestroyStep, 240) << "the final explosion when the count reaches 240";
    // Step 1 sees the count 0 and step n sees n - 1, so the count 240 falls on step 241.
    EXPECT_EQ(end, 241);
    ASSERT_GT(removed, 0);
    EXPECT_EQ(removed - end, 61) << "gone once its own count exceeds 60";
}

// A record of the right length with bad numbers in it is not dropped whole, unlike one cut short:
// each bad field is skipped and the good ones are still taken.
TEST_F(WalkRoboNetworkTest, AWalkingRobotRecordsAimBitsPastThePilotsAndNumbersThatAreNoNumbersChangeNothing) {
    Robo* copy = Make<Robo>(u"app:/object/WalkRobo.tpo", 0.0f, 0.0f, 0.0f);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(Board(copy, true));
    Frames(60);
    // The bits sent below rely on this count: 0 and 1 name pilots, 2 and 30 do not.
    ASSERT_EQ(copy->Pilots().size(), 2u);
    // Known values for pilot 1, so that keeping the last angles can be told from resetting them to
    // 0.
    copy->Pilots()[1]->aim.receivedPitch = 0.125f;
    copy->Pilots()[1]->aim.receivedYaw = -0.125f;
    const int32_t action = copy->CurrentAction();
    const Vector velocity = copy->walk.localVelocity;
    const float forward = copy->body.forward, turn = copy->body.turn;
    const float nan = std::nanf("");
    tpk::SerialStream out;
    out.WriteInt(0);
    out.WriteInt8(static_cast<int8_t>(action));
    out.WriteVector3({nan, 0.0f, 1.0f, 0.0f});
    // Raw 32-bit floats: a short float holds no NaN or infinity.
    out.WriteFloat32(nan);
    out.WriteFloat32(std::numeric_limits<float>::infinity());
    out.WriteFloat32(nan);
    // The place is bad as well; its effect would show in the robot's position once frames run.
    out.WriteVector3({nan, nan, nan, 1.0f});
    out.WriteInt8(0);
    // Pilot 0's angles, pilot 1's not numbers, bits 2 and 30 past the pilots.
    out.WriteInt(static_cast<int32_t>(0x1u | 0x2u | 0x4u | 0x40000000u));
    // Two floats for each of the four set bits, in rising bit order: pilot 0 gets 0.25 and -0.5,
    // pilot 1 two NaNs, bit 2 the nines and bit 30 the sevens.
    for (float v : {0.25f, -0.5f, nan, nan, 9.0f, 9.0f, 7.0f, 7.0f}) out.WriteFloat32(v);
    tpk::SerialStream in(out);
    testsupport::TraceCapture trace;
    copy->Deserialize(in);
    // The reader has to consume the pairs of bits that name no pilot; skipping them unread would
    // leave the cursor 4 floats short of the end.
    EXPECT_EQ(in.Cursor(), in.Size()) << "the bits past the pilots are read past";
    EXPECT_TRUE(trace.Contains("velocity not finite : dropped"));
    // The tolerance is far tighter than for angles sent as short floats, since these are raw
    // 32-bit values.
    EXPECT_NEAR(copy->Pilots()[0]->aim.receivedPitch, 0.25f, 1e-6f);
    EXPECT_NEAR(copy->Pilots()[0]->aim.receivedYaw, -0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(copy->Pilots()[1]->aim.receivedPitch, 0.125f) << "angles that are no numbers: the last kept";
    EXPECT_FLOAT_EQ(copy->Pilots()[1]->aim.receivedYaw, -0.125f);
    EXPECT_FLOAT_EQ(copy->walk.localVelocity.x, velocity.x);
    EXPECT_FLOAT_EQ(copy->walk.localVelocity.z, velocity.z);
    EXPECT_FLOAT_EQ(copy->body.forward, forward);
    EXPECT_FLOAT_EQ(copy->body.turn, turn);
    EXPECT_EQ(copy->CurrentAction(), action);
    // A NaN stored by the record might reach the position or heading just when the robot is
    // updated, so the frames run before these last checks.
    Frames(30);
    const Vector at = copy->GetPosition();
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << "no place that is no place";
    EXPECT_TRUE(std::isfinite(copy->walk.yaw)) << "no heading that is no number";
    EXPECT_LT(Flat(at, {0.0f, 0.0f, 0.0f, 1.0f}), 1.0f) << "it stays where it stood";
}

}  // namespace walk_robo_network_test
