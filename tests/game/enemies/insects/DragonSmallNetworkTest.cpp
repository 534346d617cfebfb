// The sample small dragon and its remote copy on the loopback link: which
// parts the periodic record carries on which call (flight every 40th, with a
// route every 20th with the route state, the AI timings), the route state
// moving the copy's explorer, the ragdoll
// centre's back-off and its restart by a jolt, one hit note for hits close
// together, the attack note's counter, the notes a dead copy or a copy with
// a soldier in its jaws still takes or refuses, take-off and landing by the
// owner's record, a tumble replayed, broken records and events, and a copy
// that follows its owner's flight.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "tests/support/TestSupport.h"
#include "game/objects/AiRouteExplorer.h"
#include "script/mission/MissionMgr.h"
#include "tests/game/objects/RouteData.h"
#include "tests/game/enemies/insects/DragonFixture.h"
#include "tests/game/enemies/insects/InsectNetFixture.h"

namespace dragon_small_network_test {

using tpk::mt::Vector;

class DragonSmallNetworkTest : public insectnettest::OnlineTest<dragontest::DragonSmallTest> {
protected:
    // The dragons are created first and paired under key 7 afterwards. A failed ASSERT here leaves
    // this helper only, not the calling test, so each caller checks HasFatalFailure before it
    // touches the two pointers.
    void MakePair(DragonSmall** owner, DragonSmall** copy, float apart = 10.0f) {
        *owner = SampleDragon(0.0f, 6.0f, 0.0f);
        *copy = SampleDragon(apart, 6.0f, 0.0f);
        ASSERT_NE(*owner, nullptr);
        ASSERT_NE(*copy, nullptr);
        EXPECT_TRUE(m_link.sent.empty()) << "made hovering, they tell nobody of a take-off";
        m_link.Pair(*owner, *copy, 7);
        m_link.sent.clear();
    }
    // A soldier stand-in and its copy under one key, the copy in `dragon`'s jaws.
    anttest::AntDummy* HeldBy(DragonSmall* dragon) {
        // The soldier and its copy share key 9, so a note from one side can name the counterpart
        // on the other. The dragon must take the one from its own side: an owner gets the soldier,
        // a remote copy gets the soldier's copy. The returned dummy is the one requested for
        // capture, or null if either could not be made.
        anttest::AntDummy* soldier = MakeDummy(0.0f, 0.5f, 30.0f, 0.3f);
        anttest::AntDummy* soldierCopy = MakeDummy(4.0f, 0.5f, 30.0f, 0.3f);
        if (!soldier || !soldierCopy) return nullptr;
        m_link.Pair(soldier, soldierCopy, 9);
        dragon->capture.RequestCapture(dragon->IsRemoteCopy() ? soldierCopy : soldier, nullptr, 1);
        return dragon->IsRemoteCopy() ? soldierCopy : soldier;
    }
    std::vector<int64_t> Kinds() const { return SentKinds(); }
};

TEST_F(DragonSmallNetworkTest, FlightGoesOutEvery40thCallWithARouteEvery20thAndTheAiTimingsEvery30thAnd60th) {
    DragonSmall *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    // The flight parts depend on sync.flightActive, which the owner's own stepping sets, so the
    // frames must run before a record is asked for. The inactive walker makes sure that flight,
    // not walking, is what the records describe.
    Frames(2);
    ASSERT_TRUE(owner->IsFlying());
    ASSERT_EQ(owner->sync.flightActive, 1) << "the owner's post step";
    ASSERT_EQ(owner->sync.walker.active, 0);
    const int64_t flight = DragonSmall::kSyncAttitude | DragonSmall::kSyncPosition;
    struct Case {
        const char* name;
        int32_t call;
        bool route;
        int64_t flags;
    };
    // The flags are those of the record written on that call, and -1 stands for a call that writes
    // none. A route halves the flight interval: 20 is no multiple of 40, so without a route it
    // stays silent, while with one it carries attitude, position and route state together. Call 30
    // stays silent even with a route because the AI is not running yet.
    const Case kCases[] = {
        {"call 40 without a route: attitude and position", 40, false, flight},
        {"call 20 without a route: nothing", 20, false, -1},
        {"call 20 with a route: and the route state", 20, true, flight | DragonSmall::kSyncRoute},
        {"call 40 with a route: the same", 40, true, flight | DragonSmall::kSyncRoute},
        {"call 30 with a route: nothing", 30, true, -1},
        {"call 41: nothing", 41, false, -1},
    };
    // Every case sets or releases the explorer itself, so the route of one case cannot leak into
    // the next.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.route)
            owner->SetRouteExplorer(
                GameObjectBase::RouteExplorerHandle(new GameObject_SimpleRouteExplorer(owner, rmpa::Route{}, 0)));
        else
            owner->ReleaseRouteExplorer();
        EXPECT_EQ(FlagsOnCall(*owner, c.call), c.flags);
    }
    owner->ReleaseRouteExplorer();
    // Under the AI its timings too: every 30th and every 60th call.
    UnderAi(owner);
    const int64_t ai = DragonSmall::kSyncAiTiming, attack = DragonSmall::kSyncAttackTiming;
    // The intervals add up in one record. Call 60 is a multiple of 30 and 60 but not of 40, so it
    // has both timings and no flight parts; 120 is a multiple of 30, 40 and 60 and carries all
    // three; 45 fits none of them.
    const std::pair<int32_t, int64_t> kAiCalls[] = {{30, ai}, {60, ai | attack}, {90, ai}, {120, flight | ai | attack},
                                                     {45, -1}};
    for (const auto& [call, flags] : kAiCalls) EXPECT_EQ(FlagsOnCall(*owner, call), flags) << "call " << call;
    owner->ReleaseRouteExplorer();

