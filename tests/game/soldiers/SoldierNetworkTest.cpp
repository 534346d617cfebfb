// Soldiers and humans between two peers in one scene: the local soldier
// (bound to the test pad) and its remote copy, joined by the loopback link.
// What the controlling side writes each step, what the copy does with it,
// the soldier's and the human's events, and received values that must not
// be trusted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "base/data/SerialStream.h"
#include "game/objects/TeamManager.h"
#include "game/objects/sync/SoldierLookup.h"
#include "tests/game/soldiers/NetSoldierRig.h"
#include "tests/support/TestSupport.h"

namespace soldier_network_test {

using soldierrig::TestSoldier;
using tpk::mt::Vector;

// Runs the captured trace lines together into one text, without separators, for use in failure
// messages.
std::string Joined(const testsupport::TraceCapture& trace) {
    std::string text;
    for (const std::string& line : trace.Lines()) text += line;
    return text;
}

// Adds two helpers to the two-peer scene: a step that also carries the local soldier's state
// across, and a reader for the codes of sent events.
class SoldierNetworkTest : public netsoldierrig::NetSoldierScene {
protected:
    // One step on both peers, then the local soldier's record and events go over.
    void NetStep(TestSoldier* local) {
        // The step comes first so that the record carries the state after it. Sync hands the
        // record over at once, while Deliver passes on the queued events and empties the queue.
        Steps(1);
        m_link.Sync(*local);
        m_link.Deliver();
    }
    static std::vector<int64_t> Codes(const std::vector<netloop::LoopbackLink::Sent>& sent) {
        std::vector<int64_t> codes;
        for (const auto& s : sent) {
            tpk::SerialStream stream(s.bytes.data(), s.bytes.size());
            // An event begins with its code, so the first integer is enough to tell which one was
            // sent; the rest of the bytes is left unread.
            codes.push_back(stream.ReadInt());
        }
        return codes;
    }
};

// The counter decides which sections are due in a step, and the state of the soldier adds or
// removes others. Each row sets both by hand and compares the whole mask.
TEST_F(SoldierNetworkTest, TheFlagsOfEachStepFollowTheCounterAndTheState) {
    struct Case {
        const char* name;
        bool player;
        bool dead;
        bool airborne;
        bool airborneSync;
        uint32_t counter;
        uint32_t flags;
    };
    // A living player's soldier sends 0x58 in every step. Counter 3 adds 0x01, and so does 9, as
    // both leave 3 when divided by 6; counter 12 adds 0x02, and being airborne adds 0x04, so
    // airborne at 9 gives 0x5d. Death takes 0x10 away and keeps 0x02 from being added at 6. An AI
    // soldier starts from 0: 0x03 at 30, and 0x20 on top at 120.
    const Case kCases[] = {
        {"player", true, false, false, false, 1, 0x58},
        {"player, position every 6 offset 3", true, false, false, false, 3, 0x59},
        {"player, aim every 6", true, false, false, false, 12, 0x5a},
        {"player airborne", true, false, true, false, 1, 0x5c},
        {"player airborne at 3", true, false, true, false, 9, 0x5d},
        {"player dead: no input, no aim", true, true, false, false, 6, 0x48},
        {"player dead at 3", true, true, false, false, 3, 0x49},
        {"AI at 30", false, false, false, false, 30, 0x03},
        {"AI at 120", false, false, false, false, 120, 0x23},
        {"AI between", false, false, false, false, 31, 0x00},
        {"AI airborne at 10 with the switch", false, false, true, true, 10, 0x04},
        {"AI airborne at 10 without the switch", false, false, true, false, 10, 0x00},
        {"AI dead", false, true, false, false, 120, 0x00},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestSoldier* soldier = MakeArmed();
        ASSERT_NE(soldier, nullptr);
        if (c.player) Bind(soldier);
        Steps(2);
        if (c.dead) soldier->durability = 0.0f;
        soldier->airborneSync = c.airborneSync;
        // Written after the steps, because a further step could replace the support state with
        // what the physics finds.
        soldier->walk.surface.supportedState = c.airborne ? pal::physics::kUnsupported : pal::physics::kSupported;
        // ChooseSyncFlags counts up before it looks at the counter, so it is set one lower: for
        // the row with 12 it starts at 11 and the choice is made at 12.
        soldier->net.syncCounter = c.counter - 1;
        EXPECT_EQ(soldier->ChooseSyncFlags(), c.flags);
        EXPECT_EQ(soldier->net.syncCounter, c.counter);
        soldier->Remove();
        Steps(1);
    }
}

TEST_F(SoldierNetworkTest, TheCopyWalksWithTheReceivedInputAndStopsThirtyOneStepsAfterTheLast) {
    TestSoldier *local, *copy;
    MakePair(&local, &copy);
    // A fatal assertion inside MakePair only ends that helper, not the test. Without this check
    // the test would go on with pointers that may not have been set.
    ASSERT_FALSE(HasFatalFailure());
    Steps(5);
    const Vector start = copy->GetPosition();
    // Pushing the stick to -1 is forward and arrives at the copy as a move of +1 on z.
    Stick(0.0f, -1.0f);
    for (int i = 0; i < 30; ++i) NetStep(local);
    EXPECT_TRUE(copy->IsInState(&HumanBase::Move));
    EXPECT_GT(copy->GetPosition().z - start.z, 1.0f) << "the copy walks forward as the pad does";
    EXPECT_NEAR(copy->receivedInput.move.z, 1.0f, 0.01f);

    // The records stop: the copy repeats the input 30 more steps, then stands.
    Stick(0.0f, 0.0f);
    for (int i = 0; i < 30; ++i) {
        // Plain steps instead of NetStep: nothing is sent any more, so the released stick cannot
        // reach the copy and its input can only come from the last record.
        Steps(1);
        ASSERT_NEAR(copy->input.move.z, 1.0f, 0.01f) << "step " << i;
    }
    Steps(1);
    EXPECT_EQ(copy->input.move.z, 0.0f) << "step 31 stops it";
}

// A player's copy that stands alone: the positions sent to it pull it over
// a gap (no step of it a jump), a position out of reach and a recovery put
// it there at once, and the walk animations show the pull.
TEST_F(SoldierNetworkTest, ACopyWalksTheGapToTheSentPositionAndSnapsWhenItIsOutOfReachOrRecovered) {
    TestSoldier* copy = MakeArmed();
    ASSERT_NE(copy, nullptr);
    // The online record makes this a player's copy, and the flag on the next line marks it as
    // driven by another peer. No local original exists, so only the positions sent below can move
    // it.
    copy->SetOnlinePlayer(tpk::ut::MakeShared<OnlinePlayerRecord>());
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    Steps(5);
    ASSERT_EQ(copy->syncControl.enabled, 1) << "a walking copy follows";
    EXPECT_FLOAT_EQ(copy->syncControl.snapDistance, 20.0f);
    // Builds a record with nothing but the position section and lets the copy read it. The vector
    // goes in half precision, so later comparisons need some tolerance.
    auto send = [&](const Vector& at) {
        tpk::SerialStream written;
        written.WriteVector3Half(at);
        tpk::SerialStream read(written.Data(), written.Size());
        EXPECT_TRUE(copy->ReadSyncState(read, SoldierBase::kSyncPosition));
    };
    const Vector start = copy->GetPosition();
    const Vector near{start.x + 2.0f, start.y, start.z + 1.0f, 1.0f};
    send(near);
    Steps(1);
    EXPECT_TRUE(copy->correctionApplied);
    EXPECT_TRUE(copy->net.remoteMotion) << "the pull walks the copy";
    // The pull covers 0.075 of the gap in a step: 2 x 0.075 = 0.15 on x, times 60 gives a velocity
    // of 9.
    EXPECT_NEAR(copy->net.syncedVelocity.x, 2.0f * 0.075f * 60.0f, 0.05f);
    Vector before = copy->GetPosition();
    float biggestStep = 0.0f;
    int steps = 0;
    for (; steps < 120 && !copy->syncControl.stopped; ++steps) {
        Steps(1);
        const Vector at = copy->GetPosition();
        biggestStep = std::max(biggestStep, tpk::mt::Vec3Length(tpk::mt::Vec3Sub(at, before)));
        before = at;
    }
    EXPECT_LT(steps, 120) << "it arrived";
    EXPECT_NEAR(copy->GetPosition().x, near.x, 0.1f);
    EXPECT_NEAR(copy->GetPosition().z, near.z, 0.1f);
    // The whole gap is about 2.24 long (2 on x, 1 on z), and 0.075 of it is 0.17. The limit of 0.2
    // lets that first and longest pull through but would catch a jump.
    EXPECT_LT(biggestStep, 0.2f);
    EXPECT_EQ(copy->syncSnaps, 0);
    Steps(1);
    EXPECT_FALSE(copy->net.remoteMotion) << "arrived, the copy stands";

    struct Case {
        const char* name;
        float x;
        bool recovery;
        int32_t snaps;
    };
    // 19 and 21 lie on either side of the snap distance of 20. The last row is far inside it and
    // snaps only because it comes as a recovery.
    const Case kCases[] = {
        {"within the snap distance: walked", 19.0f, false, 0},
        {"beyond it: snapped", 21.0f, false, 1},
        {"a recovery: snapped however near", 0.5f, true, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Vector from = copy->GetPosition();
        const Vector to{from.x + c.x, from.y, from.z, 1.0f};
        // The snap count runs on over all rows, so each row is judged by the difference.
        const int32_t snapsBefore = copy->syncSnaps;
        if (c.recovery) {
            tpk::SerialStream written;
            written.WriteInt(SoldierBase::kRecoverEvent);
            written.WriteVector3Half(to);
            tpk::SerialStream read(written.Data(), written.Size());
            copy->ReceiveEvent(read);
            // A position on the other side, sent while the snap is still pending, must not replace
            // the target; otherwise the copy would be put in the wrong place.
            send({from.x - 5.0f, from.y, from.z, 1.0f});
            EXPECT_FLOAT_EQ(copy->syncControl.target.x, to.x) << "a sent position waits for the snap";
        } else {
            send(to);
        }
        Steps(1);
        EXPECT_EQ(copy->syncSnaps - snapsBefore, c.snaps);
        // A snapped copy is at its target after one step. A walked one is still within 0.2 of its
        // start, although 0.075 of 19 would be more than 1.4, so the length of a step has to be
        // limited as well.
        EXPECT_NEAR(copy->GetPosition().x, c.snaps ? to.x : from.x, c.snaps ? 0.05f : 0.2f);
        // Back where the next case begins.
        for (int i = 0; i < 240 && !copy->syncControl.stopped; ++i) Steps(1);
    }
}

// An AI soldier's copy is walked by its own AI along the goal of its last
// drive: a sent position that lies on that way needs no pull.
TEST_F(SoldierNetworkTest, AnAiCopyIsNotPulledTowardsAPositionItsOwnWayReaches) {
    struct Case {
        const char* name;
        Vector goal;
        bool pulled;
    };
    // The copy stands near the origin and is sent a position 2 ahead on z. A goal at z = 10 leads
    // past that position, a goal at x = 10 does not, and a goal at the origin is no way at all.
    const Case kCases[] = {
        {"on the way", {0.0f, 0.0f, 10.0f, 1.0f}, false},
        {"off the way", {10.0f, 0.0f, 0.0f, 1.0f}, true},
        {"no way yet", {0.0f, 0.0f, 0.0f, 1.0f}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestSoldier* copy = MakeArmed();
        ASSERT_NE(copy, nullptr);
        copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        Steps(3);
        // Without an online record and without a pad the copy counts as an AI soldier, which is
        // what makes its own goal matter.
        ASSERT_FALSE(copy->IsPlayer());
        copy->aiNetworkGoal = c.goal;
        const Vector at = copy->GetPosition();
        tpk::SerialStream written;
        written.WriteVector3Half({at.x, at.y, at.z + 2.0f, 1.0f});
        tpk::SerialStream read(written.Data(), written.Size());
        ASSERT_TRUE(copy->ReadSyncState(read, SoldierBase::kSyncPosition));
        Steps(1);
        EXPECT_EQ(copy->correctionApplied, c.pulled);
        // Where the own way is enough, the correction is already stopped after this step;
        // otherwise it is still running.
        EXPECT_EQ(copy->syncControl.stopped, c.pulled ? 0 : 1);
        copy->Remove();
        Steps(1);
    }
}

// The soldier of an online user, found by the user's record or by the
// member number every peer gives that user.
TEST_F(SoldierNetworkTest, TheSoldierOfAUserIsFoundByItsRecordOrItsMemberNumber) {
    TestSoldier* first = MakeArmed();
    TestSoldier* second = MakeArmed();
    TestSoldier* nobodys = MakeArmed();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(nobodys, nullptr);
    ASSERT_NE(TeamManager::GetInstance(), nullptr);
    OnlinePlayerHandle one = tpk::ut::MakeShared<OnlinePlayerRecord>();
    OnlinePlayerHandle two = tpk::ut::MakeShared<OnlinePlayerRecord>();
    OnlinePlayerHandle absent = tpk::ut::MakeShared<OnlinePlayerRecord>();
    // The numbers 0 and 3 leave a gap, so member 1 must find nobody; a search that took the number
    // for a position in the list would return a soldier.
    one->slot = 0;
    two->slot = 3;
    first->SetOnlinePlayer(one);
    second->SetOnlinePlayer(two);
    // Listed by the team manager, as the mission's soldiers are.
    ASSERT_TRUE(first->SetTeam(0, true));
    ASSERT_TRUE(second->SetTeam(1, true));
    ASSERT_TRUE(nobodys->SetTeam(0, true));
    Steps(1);
    struct Case {
        const char* name;
        int32_t number;
        SoldierBase* soldier;
    };
    // The third soldier has no record at all. Asking for -1 must not find it, and neither must the
    // empty handle further down: a missing record is not a match for a missing user.
    const Case kCases[] = {{"member 0", 0, first}, {"member 3", 3, second}, {"no such member", 1, nullptr},
                           {"not yet numbered", -1, nullptr}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(net::FindSoldierByUserNumber(c.number), c.soldier);
    }
    EXPECT_EQ(net::FindSoldierOfUser(two), second);
    EXPECT_EQ(net::FindSoldierOfUser(absent), nullptr);
    EXPECT_EQ(net::FindSoldierOfUser({}), nullptr);
    EXPECT_EQ(two.Get()->slot, 3) << "the caller's handle is untouched";
}

// A local player's soldier: online (a member number) the soldier of that
// number, though another member's copy was made with the player's index;
// offline the soldier made for the player, never an online member's.
TEST_F(SoldierNetworkTest, ALocalPlayersSoldierIsItsMembersOnlineAndTheOneMadeForItOffline) {
    TestSoldier* made[3] = {};
    for (TestSoldier*& soldier : made) {
        soldier = MakeArmed();
        ASSERT_NE(soldier, nullptr);
    }
    TestSoldier* copy = made[0];
    TestSoldier* own = made[1];
    TestSoldier* offline = made[2];
    // The other member's copy carries member number 0 as its own index, as
    // this machine's first player would.
    ASSERT_EQ(copy->GetPlayerIndex(), own->GetPlayerIndex());
    const int32_t index = copy->GetPlayerIndex();
    OnlinePlayerHandle zero = tpk::ut::MakeShared<OnlinePlayerRecord>();
    OnlinePlayerHandle one = tpk::ut::MakeShared<OnlinePlayerRecord>();
    zero->slot = index;
    one->slot = index + 1;
    // Two of the three soldiers get a record and the third stays without one. As all three carry
    // the same player index, the record alone can tell them apart.
    copy->SetOnlinePlayer(zero);
    own->SetOnlinePlayer(one);
    for (TestSoldier* soldier : made) ASSERT_TRUE(soldier->SetTeam(0, true));
    Steps(1);
    EXPECT_EQ(net::FindLocalPlayerSoldier(index, index + 1), own) << "online: by the member number";
    // A member number of -1 means offline. The search then goes by the player index but passes
    // over soldiers with an online record, which leaves only the third.
    EXPECT_EQ(net::FindLocalPlayerSoldier(index, -1), offline) << "not the member's copy made with that index";
    offline->Remove();
    Steps(1);
    // With that soldier gone the answer is null, although two others still carry the index: there
    // is no falling back to an online member's soldier.
    EXPECT_EQ(net::FindLocalPlayerSoldier(index, -1), nullptr);
    EXPECT_EQ(net::FindLocalPlayerSoldier(index, 3), nullptr) << "nobody's number";
}

TEST_F(SoldierNetworkTest, ARecordWrittenIsReadBackWholeInTheSameOrder) {
    TestSoldier *local, *copy;
    MakePair(&local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    Steps(2);
    local->aimAngles = {0.25f, -1.5f, 0.0f, 1.0f};
    // This seed needs 33 bits, so a form cut to 32 would lose its top digit.
    local->seed2 = 0x123456789ull;
    local->ai.statusTalkTimer = 77;
    tpk::SerialStream stream;
    // Every section bit of the low byte except the action. Writer and reader must be given the
    // same mask, as it tells the reader which sections follow.
    const uint32_t all = 0xFF & ~SoldierBase::kSyncAction;
    ASSERT_TRUE(local->WriteSyncState(stream, all));
    tpk::SerialStream read(stream);
    ASSERT_TRUE(copy->ReadSyncState(read, all));
    // Reading to the exact end shows that no section takes more or fewer bytes than it wrote; one
    // byte off would shift all that come after it.
    EXPECT_EQ(read.Cursor(), read.Size()) << "every section read what was written";
    EXPECT_NEAR(copy->aimAngles.y, -1.5f, 1e-3f);
    EXPECT_EQ(copy->seed2, 0x123456789ull) << "a seed past 32 bits goes in the 64-bit form";
    EXPECT_EQ(copy->ai.statusTalkTimer, 77);
    EXPECT_NEAR(copy->syncControl.target.x, local->GetPosition().x, 0.01f);
}

TEST_F(SoldierNetworkTest, ReceivedActionsAreFilteredLikeTheLocalSimulation) {
    TestSoldier* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    Steps(2);
    // Takes the action numbers from the soldier itself, so the table below does not depend on how
    // the states are numbered.
    auto index = [&](StateMachineTable::Agent<HumanBase>::Method m) {
        soldier->ChangeAction(m);
        return soldier->ActionIndexOf(m);
    };
    const int32_t fall = index(&HumanBase::Fall), jump = index(&HumanBase::Jump), move = index(&HumanBase::Move),
                  stand = index(&HumanBase::Stand), ragdoll = index(&HumanBase::Ragdoll);
    struct Case {
        const char* name;
        int32_t current, next;
        float vertical;
        bool accepted;
    };
    // Between jump and fall the copy's own vertical speed decides: a jump is taken only while
    // rising, a fall only while falling, so a late action cannot turn its movement round. Walking
    // to standing is left to the copy, and a received action does not end a ragdoll.
    const Case kCases[] = {
        {"the running action again", jump, jump, 1.0f, false},
        {"jump while falling", fall, jump, -1.0f, false},
        {"jump while rising", fall, jump, 1.0f, true},
        {"fall while rising", jump, fall, 1.0f, false},
        {"fall while falling", jump, fall, -1.0f, true},
        {"walk to stand is local", move, stand, 0.0f, false},
        {"out of the ragdoll", ragdoll, stand, 0.0f, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        soldier->walk.verticalVelocity.y = c.vertical;
        EXPECT_EQ(soldier->AcceptRemoteAction(c.current, c.next), c.accepted);
    }
}

TEST_F(SoldierNetworkTest, AWeaponSetSectionNamingAnotherIndexSwitchesTheCopy) {
    TestSoldier *local, *copy;
    MakePair(&local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    Steps(2);
    PressStep(kNextAction);
    EXPECT_EQ(local->GetWeaponSets()[0].currentIndex, 1);
    // Sync alone is enough here, since the weapon index travels in the state record and not as an
    // event.
    m_link.Sync(*local);
    EXPECT_EQ(copy->GetWeaponSets()[0].currentIndex, 1) << "the copy switches as the slot button would";
    EXPECT_EQ(copy->GetWeaponSets()[0].current, copy->GetWeapons()[1]);

    // An index no set has switches nothing.
    tpk::SerialStream stream;
    // A section written by hand: the index, four bytes and a float. The read still answers true
    // for the unknown index, so a strange number does not spoil the whole record; the set simply
    // stays at 1.
    stream.WriteInt(9);
    const uint8_t block[4] = {0, 0, 0, 0};
    stream.WriteBytes(block, 4);
    stream.WriteFloat(1.0f);
    tpk::SerialStream read(stream);
    EXPECT_TRUE(copy->ReadSyncState(read, SoldierBase::kSyncWeaponSets));
    EXPECT_EQ(copy->GetWeaponSets()[0].currentIndex, 1);
}

TEST_F(SoldierNetworkTest, ALeaderRequestWithAnOldCounterStillMakesTheHostSendItsLeader) {
    TestSoldier* soldier = MakeArmed();
    TestSoldier* leader = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(leader, nullptr);
    // Gives the leader the network key 3, by which the request below names it.
    m_link.Pair(leader, nullptr, 3);
    struct Case {
        const char* name;
        int32_t counter;
        bool follows;
    };
    // The soldier's own counter is 4. A request with 2 is out of date and changes nothing, while
    // one with an equal counter is accepted.
    const Case kCases[] = {{"old counter", 2, false}, {"current counter", 4, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        soldier->LeaveFormation();
        // An accepted request changes both leader and counter, so every row starts over. Counter
        // and queue are set after leaving the formation, so that nothing it does to them reaches
        // the checks.
        soldier->leaderCounter = 4;
        m_link.sent.clear();
        tpk::SerialStream stream;
        stream.WriteInt(SoldierBase::kRequestLeaderEvent);
        stream.WriteInt(3);
        stream.WriteInt(c.counter);
        stream.WriteInt8(0);
        tpk::SerialStream read(stream);
        const int32_t before = soldier->leaderCounter;
        soldier->ReceiveEvent(read);
        EXPECT_EQ(soldier->GetFormationLeader() == leader, c.follows);
        ASSERT_EQ(m_link.sent.size(), 1u) << "the host always answers with its leader";
        tpk::SerialStream answer(m_link.sent[0].bytes.data(), m_link.sent[0].bytes.size());
        EXPECT_EQ(answer.ReadInt(), SoldierBase::kHostLeaderEvent);
        // The answer names the leader that holds now: 3 after the accepted request, -1 for none
        // after the old one. In both rows the counter goes from 4 to 5, so the guest gets a newer
        // number to go on with.
        EXPECT_EQ(answer.ReadInt(), c.follows ? 3 : -1);
        EXPECT_EQ(answer.ReadInt(), before + 1);
    }
}

// A guest's spot and its leader request name an object the host has not
// keyed yet: each waits and goes with the key once the object has one; one
// that names nothing goes at once with -1.
TEST_F(SoldierNetworkTest, AGuestsSpotAndLeaderRequestWaitForTheNamedObjectsKey) {
    TestSoldier *local, *copy;
    MakePair(&local, &copy);
    ASSERT_FALSE(HasFatalFailure());
    TestSoldier* other = MakeArmed();
    ASSERT_NE(other, nullptr);
    // Makes this peer a guest, which has to ask the host and cannot settle the leader itself.
    m_link.host = false;
    local->leaderCounter = 5;
    local->spot.spotPosition = {1.0f, 2.0f, 3.0f, 1.0f};
    struct Case {
        const char* name;
        bool names;
        // The lambdas work on the soldiers of this test by reference and run only inside the loop,
        // after the link has been reset for their row.
        std::function<void()> send;
        std::vector<int64_t> head;  // the ints before the named key
        std::vector<int64_t> tail;  // after it
    };
    const Case kCases[] = {
        {"spot on an object", true,
         [&] {
             local->spot.spotTarget = tpk::ut::WeakPtr<xgs::game::SceneObject>(other->LockSelf());
             local->SendSpotEvent();
         },
         {SoldierBase::kSpotEvent}, {}},
        {"leader request", true, [&] { local->RequestLeader(other, true); }, {SoldierBase::kRequestLeaderEvent}, {5, 1}},
        {"leader request for none", false, [&] { local->RequestLeader(nullptr, false); },
         {SoldierBase::kRequestLeaderEvent}, {5, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Takes away the key that an earlier row gave the object; with it, the event would have no
        // reason to wait.
        m_link.Unpair(30);
        m_link.sent.clear();
        m_link.named.clear();
        // From here on the link keeps back events that name an object without a key and lists the
        // object in named, until ReleaseNamed is called.
        m_link.holdNamed = true;
        c.send();
        if (c.names) {
            EXPECT_TRUE(m_link.sent.empty());
            EXPECT_EQ(m_link.named, std::vector<GameObjectBase*>{other});
            // The key has to exist before the release, because the waiting event is filled in with
            // it then.
            m_link.Pair(other, nullptr, 30);
            m_link.ReleaseNamed();
        }
        ASSERT_EQ(m_link.sent.size(), 1u);
        tpk::SerialStream s(m_link.sent[0].bytes.data(), m_link.sent[0].bytes.size());
        for (int64_t item : c.head) EXPECT_EQ(s.ReadInt(), item);
        // Only the spot event has a position between its code and the key; it must be read here or
        // the key would be taken from the wrong place.
        if (c.head[0] == SoldierBase::kSpotEvent) {
            tpk::mt::Vector at;
            ASSERT_TRUE(s.ReadVector3(at));
            EXPECT_FLOAT_EQ(at.y, 2.0f);
        }
        EXPECT_EQ(s.ReadInt(), c.names ? 30 : -1);
        for (int64_t item : c.tail) EXPECT_EQ(s.ReadInt(), item);
        // Nothing may follow the last expected item.
        EXPECT_EQ(s.Cursor(), s.Size());
    }
}

TEST_F(SoldierNetworkTest, TheHostsLeaderEventIsTakenFromTheHostAlone) {
    TestSoldier* soldier = MakeArmed();
    TestSoldier* leader = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(leader, nullptr);
    m_link.Pair(leader, nullptr, 3);
    m_link.host = false;
    struct Case {
        const char* name;
        bool fromHost;
        bool follows;
    };
    // The same event is given twice and only its sender differs. The refused row comes first,
    // while the soldier still has no leader and a counter of 0; after the accepted one the checks
    // for no change would fail.
    const Case kCases[] = {{"from a guest", false, false}, {"from the host", true, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Tells the link whom to report as the sender of the event read next.
        m_link.fromHost = c.fromHost;
        tpk::SerialStream stream;
        stream.WriteInt(SoldierBase::kHostLeaderEvent);
        stream.WriteInt(3);
        stream.WriteInt(12);
        stream.WriteInt8(0);
        tpk::SerialStream read(stream);
        soldier->ReceiveEvent(read);
        EXPECT_EQ(soldier->GetFormationLeader() == leader, c.follows);
        EXPECT_EQ(soldier->leaderCounter, c.follows ? 12 : 0);
    }
}

TEST_F(SoldierNetworkTest, ReceivedIndicesAndNumbersAreCheckedBeforeUse) {
    TestSoldier* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    Steps(2);
    // Turns a few writes into the raw bytes of one event, so that each row can hold a broken event
    // as plain data.
    auto build = [](auto write) {
        tpk::SerialStream s;
        write(s);
        return std::vector<uint8_t>(s.Data(), s.Data() + s.Size());
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Event 15 with a packed vector whose scale is not a number.
    std::vector<uint8_t> nanRecovery = build([](auto& s) { s.WriteInt(15); });
    for (uint8_t b : {0xE0, 0x00, 0x00, 0x00, 0xC0, 0x7F, 0x00, 0x00, 0x00, 0x00}) nanRecovery.push_back(b);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* trace;
    };
    // An armed soldier has one weapon set and two weapons, so set 1 and weapon 2 are the first
    // indices past the end. The other rows are cut short, use an unknown code or carry a speed or
    // position that is not a number.
    const Case kCases[] = {
        {"reload of a set past the end", build([](auto& s) { s.WriteInt(11), s.WriteInt8(1); }),
         "reload of set 1 dropped"},
        {"reload of a negative set", build([](auto& s) { s.WriteInt(11), s.WriteInt8(-1); }),
         "reload of set -1 dropped"},
        {"weapon index past the list", build([](auto& s) { s.WriteInt(0), s.WriteInt(2), s.WriteInt(0); }),
         "weapon index 2 does not match"},
        {"AI sub-code unknown", build([](auto& s) { s.WriteInt(14), s.WriteInt(5), s.WriteInt8(9); }),
         "unknown AI sub-code 9"},
        {"AI wander vector cut", build([](auto& s) { s.WriteInt(14), s.WriteInt(5), s.WriteInt8(0), s.WriteInt(3); }),
         "broken AI event 0"},
        {"recovery not a number", nanRecovery, "broken recovery event"},
        {"reaction speeds not a number",
         build([nan](auto& s) { s.WriteInt(8), s.WriteInt8(1), s.WriteInt8(0), s.WriteFloat32(nan), s.WriteFloat(1); }),
         "broken speeds"},
        {"jump speed not a number", build([nan](auto& s) { s.WriteInt(2), s.WriteFloat32(nan); }),
         "broken jump event"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The AI rows carry the seed 5 ahead of their broken part. Comparing with the old seed
        // shows that the event is read and checked in full before any of it is stored.
        const uint64_t seed = soldier->seed2;
        const Vector velocity = soldier->smoothedVelocity;
        testsupport::TraceCapture trace;
        tpk::SerialStream stream(c.bytes.data(), c.bytes.size());
        soldier->ReceiveEvent(stream);
        // The trace text proves that the intended check dropped the event; unchanged values alone
        // could also mean that it was never looked at.
        EXPECT_TRUE(trace.Contains(c.trace)) << Joined(trace);
        EXPECT_EQ(soldier->seed2, seed);
        EXPECT_FALSE(soldier->syncControl.snapPending);
        EXPECT_FALSE(soldier->jumpRequested);
        EXPECT_EQ(soldier->smoothedVelocity.x, velocity.x);
        // Even a cut event must not move the reader past the end of its bytes.
        EXPECT_LE(stream.Cursor(), stream.Size());
    }
}

TEST_F(SoldierNetworkTest, TheAiEventCarriesTheSeedAndTheDrawnValues) {
    TestSoldier* source = MakeArmed();
    TestSoldier* copy = MakeArmed();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(copy, nullptr);
    m_link.Pair(source, copy, 5);
    // Uses the topmost of the 64 bits, so the seed has to survive even where it would be negative
    // as a signed number.
    source->seed2 = 0xFEDCBA9876543210ull;
    source->ai.burstLength = 33;
    source->ai.burstPause = 71;
    source->SendAiEvent(SoldierBase::kAiBurst);
    source->ai.wanderTimer = 400;
    source->ai.wanderVector = {2.0f, 0.0f, -1.0f, 1.0f};
    source->ai.wanderActive = false;
    source->SendAiEvent(SoldierBase::kAiWander);
    // Both events are still queued, one from each SendAiEvent. Delivering them also empties the
    // queue, which the last check of this test relies on.
    ASSERT_EQ(m_link.Deliver(), 2u);
    EXPECT_EQ(copy->seed2, 0xFEDCBA9876543210ull);
    EXPECT_EQ(copy->ai.burstLength, 33);
    EXPECT_EQ(copy->ai.burstPause, 71);
    EXPECT_EQ(copy->ai.wanderTimer, 400);
    EXPECT_EQ(copy->ai.wanderVector.x, 2.0f);
    EXPECT_FALSE(copy->ai.wanderActive);
    // A player's soldier and a remote copy send no AI event.
    Bind(source);
    // The source is a player's soldier since Bind, so the call that queued an event above must now
    // queue nothing.
    source->SendAiEvent(SoldierBase::kAiBurst);
    copy->SendAiEvent(SoldierBase::kAiBurst);
    EXPECT_TRUE(m_link.sent.empty());
}

// ---- The human's events ----

TEST_F(SoldierNetworkTest, TwoHitsInConsecutiveStepsMakeOneHitEffectTwentyStepsAfterTheFirst) {
    TestSoldier* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    Steps(2);
    DamageInfo damage;
    damage.kind = 2;
    damage.amount = 5.0f;
    damage.position = soldier->GetPosition();
    damage.direction = {0.0f, 0.0f, 40.0f, 0.0f};
    soldier->RecordHitEffect(damage, -1);
    soldier->NetworkUpdate();
    // Half a unit away and of the same kind, the second hit counts as the same one and takes over
    // the entry, so the count stays at 1.
    damage.position.x += 0.5f;
    soldier->RecordHitEffect(damage, -1);
    EXPECT_EQ(soldier->net.hits.Count(), 1) << "a hit of the same kind nearby replaces the entry";
    int sentAt = -1;
    // The update between the two hits is not part of this count. The loop runs on to 30 after the
    // send at 20 to show that no second effect follows.
    for (int step = 1; step <= 30; ++step) {
        soldier->NetworkUpdate();
        if (!m_link.sent.empty() && sentAt < 0) sentAt = step;
    }
    EXPECT_EQ(sentAt, 20);
    ASSERT_EQ(m_link.sent.size(), 1u);
    EXPECT_EQ(Codes(m_link.sent)[0], HumanBase::kHitEffectEventCode);
    EXPECT_EQ(soldier->net.hits.Count(), 0);
}

TEST_F(SoldierNetworkTest, AReactionGoesOutOnlyWithAPayloadWorthSending) {
    TestSoldier* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    Steps(2);
    struct Case {
        const char* name;
        uint32_t a, b;
        bool sent;
    };
    // The two flag words decide together. A flinch alone and a blow that throws no ragdoll give
    // the other peer nothing to show, so they are dropped.
    const Case kCases[] = {
        {"a flinch alone", 0, 1, false},
        {"an ordinary hit", 1, 1, true},
        {"a blow without a thrown ragdoll", 2, 2, false},
        {"a guarded push", 8, 8, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_link.sent.clear();
        // With the countdown at 0 the next update tries at once instead of waiting out the delay
        // left by the row before.
        soldier->net.reactionCountdown = 0;
        soldier->net.reactionA = c.a;
        soldier->net.reactionB = c.b;
        soldier->NetworkUpdate();
        EXPECT_EQ(m_link.sent.size(), c.sent ? 1u : 0u);
        // Emptied whether or not anything was sent, so flags that were dropped cannot join a later
        // reaction. The countdown starts again in both cases too.
        EXPECT_EQ(soldier->net.reactionA, 0u) << "the flags are emptied by the try";
        EXPECT_EQ(soldier->net.reactionCountdown, HumanNetState::kReactionDelay);
    }
    // Reactions go out at most every 6 steps.
    m_link.sent.clear();
    // The countdown restarted by the last row is still running: five updates stay silent and the
    // sixth sends the flag set here.
    soldier->net.reactionA = 1;
    for (int i = 0; i < 5; ++i) soldier->NetworkUpdate();
    EXPECT_TRUE(m_link.sent.empty());
    soldier->NetworkUpdate();
    EXPECT_EQ(m_link.sent.size(), 1u);
}

TEST_F(SoldierNetworkTest, AReceivedBlowLeavesACopyHeldInAWebAlone) {
    TestSoldier* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    Steps(2);
    struct Case {
        const char* name;
        bool webbed;
        bool ragdoll;
    };
    // The same blow, flag 2 in both words, is given to both states. It throws the standing soldier
    // into the ragdoll but must not tear the webbed one out of its web.
    const Case kCases[] = {{"in a web", true, false}, {"standing", false, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        soldier->ChangeAction(c.webbed ? &HumanBase::Webbed : &HumanBase::Stand);
        tpk::SerialStream stream;
        stream.WriteInt(HumanBase::kReactionEventCode);
        stream.WriteInt8(2);
        stream.WriteInt8(2);
        stream.WriteVector3Half({0.0f, 5.0f, 3.0f, 1.0f});
        stream.WriteVector3Half({0.0f, 0.0f, 0.0f, 1.0f});
        tpk::SerialStream read(stream);
        soldier->ReceiveEvent(read);
        EXPECT_EQ(soldier->IsInState(&HumanBase::Ragdoll), c.ragdoll);
        EXPECT_EQ(soldier->IsInState(&HumanBase::Webbed), c.webbed);
    }
}

TEST_F(SoldierNetworkTest, ACopyAnimatesAtMostAtItsWalkSpeedAndStandsBelowTheThreshold) {
    TestSoldier* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    Steps(2);
    soldier->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    soldier->moveSpeedFactor = 0.1f;  // walk speed 6
    soldier->speedMultiplier = 1.0f;
    struct Case {
        const char* name;
        float speed;
        float animated;
    };
    // The animated speed is the received one, capped at the walk speed: 10 becomes 6 and 4 stays
    // 4. The crawl of 0.1 is under the threshold and becomes 0, so the copy stands instead of
    // creeping.
    const Case kCases[] = {{"faster than a walk", 10.0f, 6.0f}, {"a crawl", 0.1f, 0.0f}, {"a walk", 4.0f, 4.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        soldier->ChangeAction(&HumanBase::Stand);
        // Clears the velocities left by the row before; the target checked below must come from
        // the received speed alone.
        soldier->smoothedVelocity = soldier->worldTargetVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
        soldier->net.remoteMotion = true;
        soldier->net.syncedVelocity = {c.speed, 0.0f, 0.0f, 1.0f};
        soldier->BeginRemoteMotion();
        EXPECT_NEAR(tpk::mt::Vec3Length(soldier->worldTargetVelocity), c.animated, 1e-4f);
        // The local velocity is the world one seen from the soldier; turning it changes its
        // direction but not its length, so both give the same number.
        EXPECT_NEAR(tpk::mt::Vec3Length(soldier->localTargetVelocity), c.animated, 1e-4f);
        // Begin and End form a pair: the received velocity is lent to the animation between them,
        // and afterwards the body's own velocity, 0 here, is back.
        soldier->EndRemoteMotion();
        EXPECT_EQ(soldier->smoothedVelocity.x, 0.0f) << "the walking body keeps its own velocity";
    }
}

TEST_F(SoldierNetworkTest, AnAiHumanObeysThePeerOfTheLeaderItFollows) {
    TestSoldier* soldier = MakeArmed();
    TestSoldier* leader = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(leader, nullptr);
    soldier->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    // The update flag is only asked for above and takes effect in a step, which the next assertion
    // confirms.
    Steps(1);
    ASSERT_TRUE(soldier->GetAppliedFlags() & xgs::game::SceneObject::UpdateFlags::AiUpdate);
    soldier->JoinFormation(leader, false);
    // 2 means that this peer decides for the soldier, 1 that another one does.
    EXPECT_EQ(soldier->Authority(), 2) << "a local leader";
    leader->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    EXPECT_EQ(soldier->Authority(), 1) << "a remote player's soldier";
    soldier->LeaveFormation();
    m_link.host = false;
    // Without a leader the host decides. Once this peer is no longer the host its answer drops to
    // 1, and it returns to 2 with the role.
    EXPECT_EQ(soldier->Authority(), 1);
    m_link.host = true;
    EXPECT_EQ(soldier->Authority(), 2);
}

TEST_F(SoldierNetworkTest, RideEventsBelowTheLastSequenceAreIgnored) {
    TestSoldier* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    soldier->net.rideSequence = 5;
    struct Case {
        const char* name;
        int32_t sequence;
        bool applied;
    };
    // The rows have to stay in rising order, because an applied event stores its sequence: 4 is
    // refused against 5, 5 is taken as equal, and 6 then replaces it.
    const Case kCases[] = {{"below", 4, false}, {"equal", 5, true}, {"above", 6, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_link.sent.clear();
        tpk::SerialStream stream;
        stream.WriteInt(HumanBase::kRideEventCode);
        stream.WriteInt(1);
        stream.WriteInt(44);
        stream.WriteInt8(0);
        stream.WriteInt(c.sequence);
        tpk::SerialStream read(stream);
        soldier->ReceiveEvent(read);
        // Key 44 names no vehicle: an applied ride is undone by the host.
        EXPECT_EQ(m_link.sent.size(), c.applied ? 1u : 0u);
        EXPECT_EQ(soldier->net.rideSequence, c.applied ? c.sequence : 5);
        if (c.applied) {
            // An applied ride also resets the sequence of the last leave.
            EXPECT_EQ(soldier->net.leaveSequence, -1);
        }
    }
}

TEST_F(SoldierNetworkTest, ARescueKeyThatNamesNoHumanRescuesNobody) {
    TestSoldier* rescuer = MakeArmed();
    ASSERT_NE(rescuer, nullptr);
    auto* other = MakeVehicle();
    ASSERT_NE(other, nullptr);
    m_link.Pair(other, nullptr, 12);
    // The key names a real object whose durability is 0, so only the check for a human keeps the
    // rescue from reviving it.
    other->durability = 0.0f;
    tpk::SerialStream stream;
    stream.WriteInt(HumanBase::kRescueEventCode);
    stream.WriteInt(12);
    stream.WriteInt(3);
    stream.WriteFloat(80.0f);
    tpk::SerialStream read(stream);
    testsupport::TraceCapture trace;
    rescuer->ReceiveEvent(read);
    EXPECT_TRUE(trace.Contains("names no human")) << Joined(trace);
    EXPECT_EQ(other->durability, 0.0f);
    // The part of the event that concerns the rescuer is still taken over: sequence 3 and
    // durability 80.
    EXPECT_EQ(rescuer->rescueSequence, 3);
    EXPECT_EQ(rescuer->durability, 80.0f);
}

}  // namespace soldier_network_test
