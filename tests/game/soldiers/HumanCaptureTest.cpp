/*
 * Checks what happens to a human that is caught, pulled, released, knocked down or rescued, both
 * locally and through network events. Captures, pulls and releases arrive through OnMessage, while
 * rescues start from a button press and move durability from the rescuer to the fallen ally.
 * Network tests write or record a payload and feed it to a human that plays the other peer's copy.
 * Some effects show at once and others only after a step, so the places where Steps is called are
 * part of what is tested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "animation_physics/physics/GameObjectLink.h"
#include "animation_physics/physics/PhantomProbe.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/SerialStream.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectMessage.h"
#include "tests/game/soldiers/HumanRig.h"

namespace human_capture_test {

using namespace humanrig;

class HumanCaptureTest : public HumanScene {
protected:
    // A fallen player of team 0 (players stay in their team when dead).
    // Thrown down, or only killed where it stands (so that it stays at its distance).
    TestHuman* MakeFallen(const std::string& name, const Vector& at, bool thrown = true) {
        TestHuman* ally = MakeDoll(name, at, false);
        if (!ally) return nullptr;
        // A human with an input counts as a player, so this has to be set before the ally goes
        // down for it to keep its team. The separate pad keeps the rescuer's button press from
        // reaching the ally too.
        ally->playerInput = &m_otherPad;
        if (thrown) ally->ForceDown();
        else ally->Kill();
        return ally;
    }
    // The mode picks the kind of capture: in the tests below 1 leads to Eaten, 2 is the thread
    // that pulls, and 3 leads to Webbed. The result is whatever OnMessage answers.
    bool Capture(HumanBase* human, int32_t mode) {
        PhantomProbe::CaptureRequest request;
        request.mode = mode;
        return human->OnMessage(PhantomProbe::kMessageCapture, &request);
    }
    void PressRescue() {
        // The button is down for exactly one step and then cleared, so that later steps do not
        // count as further presses.
        m_pad.buttons[23].pressed = 1;
        Steps(1);
        m_pad.buttons[23].pressed = 0;
    }
    xgs::ControllerManager::PlayerInput m_otherPad;
};

TEST_F(HumanCaptureTest, EachHumanNumbersItsPartsFrom0SoACopyFindsThePartAnotherPeersCaptureNames) {
    TestHuman* first = MakeDoll("first.tpo", {0, 0, 0, 1}, false);
    TestHuman* second = MakeDoll("second.tpo", {5, 0, 0, 1}, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const size_t count = first->ragdoll.GetBodyCount();
    ASSERT_GT(count, 0u);
    ASSERT_EQ(second->ragdoll.GetBodyCount(), count);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const int32_t part = static_cast<int32_t>(i);
        // The second human's bodies carry the same numbers as the first's.
        EXPECT_EQ(second->ragdoll.GetBody(i).rigidBody->GetProperty(xgs::havok::kPropertyPartIndex),
                  static_cast<uint64_t>(i));
        // A part number is the body's index within its own ragdoll, so it identifies a body only
        // together with the owner. Part 0 of the first human and part 0 of the second are
        // different bodies with the same number.
        EXPECT_EQ(first->GetPartBody(part), first->ragdoll.GetBody(i).rigidBody.Get());
        EXPECT_EQ(xgs::havok::GetGameObjectLink().FindBodyByKey(second, part),
                  second->ragdoll.GetBody(i).rigidBody.Get());
    }
    // Numbers that no body carries: none, or past the ragdoll (its hit
    // volume's phantoms are no bodies).
    for (int32_t part : {-1, -2, static_cast<int32_t>(count), 0xFFFF}) EXPECT_EQ(second->GetPartBody(part), nullptr) << part;
}

TEST_F(HumanCaptureTest, RescueNeedsAQuarterOfTheDurabilityAndReach) {
    struct Case {
        const char* name;
        float share;  // of the rescuer's maximum
        float distance;
        bool rescued;
    };
    const Case kCases[] = {
        {"exactly a quarter, beside the ally", 0.25f, 1.0f, true},
        {"24 %", 0.24f, 1.0f, false},
        {"ally at 3.0: out of reach", 1.0f, 3.0f, false},
        {"ally at 2.9", 1.0f, 2.9f, true},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Cases sit 10 units apart, well beyond the rescue reach, so a human from one case cannot
        // be rescued in another.
        const float x = static_cast<float>(n) * 10.0f;
        TestHuman* player = MakeDoll("rescuer" + std::to_string(n) + ".tpo", {x, 0, 0, 1}, true);
        TestHuman* ally = MakeFallen("fallen" + std::to_string(n++) + ".tpo", {x + c.distance, 0, 0, 1}, false);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(ally, nullptr);
        Steps(1);
        // The capsules settle on the floor; keep the planned distance exactly.
        player->durability = player->maxDurability * c.share;
        PressRescue();
        // The flag already takes the durability share into account: at 24 % it stays false even
        // with the ally 1 unit away. It is still set after the step in which the rescue happened.
        EXPECT_EQ(player->nearFallenAlly, c.rescued);
        EXPECT_EQ(ally->durability > 0.0f, c.rescued);
        EXPECT_EQ((ally->flags & GameObjectFlags::Dead) == 0, c.rescued);
        // Both humans are removed and one step is run before the next case, so that nothing fallen
        // is left in the scene.
        player->Remove();
        ally->Remove();
        Steps(1);
    }
}

TEST_F(HumanCaptureTest, OnePressRescuesEveryFallenAllyInReachEachWithHalfOfWhatIsLeft) {
    TestHuman* player = MakeDoll("rescuer.tpo", {0, 0, 0, 1}, true);
    TestHuman* a = MakeFallen("a.tpo", {1, 0, 0, 1});
    TestHuman* b = MakeFallen("b.tpo", {-1, 0, 0, 1});
    ASSERT_NE(player, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Steps(1);
    // Taken after the settling step, so it is the value the transfer starts from. Each rescue
    // gives away half of what remains: from 100 the first ally gets 50, the second 25, and the
    // rescuer keeps 25.
    const float d = player->durability;
    PressRescue();
    EXPECT_FLOAT_EQ(player->durability, d / 4.0f);
    // Which ally is served first is not fixed, so the two are sorted by what they received.
    const float first = std::max(a->durability, b->durability), second = std::min(a->durability, b->durability);
    EXPECT_FLOAT_EQ(first, d / 2.0f);
    EXPECT_FLOAT_EQ(second, d / 4.0f);
    // A rescued ally lies until its ragdoll rests, then gets up.
    EXPECT_TRUE(a->IsInState(&HumanBase::Ragdoll));
    bool stood = false;
    // The limit is 60 * 31 = 1860 steps, 31 seconds at 60 steps per second; the loop ends as soon
    // as the ally stands.
    for (int i = 0; i < 60 * 31 && !stood; ++i) {
        Steps(1);
        stood = a->IsInState(&HumanBase::Stand);
    }
    EXPECT_TRUE(stood);
}

TEST_F(HumanCaptureTest, AThreadPullFasterThanThirtyPerSecondLiftsOff) {
    struct Case {
        const char* name;
        float distance;  // per step x 0.1 x 60: 5.1 -> 30.6 per second
        bool lifted;
    };
    const Case kCases[] = {{"30.6 per second", 5.1f, true}, {"29.4 per second", 4.9f, false}};
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestHuman* human = MakeDoll("pulled" + std::to_string(n) + ".tpo", {n * 10.0f, 0, 0, 1}, false);
        ++n;
        ASSERT_NE(human, nullptr);
        Steps(3);
        ASSERT_TRUE(Capture(human, 2));
        EXPECT_EQ(human->captureState, 2);
        // Jumping is cleared after the capture so that only the pull can set it again. The
        // velocity of -5 points against the pull along +z, which shows whether a lift-off removes
        // it.
        human->walk.jumping = 0;
        human->walk.velocity = {0.0f, 0.0f, -5.0f, 1.0f};
        tpk::mt::Matrix to = tpk::mt::kIdentityMatrix;
        const Vector p = human->GetPosition();
        // The target lies the case's distance from the human's current position, along z only. The
        // pull speed is distance * 0.1 * 60, so 5.1 gives 30.6 and 4.9 gives 29.4, one on each
        // side of the threshold of 30.
        to.SetRow(3, {p.x, p.y, p.z + c.distance, 1.0f});
        human->OnMessage(PhantomProbe::kMessagePull, &to);
        // No step runs between the message and these checks, so they see what the message itself
        // did and not what walking made of it.
        EXPECT_NEAR(human->pullVelocity.z, c.distance * 6.0f, 1e-3f);
        EXPECT_EQ(human->walk.jumping != 0, c.lifted);
        // Only a lift-off removes the velocity against the pull.
        EXPECT_EQ(human->walk.velocity.z, c.lifted ? 0.0f : -5.0f);
        human->Remove();
        Steps(1);
    }
}

TEST_F(HumanCaptureTest, AReleaseFromTheNeckThrowsAtMostTheLimitAndTheDollWithoutANeckIsStillEaten) {
    struct Case {
        const char* name;
        bool player;
        float limit;
    };
    const Case kCases[] = {{"player", true, 25.0f}, {"other", false, 30.0f}};
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestHuman* human = MakeDoll("eaten" + std::to_string(n) + ".tpo", {n * 10.0f, 0, 0, 1}, c.player);
        ++n;
        ASSERT_NE(human, nullptr);
        Steps(2);
        ASSERT_TRUE(Capture(human, 1));
        EXPECT_EQ(human->neckBody, -1) << "the kit's doll has no neck body";
        // The capture is accepted even though no neck body was found, and the Eaten state is
        // checked once a step has passed. The release below, in contrast, switches to Ragdoll
        // without a step.
        Steps(1);
        EXPECT_TRUE(human->IsInState(&HumanBase::Eaten));
        EXPECT_TRUE(human->ragdollActive);
        EXPECT_EQ(human->ReleaseSpeedLimit(), c.limit);
        // 80 per second is above both limits, so the release has to cut it down: to 25 for a
        // player, to 30 for others. All bodies get the same velocity, which lets the mean stand
        // for each of them.
        human->ragdoll.SetBodiesVelocity({0.0f, 80.0f, 0.0f, 0.0f});
        human->OnMessage(PhantomProbe::kMessageRelease, nullptr);
        EXPECT_EQ(human->captureState, 0);
        EXPECT_TRUE(human->IsInState(&HumanBase::Ragdoll));
        const Vector v = human->ragdoll.GetMeanVelocity();
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), c.limit, 1e-2f);
        EXPECT_EQ(human->invulnerable, 180);
        human->Remove();
        Steps(1);
    }
}

TEST_F(HumanCaptureTest, AWebPinsTheHumanUntilReleased) {
    TestHuman* human = MakeDoll("webbed.tpo", {0, 0, 0, 1}, false);
    ASSERT_NE(human, nullptr);
    Steps(2);
    ASSERT_TRUE(Capture(human, 3));
    Steps(1);
    EXPECT_TRUE(human->IsInState(&HumanBase::Webbed));
    human->OnMessage(PhantomProbe::kMessageRelease, nullptr);
    Steps(1);
    EXPECT_TRUE(human->IsInState(&HumanBase::Ragdoll));
}

TEST_F(HumanCaptureTest, ForceDownKillsOnceAndThrowsIntoTheRagdoll) {
    TestHuman* human = MakeDoll("forced.tpo", {0, 0, 0, 1}, false);
    ASSERT_NE(human, nullptr);
    Steps(1);
    // The kill and the change to Ragdoll are checked without a step in between, so ForceDown has
    // to do both itself. Durability may end below zero, hence the comparison with at most 0.
    human->ForceDown();
    EXPECT_LE(human->durability, 0.0f);
    EXPECT_TRUE(human->flags & GameObjectFlags::Dead);
    EXPECT_TRUE(human->IsInState(&HumanBase::Ragdoll));
}

// The peers' side of a rescue: the events sent, objects found by key. An
// event naming an object waits, as online, until KeysCame writes it with
// the key the named object has by then.
class LoopbackNetwork : public GameNetworkLink {
public:
    void SendObjectEvent(GameObjectBase& object, const tpk::SerialStream& payload, bool queued) override {
        // The payload is stored by value, so a test can deliver it later and more than once.
        sent.push_back({&object, queued, payload});
    }
    void SendObjectEventNaming(GameObjectBase& object, GameObjectBase& named, const NamingWriter& write,
                               bool queued) override {
        // Only the writer is stored here and not yet run, because the named object may have no key
        // so far.
        waiting.push_back({&object, &named, write, queued});
    }
    void KeysCame() {
        // The qualified call runs the base version, which writes the payload and ends up in
        // SendObjectEvent. An unqualified call would come back to the override above and append to
        // the list this loop is walking.
        for (const Naming& w : waiting) GameNetworkLink::SendObjectEventNaming(*w.object, *w.named, w.write, w.queued);
        waiting.clear();
    }
    int32_t GetObjectKey(const GameObjectBase* object) const override {
        for (const auto& [key, o] : keys)
            if (o == object) return key;
        // An object without an entry in the key list has the key -1, the same as having none yet.
        return -1;
    }
    GameObjectBase* FindObjectByKey(int32_t key) const override {
        for (const auto& [k, o] : keys)
            if (k == key) return o;
        return nullptr;
    }
    struct Sent {
        GameObjectBase* object;
        bool queued;
        tpk::SerialStream payload;
    };
    struct Naming {
        GameObjectBase* object;
        GameObjectBase* named;
        NamingWriter write;
        bool queued;
    };
    std::vector<Sent> sent;
    std::vector<Naming> waiting;
    // Filled by the tests. Pointing one key first at the ally and then at its copy lets a single
    // network object play both peers in turn.
    std::vector<std::pair<int32_t, GameObjectBase*>> keys;
};

class OnlineData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return true; }
};

TEST_F(HumanCaptureTest, ARescueEventRepeatsTheTransferOnTheRescuersCopy) {
    LoopbackNetwork net;
    OnlineData online;
    // Both links are process-wide pointers to locals of this test, so they are set back to null at
    // the end, before the locals go away.
    SetGameNetworkLink(&net);
    SetGameDataLink(&online);
    // This peer: the rescuer and the fallen ally.
    TestHuman* player = MakeDoll("rescuer.tpo", {0, 0, 0, 1}, true);
    TestHuman* ally = MakeFallen("fallen.tpo", {1, 0, 0, 1});
    // The other peer's copies, far away: the rescuer's copy and the ally's.
    TestHuman* copy = MakeDoll("copy.tpo", {40, 0, 0, 1}, false);
    TestHuman* allyCopy = MakeDoll("allycopy.tpo", {42, 0, 0, 1}, false);
    ASSERT_TRUE(player && ally && copy && allyCopy);
    allyCopy->playerInput = &m_otherPad;
    allyCopy->Kill();
    // Marks this human as the other peer's copy of the rescuer, the one that the event is
    // delivered to.
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    Steps(1);
    const float d = player->durability;
    // Rescued before the ally's key came: the event names the ally and goes
    // with its key once it has one, with the sequence of the rescue.
    PressRescue();
    EXPECT_TRUE(net.sent.empty());
    ASSERT_EQ(net.waiting.size(), 1u);
    EXPECT_EQ(net.waiting[0].named, ally);
    // The sequence number rises with the rescue itself, before anything is sent, and the late
    // arrival of the key does not raise it again.
    EXPECT_EQ(player->rescueSequence, 1);
    net.keys = {{7, ally}};
    net.KeysCame();
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].object, player);
    EXPECT_FALSE(net.sent[0].queued);
    EXPECT_EQ(player->rescueSequence, 1);
    // Delivered to the copy, whose durability has drifted: it takes the
    // rescuer's value before the transfer, then gives the ally's copy half.
    net.keys = {{7, allyCopy}};
    // A value far from the rescuer's shows that the copy adopts the sent durability first. With
    // 100 sent, both copies end at 50; halving the drifted 3 would leave 1.5 each.
    copy->durability = 3.0f;
    tpk::SerialStream stream(net.sent[0].payload);
    copy->ReceiveEvent(stream);
    EXPECT_FLOAT_EQ(copy->durability, d / 2.0f);
    EXPECT_FLOAT_EQ(allyCopy->durability, d / 2.0f);
    EXPECT_FALSE(allyCopy->HasFlag(GameObjectFlags::Dead));
    // Repeating a rescue from an event does not count as one of the copy's own, so its sequence
    // stays at 0.
    EXPECT_EQ(copy->rescueSequence, 0);
    // A key that names nothing only sets the durability; a dead copy stays dead.
    net.keys.clear();
    copy->Kill();
    tpk::SerialStream again(net.sent[0].payload);
    copy->ReceiveEvent(again);
    EXPECT_TRUE(copy->IsDead());
    // A cut-short event changes nothing.
    tpk::SerialStream cut;
    // The stream ends after the event code and one integer, so the read fails partway. The
    // durability of 5 set below would change if the part already read were applied.
    ASSERT_TRUE(cut.WriteInt(HumanBase::kRescueEventCode));
    ASSERT_TRUE(cut.WriteInt(7));
    copy->durability = 5.0f;
    tpk::SerialStream cutRead(cut);
    copy->ReceiveEvent(cutRead);
    EXPECT_FLOAT_EQ(copy->durability, 5.0f);
    SetGameDataLink(nullptr);
    SetGameNetworkLink(nullptr);
}

TEST_F(HumanCaptureTest, DurabilityNotesLowerOrRaiseByTheirDirection) {
    struct Case {
        const char* name;
        bool player;
        bool dead;
        float value;
        int32_t direction;
        float expected;  // durability after (the start is 50 alive, 0 dead)
        bool revived;
    };
    // Direction 0 may only lower the durability and direction 1 may only raise it. A value of 0 is
    // a case of its own: it forces a living player down even with direction 1, but does nothing to
    // a living non-player.
    const Case kCases[] = {
        {"direction 0, higher: ignored", false, false, 80.0f, 0, 50.0f, false},
        {"direction 1, higher: applied", false, false, 80.0f, 1, 80.0f, false},
        {"direction 0, lower: applied", false, false, 20.0f, 0, 20.0f, false},
        {"direction 1, lower: ignored", false, false, 20.0f, 1, 50.0f, false},
        {"equal: ignored", false, false, 50.0f, 1, 50.0f, false},
        {"direction 2: ignored", false, false, 20.0f, 2, 50.0f, false},
        {"dead non-player copy ignores a positive note", false, true, 80.0f, 1, 0.0f, false},
        {"dead player raised by a positive note", true, true, 80.0f, 1, 80.0f, true},
        {"alive player, value 0: forced down", true, false, 0.0f, 1, 0.0f, false},
        {"alive non-player, value 0: nothing", false, false, 0.0f, 1, 50.0f, false},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestHuman* human = MakeDoll("noted" + std::to_string(n) + ".tpo", {static_cast<float>(n) * 10.0f, 0, 0, 1}, false);
        ++n;
        ASSERT_NE(human, nullptr);
        if (c.player) human->playerInput = &m_otherPad;
        Steps(1);
        // The start value is set before the kill, so a dead case begins at or below zero and not
        // at 50.
        human->durability = 50.0f;
        if (c.dead) human->Kill();
        const int revivesBefore = human->revives;
        tpk::SerialStream note;
        // A durability note consists of the kind 0, the value and the direction, in that order.
        ASSERT_TRUE(note.WriteInt(0) && note.WriteFloat(c.value) && note.WriteInt(c.direction));
        tpk::SerialStream received(note);
        human->ReceiveNoteEvent(received);
        // A dead human's durability may lie below zero, so it is clamped before it is compared
        // with the expected 0.
        EXPECT_FLOAT_EQ(std::max(human->durability, 0.0f), c.expected);
        // Revives are counted as a difference from before the note, so only those caused by the
        // note itself matter.
        EXPECT_EQ(human->revives - revivesBefore, c.revived ? 1 : 0);
        human->Remove();
        Steps(1);
    }
    // An encounter note encounters once; a cut-short note changes nothing.
    TestHuman* human = MakeDoll("encount.tpo", {0, 0, 0, 1}, false);
    ASSERT_NE(human, nullptr);
    tpk::SerialStream encount;
    // Kind 1 is the encounter note, and it is complete with this one integer.
    ASSERT_TRUE(encount.WriteInt(1));
    tpk::SerialStream encountRead(encount);
    human->ReceiveNoteEvent(encountRead);
    EXPECT_TRUE(human->encountered);
    tpk::SerialStream cut;
    // The direction is missing here, so the value 1 must not be applied although it can be read.
    ASSERT_TRUE(cut.WriteInt(0) && cut.WriteFloat(1.0f));
    tpk::SerialStream cutRead(cut);
    const float before = human->durability;
    human->ReceiveNoteEvent(cutRead);
    EXPECT_FLOAT_EQ(human->durability, before);
}

}  // namespace human_capture_test