    // The copy takes them: the flight sync's point and attitude, the timings,
    // the attack cooldown only of its own attack counter.
    owner->seed2 = 0x1234567;
    owner->retargetTimer = 777;
    owner->attackCooldown = 55;
    owner->fireDistance = 66.0f;
    // The counter advances before the parts are chosen, so 119 makes the next record call 120, the
    // one from the table above that carries flight, AI and attack timings at once.
    owner->serializeCounter = 119;
    ASSERT_TRUE(m_link.SyncAs<DragonSmall>(*owner));
    EXPECT_EQ(copy->seed2, 0x1234567u);
    EXPECT_EQ(copy->retargetTimer, 777);
    EXPECT_EQ(copy->attackCooldown, 55);
    EXPECT_FLOAT_EQ(copy->fireDistance, 66.0f);
    // The copy was placed 10 units away along x, so a steering target near the owner's x can only
    // have come from the record, not from the copy's own position.
    EXPECT_NEAR(copy->sync.steering.target.x, owner->GetPosition().x, 0.05f);
    EXPECT_EQ(copy->sync.steering.arrived, 0);
    EXPECT_EQ(copy->sync.attitudeStale, 0);
    // The copy now counts a different attack than the owner. The next record is call 60 and does
    // carry the cooldown of 11, but a cooldown belonging to another attack must not overwrite the
    // copy's 55.
    copy->online.attackCounter = 3;
    owner->attackCooldown = 11;
    owner->serializeCounter = 59;
    ASSERT_TRUE(m_link.SyncAs<DragonSmall>(*owner));
    EXPECT_EQ(copy->attackCooldown, 55) << "another attack counter";
}

TEST_F(DragonSmallNetworkTest, TheRouteStateMovesTheCopysExplorerAndNeverGivesItOneItDidNotHave) {
    // The route data below is built on the mission manager's maps, so the manager has to exist
    // first. The inner block ends the life of the route data before DestroyInstance takes the
    // manager away.
    ASSERT_NE(MissionMgr::CreateInstance(), nullptr);
    {
        // Three points at z 0, 20 and 40, linked as a chain 0 - 1 - 2 through their neighbour
        // lists.
        routedata::RouteData data({{0, 6, 0, {1}}, {0, 6, 20, {0, 2}}, {0, 6, 40, {1}}},
                                  &MissionMgr::GetInstance()->GetMaps());
        DragonSmall *owner, *copy;
        MakePair(&owner, &copy);
        ASSERT_FALSE(HasFatalFailure());
        Frames(2);
        ASSERT_EQ(owner->sync.flightActive, 1);
        // The owner stands at point 2 with 1 as its second point, and the end flag is set by hand.
        // None of these match a fresh simple explorer at point 0, so each value found on the copy
        // later must have travelled in the record.
        CreateRoughRouteExplorer(owner, data.Route(), 2, 1);
        owner->GetRouteExplorer()->endReached = true;
        // The copy on the route elsewhere: its explorer is rebuilt at the owner's points.
        CreateSimpleRouteExplorer(copy, data.Route(), 0);
        // 19 makes the next record call 20, which has the route state because the owner has a
        // route.
        owner->serializeCounter = 19;
        ASSERT_TRUE(m_link.SyncAs<DragonSmall>(*owner));
        ASSERT_TRUE(copy->GetRouteExplorer());
        // The kind goes from 0 to 2, so the copy's explorer was replaced by one of the owner's
        // kind and not just moved to other points.
        EXPECT_EQ(copy->GetRouteExplorer()->GetKind(), 2);
        EXPECT_EQ(copy->GetRouteExplorer()->current, 2);
        EXPECT_EQ(copy->GetRouteExplorer()->second, 1);
        EXPECT_TRUE(copy->GetRouteExplorer()->endReached);
        // A copy without a route stays without one.
        copy->ReleaseRouteExplorer();
        owner->serializeCounter = 19;
        ASSERT_TRUE(m_link.SyncAs<DragonSmall>(*owner));
        EXPECT_FALSE(copy->GetRouteExplorer());
        // A record whose route state is cut short changes nothing, not even the route.
        CreateSimpleRouteExplorer(copy, data.Route(), 0);
        owner->serializeCounter = 19;
        // The record is written by hand here, so that its last byte can be left off before the
        // copy reads it. Reading must therefore finish and be found whole before anything is
        // applied; otherwise the copy would already have changed when the end is missed.
        tpk::SerialStream record;
        ASSERT_TRUE(owner->Serialize(record));
        testsupport::TraceCapture trace;
        tpk::SerialStream cut(record.Data(), static_cast<size_t>(record.Size() - 1));
        EXPECT_FALSE(copy->Deserialize(cut));
        ASSERT_TRUE(copy->GetRouteExplorer());
        EXPECT_EQ(copy->GetRouteExplorer()->GetKind(), 0);
        EXPECT_EQ(copy->GetRouteExplorer()->current, 0);
        EXPECT_TRUE(trace.Contains("DragonSmall::ReadSyncRecord( broken record )"));
        // Both explorers are released while the route data still exists, since it goes at the end
        // of this block.
        owner->ReleaseRouteExplorer();
        copy->ReleaseRouteExplorer();
    }
    MissionMgr::DestroyInstance();
}

TEST_F(DragonSmallNetworkTest, OnlyTheOwnersRouteEndReachesThePeersAndEndsTheCopysRoute) {
    DragonSmall *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    // Both sides get an explorer over an empty route, which is enough here: the test only asks
    // whether an explorer is still present, never where it leads.
    for (DragonSmall* dragon : {owner, copy})
        dragon->SetRouteExplorer(
            GameObjectBase::RouteExplorerHandle(new GameObject_SimpleRouteExplorer(dragon, rmpa::Route{}, 0)));
    // A copy's route ending is no news: it would end the owner's route.
    copy->SendRouteEndNote();
    EXPECT_TRUE(m_link.sent.empty());
    owner->SendRouteEndNote();
    ASSERT_EQ(Kinds(), std::vector<int64_t>{DragonSmall::kRouteEndNote});
    // The mark is set by hand, so finding 0 after delivery shows that the note cleared it. The
    // owner's explorer is still there at the end: sending the note does not release it.
    copy->online.routeNote = 1;
    m_link.Deliver();
    EXPECT_EQ(copy->GetRouteExplorer().Get(), nullptr);
    EXPECT_EQ(copy->online.routeNote, 0);
    EXPECT_NE(owner->GetRouteExplorer().Get(), nullptr);
}

TEST_F(DragonSmallNetworkTest, AMovingRagdollSendsItsCentreAfter1_4_16_64_64CallsAndAJoltStartsTheSeriesAgain) {
    DragonSmall *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    // The flag alone makes the dragon count as limp. No ragdoll is simulated; the states below are
    // fed in by hand, which keeps the call numbers exact.
    owner->ragdollStarted = 1;
    // The ragdoll drifts at a steady speed, one step (and one call) at a time.
    Vector v{4.0f, 0.0f, 0.0f, 0.0f};
    std::vector<int> sends;
    auto Step = [&](int call) {
        net::MoveStateSync::State state;
        state.moving = 1;
        // The position advances by velocity / 60 for each call, 4/60 of a unit along x, so it
        // agrees with what a peer would predict from the velocity. Without a jolt nothing restarts
        // the back-off, and the plain series shows.
        state.position = {static_cast<float>(call) * 4.0f / 60.0f, 3.0f, 0.0f, 1.0f};
        state.velocity = v;
        // A true answer from TrackPosition restarts the back-off, which makes the centre due again
        // in the very record written below.
        if (owner->online.ragdoll.TrackPosition(state)) owner->online.backOff.Restart();
        // After the counter's advance this is 1008 + 60 * call, which leaves 8 when divided by 20
        // and 18 when divided by 30. It is thus never a multiple of 20, 30, 40 or 60, and a record
        // is written just when the ragdoll part is due.
        owner->serializeCounter = 1000 + call * 60 + 7;  // no other part is due
        tpk::SerialStream record;
        if (!owner->Serialize(record)) return;
        tpk::SerialStream read(record.Data(), record.Size());
        if (read.ReadInt() & DragonSmall::kSyncRagdoll) sends.push_back(call);
    };
    for (int call = 1; call <= 160; ++call) Step(call);
    // The gaps are 4, 16, 64 and 64, so the interval grows fourfold and then stays at 64: 1, 1 + 4
    // = 5, 5 + 16 = 21, 21 + 64 = 85, 85 + 64 = 149. The next would be 213, past the 160 calls
    // made here.
    EXPECT_EQ(sends, (std::vector<int>{1, 5, 21, 85, 149}));
    sends.clear();
    // A jolt over 1.0 off the predicted velocity: at once, then 4 and 16 calls later.
    v.y += 1.5f;
    for (int call = 161; call <= 190; ++call) Step(call);
    EXPECT_EQ(sends, (std::vector<int>{161, 165, 181}));

    // The copy with its own ragdoll limp takes the centre and steers its
    // bodies toward the owner's predicted path.
    copy->ragdollStarted = 1;
    net::MoveStateSync::State own;
    own.moving = 1;
    own.position = {9.0f, 3.0f, 0.0f, 1.0f};
    own.velocity = v;
    net::MoveStateSync::Output out;
    // The copy reports its own centre once before the owner's arrives and once after it. The
    // second call gets the same input, so the correction it asks for comes from the record
    // received in between.
    copy->online.ragdoll.TrackRelative(own, out);
    // The next record is call 1, on which no periodic part is due; the restarted back-off puts the
    // ragdoll centre into it.
    owner->serializeCounter = 0;
    owner->online.backOff.Restart();
    ASSERT_TRUE(m_link.SyncAs<DragonSmall>(*owner));
    EXPECT_EQ(copy->online.ragdoll.waiting, 0);
    EXPECT_NEAR(copy->online.ragdoll.velocity.y, v.y, 0.01f);
    copy->online.ragdoll.TrackRelative(own, out);
    EXPECT_EQ(out.apply, 1);
}

TEST_F(DragonSmallNetworkTest, ThreeHitsWithinTenStepsGoOutAsOneHitNote15StepsAfterTheFirst) {
    DragonSmall *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    // The hits are collected in sync.hits and sent together; the list is empty again once the note
    // has gone, so no hit is sent twice.
    EXPECT_EQ(HitsAndFirstSend(*owner, 6.5f), 15);
    ASSERT_EQ(Kinds(), std::vector<int64_t>{DragonSmall::kHitNote});
    EXPECT_TRUE(m_link.sent[0].queued);
    EXPECT_EQ(owner->sync.hits.Count(), 0);
    // The note starts with its kind, which is skipped here, followed by the number of hits.
    tpk::SerialStream read(m_link.sent[0].bytes.data(), m_link.sent[0].bytes.size());
    read.ReadInt();
    EXPECT_EQ(read.ReadInt(), 3) << "three hits apart beyond the merge radius";
    EXPECT_EQ(m_link.Deliver(), 1u);
}

TEST_F(DragonSmallNetworkTest, AnAttackNoteOfTheExpectedCounterSetsTheCooldownAtOnceOneTwoAheadLeavesItPending) {
    DragonSmall *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    UnderAi(owner);
    UnderAi(copy);
    // Both dragons aim at the same prey, so owner and copy decide on an attack from matching
    // circumstances. The notes raised while setting this up are dropped.
    anttest::AntDummy* prey = MakeDummy(0.0f, 6.0f, 60.0f);
    ASSERT_NE(prey, nullptr);
    prey->SetTeam(0, true);
    owner->SetTarget(prey);
    copy->SetTarget(prey);
    m_link.sent.clear();

    // The owner decides: its note carries the counter and its generator state.
    owner->attackCooldown = 0;
    // The generator state is read before IsReadyToAttack, because the decision draws from it. The
    // note carries this earlier state: a peer that starts from it repeats the same draw and ends
    // with the same cooldown and the same state as the owner.
    const uint64_t stateSent = owner->seed2;
    ASSERT_TRUE(owner->IsReadyToAttack());
    EXPECT_EQ(owner->online.attackCounter, 1);
    ASSERT_EQ(Kinds(), std::vector<int64_t>{DragonSmall::kAttackNote});
    EXPECT_TRUE(m_link.sent[0].queued);
    const auto note = m_link.sent[0].bytes;

    struct Case {
        const char* name;
        uint8_t copyCounter;
        bool pending;
    };
    // The owner's counter is 1. A copy already at 1 can take the cooldown directly. The counter is
    // a byte and wraps, so from 255 the owner's 1 is two steps ahead (255, 0, 1): the copy moves
    // to 0 and leaves the last step to its own decision.
    const Case kCases[] = {{"the expected counter", 1, false}, {"two ahead", 255, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        copy->online.attackCounter = c.copyCounter;
        copy->online.pendingAttack = 0;
        // 999 is neither the owner's cooldown nor 0, so both outcomes below are visible as a
        // change.
        copy->attackCooldown = 999;
        const uint64_t own = copy->seed2;
        tpk::SerialStream read(note.data(), note.size());
        copy->ReceiveEvent(read);
        EXPECT_EQ(copy->seed2, own) << "its own generator untouched";
        EXPECT_EQ(copy->online.pendingAttack, c.pending ? 1 : 0);
        if (!c.pending) {
            EXPECT_EQ(copy->attackCooldown, owner->attackCooldown);
            continue;
        }
        // A cooldown of 0 lets the copy's own decision come at its next chance. That decision then
        // consumes the pending state instead of drawing from the copy's generator.
        EXPECT_EQ(copy->attackCooldown, 0);
        EXPECT_EQ(copy->online.attackCounter, 0);
        EXPECT_EQ(copy->online.pendingAiState, stateSent);
        // Its own decision catches up: the owner's counter, state and cooldown.
        ASSERT_TRUE(copy->IsReadyToAttack());
        EXPECT_EQ(copy->online.attackCounter, 1);
        EXPECT_EQ(copy->attackCooldown, owner->attackCooldown);
        EXPECT_EQ(copy->seed2, owner->seed2);
        EXPECT_EQ(copy->online.pendingAttack, 0);
    }
    // The owner refuses the AI's notes, rewinding the stream.
    tpk::SerialStream read(note.data(), note.size());
    const int32_t cooldown = owner->attackCooldown;
    owner->ReceiveEvent(read);
    EXPECT_EQ(owner->attackCooldown, cooldown);
    EXPECT_EQ(read.Cursor(), 0u);
}

TEST_F(DragonSmallNetworkTest, ADeadCopyStillLetsGoAndACopyWithASoldierInItsJawsIgnoresAWanderAction) {
    DragonSmall *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    UnderAi(copy);
    // Carrying is the AI action that fits a full mouth. The first case must leave it alone and the
    // second must replace it, so the order of the cases matters.
    copy->aiAgent.ChangeAction(&DragonSmall::AiCarry);
    anttest::AntDummy* held = HeldBy(copy);
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(copy->IsHolding());
    EXPECT_EQ(copy->Authority(), 1) << "its soldier is a copy";

    struct Case {
        const char* name;
        int32_t index;
        DragonSmall::DragonAction after;
    };
    const Case kCases[] = {{"AiWander: ignored", 0, &DragonSmall::AiCarry},
                           {"AiHunt: taken", 1, &DragonSmall::AiHunt}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tpk::SerialStream note;
        note.WriteInt(DragonSmall::kAiActionNote);
        note.WriteInt8(static_cast<int8_t>(c.index));
        // The hunt's note has values after the action index, while the wander's ends with it. Of
        // these, 120 becomes the attack cooldown and 300 the retarget timer, checked after the
        // loop.
        if (c.index == 1) {
            note.WriteInt8(0);
            note.WriteInt(120);
            note.WriteInt(5);
            note.WriteInt8(1);
            note.WriteInt(300);
        }
        Receive(*copy, note);
        EXPECT_TRUE(copy->IsRunningAi(c.after));
    }
    EXPECT_EQ(copy->attackCooldown, 120);
    EXPECT_EQ(copy->retargetTimer, 300);

    // Dead, it takes no other note but still lets go.
    copy->durability = 0.0f;
    tpk::SerialStream flinch, release;
    flinch.WriteInt(DragonSmall::kFlinchNote);
    release.WriteInt(DragonSmall::kReleaseNote);
    Receive(*copy, flinch);
    EXPECT_FALSE(copy->IsRunningDragon(&DragonSmall::ActionFlinch));
    Receive(*copy, release);
    EXPECT_FALSE(copy->IsHolding());
    EXPECT_EQ(held->releases, 1);
}

TEST_F(DragonSmallNetworkTest, TheCaptureGoesToTheCopyWithTheSoldiersKeyAndItsPeerDecidesForTheDragon) {
    DragonSmall *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    anttest::AntDummy* soldier = HeldBy(owner);
    ASSERT_NE(soldier, nullptr);
    m_link.sent.clear();
    // The captured event is raised straight through the capture's callback, the way by which the
    // dragon learns of a catch and tells its peers.
    owner->capture.onEvent(&owner->capture, PhantomProbe::kEventCaptured, 0, owner->capture.userData);
    ASSERT_EQ(Kinds(), std::vector<int64_t>{DragonSmall::kCaptureNote});
    EXPECT_EQ(m_link.Deliver(), 1u);
    ASSERT_TRUE(copy->IsHolding());
    // The note also brings the generator state and the capture count into line, so both sides go
    // on from the same numbers.
    EXPECT_EQ(copy->seed1, owner->seed1);
    // Each side judges by the soldier in its own jaws. The owner holds the real one and answers 2,
    // the copy holds a soldier's copy and answers 1.
    EXPECT_EQ(owner->Authority(), 2) << "its soldier is its own peer's";
    EXPECT_EQ(copy->Authority(), 1);
    EXPECT_EQ(copy->captures, owner->captures);
    owner->capture.Release(0);
    ASSERT_EQ(Kinds(), std::vector<int64_t>{DragonSmall::kReleaseNote});
    m_link.Deliver();
    EXPECT_FALSE(copy->IsHolding());
    EXPECT_TRUE(m_link.sent.empty()) << "the copy's release goes nowhere";

    // A capture note naming a soldier the copy cannot find: ignored, and the
    // owner is not told to let go of him.
    ASSERT_TRUE(owner->capture.RequestCapture(soldier, nullptr, 1));
    // None of the numbers in this note is 7 or 9, the two keys paired in this test, so looking the
    // soldier up cannot succeed.
    tpk::SerialStream unknown;
    unknown.WriteInt(DragonSmall::kCaptureNote);
    unknown.WriteInt(5);
    unknown.WriteInt(4321);
    unknown.WriteInt(-1);
    unknown.WriteInt(99);
    unknown.WriteInt8(0);
    m_link.sent.clear();
    Receive(*copy, unknown);
    EXPECT_FALSE(copy->IsHolding());
    EXPECT_TRUE(m_link.sent.empty()) << "no release note";
    EXPECT_TRUE(owner->IsHolding());
}

TEST_F(DragonSmallNetworkTest, TheOwnersStateNoteTakesTheCopyOffAndItsWalkerRecordLandsIt) {
    DragonSmall *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    // Both on the floor.
    for (DragonSmall* dragon : {owner, copy}) dragon->motion.ChangeAction(&DragonSmall::ActionLanding);
    // Both start at height 6 and need some frames to come down. The loop stops after 120 steps, so
    // a dragon that never lands fails the checks below instead of hanging the test.
    for (int i = 0; i < 120 && (owner->IsFlying() || copy->IsFlying() || !owner->IsOnGround()); ++i) Frames(1);
    ASSERT_FALSE(owner->IsFlying());
    ASSERT_FALSE(copy->IsFlying());
    m_link.sent.clear();
    owner->StartFlying();
    ASSERT_EQ(Kinds(), std::vector<int64_t>{DragonSmall::kStateNote});
    EXPECT_TRUE(m_link.sent[0].queued);
    m_link.Deliver();
    EXPECT_TRUE(copy->IsRunningDragon(&DragonSmall::ActionTakeOff));
    EXPECT_EQ(copy->sync.flightActive, 1);
    EXPECT_EQ(copy->sync.steering.arrived, 0);
    // Flying, a walker record brings it down.
    copy->StartFlying();
    copy->motion.ChangeAction(&DragonSmall::ActionHover);
    owner->motion.ChangeAction(&DragonSmall::ActionLanding);
    for (int i = 0; i < 60 && !owner->sync.walker.active; ++i) Frames(1);
    ASSERT_EQ(owner->sync.walker.active, 1) << "the owner walks again";
    // The next record is call 20. In flight without a route that call would be silent, but with
    // the walker active it does carry a record.
    owner->serializeCounter = 19;
    ASSERT_TRUE(m_link.SyncAs<DragonSmall>(*owner));
    EXPECT_TRUE(copy->IsRunningDragon(&DragonSmall::ActionLanding));
    EXPECT_FALSE(copy->IsFlying());
    EXPECT_EQ(copy->sync.flightActive, 0);
}

TEST_F(DragonSmallNetworkTest, ABlastPutsTheOwnerDownAndTheCopyTumblesWithTheSamePushes) {
    DragonSmall *owner, *copy;
    MakePair(&owner, &copy, 12.0f);
    ASSERT_FALSE(HasFatalFailure());
    Frames(1);
    DamageInfo blast;
    blast.amount = 1.0f;
    blast.radius = 5.0f;
    blast.position = tpk::mt::Vec3Add(owner->GetPosition(), {0.0f, -2.0f, 0.0f, 0.0f});
    // OnStagger puts the owner down at once but only stores the reaction, and OnDamageReaction
    // adds the blast to the outgoing pushes. OnlinePreStep later sends both as one down note and
    // empties them, so the next step does not repeat it.
    owner->OnStagger(blast);
    ASSERT_TRUE(owner->IsRunningDragon(&DragonSmall::ActionDown));
    EXPECT_EQ(owner->online.reaction, DragonSmall::kReactionDown);
    EXPECT_EQ(owner->online.reactionVelocitySet, 1);
    owner->OnDamageReaction(blast);
    EXPECT_EQ(owner->online.outgoing.Count(), 1) << "the blast for the peers' ragdolls";
    m_link.sent.clear();
    owner->OnlinePreStep();
    ASSERT_EQ(Kinds(), std::vector<int64_t>{DragonSmall::kDownNote});
    EXPECT_EQ(owner->online.reaction, DragonSmall::kReactionNone);
    EXPECT_EQ(owner->online.outgoing.Count(), 0);
    // Emptied by hand, so the full meter found after delivery shows that going down by a note
    // refills it.
    copy->staggerMeter = 0.0f;
    m_link.Deliver();
    EXPECT_TRUE(copy->IsRunningDragon(&DragonSmall::ActionDown));
    EXPECT_EQ(copy->ragdollStarted, 1);
    EXPECT_FLOAT_EQ(copy->staggerMeter, copy->staggerFull);
    // A flinch note while tumbling leaves the tumble.
    tpk::SerialStream flinch;
    flinch.WriteInt(DragonSmall::kFlinchNote);
    Receive(*copy, flinch);
    EXPECT_TRUE(copy->IsRunningDragon(&DragonSmall::ActionDown));
}

TEST_F(DragonSmallNetworkTest, BrokenRecordsAndEventsChangeNothing) {
    DragonSmall *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    UnderAi(copy);
    // Hunting is the state every case must leave untouched. One copy goes through all the cases,
    // so a case that changed it would show in the later ones too.
    copy->aiAgent.ChangeAction(&DragonSmall::AiHunt);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool record;
        const char* trace;
    };
    auto bytesOf = [](const tpk::SerialStream& s) { return std::vector<uint8_t>(s.Data(), s.Data() + s.Size()); };
    tpk::SerialStream tooMany, truncated, badLatch, pastActions, shortHunt, badState, badDown, badRing;
    // -1 sets every bit of the flags byte, including bits that stand for no part.
    tooMany.WriteInt8(-1);
    // The AI timings come first and look complete: an int, the latch byte and another int. The
    // record then ends one byte into the attack timings. The good first half must not be applied
    // either, or the generator state and the retarget timer would change.
    truncated.WriteInt8(DragonSmall::kSyncAiTiming | DragonSmall::kSyncAttackTiming);
    truncated.WriteInt(1);
    truncated.WriteInt8(0);
    truncated.WriteInt(500);
    truncated.WriteInt8(0);
    badLatch.WriteInt8(DragonSmall::kSyncAiTiming);
    badLatch.WriteInt(1);
    badLatch.WriteInt8(7);
    badLatch.WriteInt(500);
    // The actions are counted from 0, so the count itself, 11, is the first index out of range.
    pastActions.WriteInt(DragonSmall::kAiActionNote);
    pastActions.WriteInt8(DragonSmall::kAiActionCount);
    shortHunt.WriteInt(DragonSmall::kAiActionNote);
    shortHunt.WriteInt8(6);
    shortHunt.WriteInt(900);
    shortHunt.WriteInt8(0);
    badState.WriteInt(DragonSmall::kStateNote);
    badState.WriteInt8(-3);
    badDown.WriteInt(DragonSmall::kDownNote);
    badDown.WriteInt8(4);
    badRing.WriteInt(DragonSmall::kDownNote);
    badRing.WriteInt8(0);
    badRing.WriteInt8(9);
    const Case kCases[] = {
        {"flags past the parts", bytesOf(tooMany), true, "DragonSmall::Deserialize( broken flags )"},
        {"a record cut short", bytesOf(truncated), true, "DragonSmall::ReadSyncRecord( broken record )"},
        {"a latch of 7", bytesOf(badLatch), true, "DragonSmall::ReadSyncRecord( broken record )"},
        {"an AI action past the actions", bytesOf(pastActions), false, "AI action 11 outside the actions"},
        {"a ground hunt cut short", bytesOf(shortHunt), false, "DragonSmall::ReceiveEvent( broken AI action )"},
        {"a state note of negative parts", bytesOf(badState), false, "DragonSmall::ReceiveEvent( broken flags )"},
        {"a down note with velocity flag 4", bytesOf(badDown), false, "broken down note"},
        {"a down note with nine pushes", bytesOf(badRing), false, ""}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        // The values are taken anew for each case, just before its bytes are read.
        const int32_t cooldown = copy->attackCooldown, timer = copy->retargetTimer, ground = copy->groundTimer;
        const uint64_t state = copy->seed2;
        tpk::SerialStream read(c.bytes.data(), c.bytes.size());
        if (c.record)
            EXPECT_FALSE(copy->Deserialize(read));
        else
            copy->ReceiveEvent(read);
        EXPECT_EQ(copy->attackCooldown, cooldown);
        EXPECT_EQ(copy->retargetTimer, timer);
        EXPECT_EQ(copy->groundTimer, ground);
        EXPECT_EQ(copy->seed2, state);
        EXPECT_TRUE(copy->IsRunningAi(&DragonSmall::AiHunt));
        EXPECT_FALSE(copy->IsRunningDragon(&DragonSmall::ActionDown));
        EXPECT_TRUE(trace.Contains(c.trace)) << "traced: " << c.trace;
    }
}

TEST_F(DragonSmallNetworkTest, ACopyFollowsItsOwnersFlightAndLandsWithIt) {
    DragonSmall *owner, *copy;
    MakePair(&owner, &copy, 8.0f);
    ASSERT_FALSE(HasFatalFailure());
    UnderAi(owner);
    owner->input.move.z = 30.0f;
    float farthest = 0.0f;
    for (int i = 0; i < 240; ++i) {
        owner->input.move.z = 30.0f;
        Frames(1);
        // The result is not asserted because on many of these calls no part is due and there is no
        // record to pass on. Deliver runs as well, so that notes such as take-off and landing
        // reach the copy in the same step.
        m_link.SyncAs<DragonSmall>(*owner);
        m_link.Deliver();
        const float apart = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(owner->GetPosition(), copy->GetPosition()));
        // The first 121 steps are left out, giving the copy time to get moving and catch up; from
        // there on the widest gap counts.
        if (i > 120) farthest = std::max(farthest, apart);
    }
    EXPECT_GT(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(owner->GetPosition(), {0.0f, 6.0f, 0.0f, 1.0f})), 20.0f)
        << "the owner flew";
    EXPECT_LT(farthest, 8.0f) << "the copy kept with it";
    // With the extra input in `second` the owner comes down by itself, and the copy has only
    // records and notes to follow. At most 900 steps are allowed for both to land.
    for (int i = 0; i < 900 && (owner->IsFlying() || copy->IsFlying()); ++i) {
        owner->input.move.z = 30.0f;
        owner->input.second = {0.02f, 0.0f, 0.0f, 1.0f};
        Frames(1);
        m_link.SyncAs<DragonSmall>(*owner);
        m_link.Deliver();
    }
    EXPECT_FALSE(owner->IsFlying());
    EXPECT_FALSE(copy->IsFlying()) << "the copy came down with it";
    EXPECT_LT(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(owner->GetPosition(), copy->GetPosition())), 10.0f);
}

}  // namespace dragon_small_network_test
