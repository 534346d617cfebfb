// Synchronisation points over two rooms wired through a stand-in event
// channel: an open message becomes an event on the other machine, and a
// reply on either side's event arrives on the other's, with the sender's
// address in the receiver's own numbering. Deliveries wait in a queue the
// test pumps, as the frame's handlers would run them.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "base/math/Vector.h"
#include "net/session/Clock.h"
#include "net/session/Syncronize.h"
#include "tests/net/sync/NetworkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace syncronize_test {
namespace {

using net::GameEvent;
using net::GameEventPtr;
using net::Syncronize;
using net::UserAddress;
using networktest::FakeRoom;
using networktest::SmartPtr;
using networktest::Users;

// Declared ahead because the two types refer to each other: an event end holds a Side by
// reference, and a Side owns event ends.
struct Side;
using Deliveries = std::deque<std::function<void()>>;

// One end of an event: a reply goes to the other end's table.
class WireEvent final : public GameEvent {
public:
    // The second argument is the side that gets this end's replies, not the side that holds the
    // end.
    WireEvent(Deliveries& queue, Side& to) : m_queue(queue), m_to(to) {}
    bool Reply(const tpk::SerialStream& message) override;
    // Weak, since each end points at the other and two strong pointers would keep both alive for
    // good. The strong references sit in each side's event list.
    tpk::ut::WeakPtr<WireEvent> peer;
    int32_t replies = 0;

private:
    Deliveries& m_queue;
    Side& m_to;
};

// One machine: its room, the members as it numbers them, its table and
// the events it opened.
struct Side {
    // Both rooms hold the same two members with the roles swapped: on the hosting side 1 is local
    // and host, on the other side 1 is remote and host. The remote member is marked connected
    // because a host waits only for connected members.
    Side(Deliveries& queue, bool hosting) : queue(queue) {
        net::ISession::InitParam record;
        room = net::ISession::Make<FakeRoom>(record);
        local = room->Add(hosting ? 1 : 2, false, hosting);
        remote = room->Add(hosting ? 2 : 1, true, !hosting);
        remote->SetConnected();
    }
    Syncronize& Table() { return room->GetSyncTable(); }
    Users::UserList Members() {
        Users::UserList members;
        room->GetUsers(members);
        return members;
    }

    Deliveries& queue;
    SmartPtr<FakeRoom> room;
    Users::UserPtr local;
    Users::UserPtr remote;
    // Null until the fixture links the two sides. The channel dereferences it when a host opens a
    // point, so the link has to be set before any Post.
    Side* other = nullptr;
    // Keeps the event ends alive in the order they were opened, whichever side opened them, so
    // index 0 is this side's end of the first point.
    std::vector<SmartPtr<WireEvent>> events;
};

// Nothing reaches the other table during the call. The closure keeps its own copy of the message
// and a strong pointer to the peer, so both last until Pump runs it. The sender is given as the
// receiver's remote member, which is enough because each room has just one wired peer.
bool WireEvent::Reply(const tpk::SerialStream& message) {
    ++replies;
    tpk::SerialStream copy(message);
    SmartPtr<WireEvent> target = peer.Lock();
    Side* to = &m_to;
    m_queue.push_back([to, target, copy]() mutable {
        to->Table().Receive(to->remote->GetAddress(), target, copy);
    });
    return true;
}

// The room's event channel: a new event has one end on each machine.
class WireChannel final : public net::EventControllerBase {
public:
    WireChannel(Side& from) : EventControllerBase(2), m_from(from) {}
    // Builds both ends at once and crosses them: replies on the returned end go to the other side,
    // replies on its peer come back here. The caller gets its end before the other machine has
    // seen the message, since that delivery waits in the queue.
    GameEventPtr NewEvent(int32_t kind, const tpk::SerialStream& message) override {
        EXPECT_EQ(kind, 4);
        ++opened;
        Side& to = *m_from.other;
        SmartPtr<WireEvent> mine(new WireEvent(m_from.queue, to));
        SmartPtr<WireEvent> theirs(new WireEvent(m_from.queue, m_from));
        mine->peer = tpk::ut::WeakPtr<WireEvent>(theirs);
        theirs->peer = tpk::ut::WeakPtr<WireEvent>(mine);
        m_from.events.push_back(mine);
        to.events.push_back(theirs);
        tpk::SerialStream copy(message);
        m_from.queue.push_back([&to, theirs, copy]() mutable {
            to.Table().Receive(to.remote->GetAddress(), theirs, copy);
        });
        return mine;
    }
    int32_t opened = 0;

private:
    Side& m_from;
};

tpk::SerialStream Bytes(int32_t value) {
    tpk::SerialStream s;
    s.WriteInt(value);
    return s;
}

// -999 marks a missing payload, a value no test sends. Reading goes through a copy so that the
// point's own stream is left as it was and can be read again.
int32_t ValueOf(const Syncronize::StreamPtr& stream) {
    if (!stream) return -999;
    tpk::SerialStream copy(*stream);
    return static_cast<int32_t>(copy.ReadInt());
}

// Writes the header by hand, so a test can send messages that no table would send at that moment.
// The tests pair kind 1 with host 0 for an answer and kind 2 with host 1 for a result. The id is
// narrowed to 32 bits, so it must fit there. A null payload ends the message after the header.
tpk::SerialStream PointMessage(uint64_t id, int32_t kind, int32_t host, const tpk::SerialStream* payload) {
    tpk::SerialStream m;
    m.WriteInt(static_cast<int32_t>(id));
    m.WriteInt(0);
    m.WriteInt(kind);
    m.WriteInt(host);
    if (payload) m.WriteBytes(payload->Data(), payload->Size());
    // As received: a read-mode copy.
    return tpk::SerialStream(m);
}

class SyncronizeTest : public ::testing::Test {
protected:
    // Links the sides first, then gives each table its channel; a Post that opens a point needs
    // both.
    SyncronizeTest() {
        host.other = &guest;
        guest.other = &host;
        hostChannel = SmartPtr<WireChannel>(new WireChannel(host));
        guestChannel = SmartPtr<WireChannel>(new WireChannel(guest));
        host.Table().SetEventChannel(hostChannel);
        guest.Table().SetEventChannel(guestChannel);
    }
    // A delivery may queue further ones, such as the answer to an open message. The loop runs
    // until those are gone too, so one call can carry a whole exchange.
    void Pump() {
        while (!queue.empty()) {
            auto next = std::move(queue.front());
            queue.pop_front();
            next();
        }
    }

    net::ManualClock clock;
    net::ScopedClock scopedClock{clock};
    // Declared before the sides, which bind a reference to it when they are constructed.
    Deliveries queue;
    Side host{queue, true};
    Side guest{queue, false};
    SmartPtr<WireChannel> hostChannel;
    SmartPtr<WireChannel> guestChannel;
};

TEST_F(SyncronizeTest, TheHostWaitsForTheAnswerAndBothEndWithTheResult) {
    const tpk::SerialStream mine = Bytes(11);
    // With no Response given, the result is the host's own payload, so 11 comes back at the end
    // and not the guest's 22.
    auto point = host.Table().Post(7, true, &mine, {});
    EXPECT_EQ(hostChannel->opened, 1);
    EXPECT_FALSE(point->Update(host.Members()));
    Pump();
    // The guest's point exists from the open message and waits for its script.
    auto waiting = guest.Table().Find(7);
    ASSERT_TRUE(waiting);
    EXPECT_FALSE(waiting->Update(guest.Members()));
    EXPECT_FALSE(point->Update(host.Members()));
    // Its script posts: the answer goes at once.
    const tpk::SerialStream theirs = Bytes(22);
    // The guest's Post joins the point that the open message created instead of making a second
    // one.
    EXPECT_EQ(guest.Table().Post(7, false, &theirs, {}).Get(), waiting.Get());
    Pump();
    ASSERT_EQ(point->GetAnswers().size(), 1u);
    EXPECT_EQ(ValueOf(point->GetAnswers()[0].payload), 22);
    // This Update both finishes the host's point and sends out the result; the guest sees it only
    // after the next Pump.
    EXPECT_TRUE(point->Update(host.Members()));
    EXPECT_EQ(ValueOf(point->GetResult()), 11);
    Pump();
    EXPECT_TRUE(waiting->Update(guest.Members()));
    EXPECT_EQ(ValueOf(waiting->GetResult()), 11);
    EXPECT_TRUE(guest.events[0]->IsDone());
    EXPECT_TRUE(host.events[0]->IsDone());
}

// A result made of every answer.
class SumResponse final : public Syncronize::Response {
public:
    // Counts on each answer carrying bytes: one without a payload would add -999 to the sum.
    void BuildResult(Syncronize::Object& point, tpk::SerialStream& result) override {
        int32_t sum = 0;
        for (const auto& answer : point.GetAnswers()) sum += ValueOf(answer.payload);
        result.WriteInt(sum);
    }
};

TEST_F(SyncronizeTest, AGuestThatPostedFirstAnswersWhenTheOpenMessageComes) {
    const tpk::SerialStream theirs = Bytes(5);
    auto waiting = guest.Table().Post(3, false, &theirs, {});
    // A guest's Post opens no event. It has nothing to reply on until the host's open message
    // arrives.
    EXPECT_EQ(guestChannel->opened, 0);
    const tpk::SerialStream mine = Bytes(4);
    auto point = host.Table().Post(3, true, &mine, SmartPtr<Syncronize::Response>(new SumResponse));
    Pump();
    EXPECT_EQ(guest.events[0]->replies, 1);
    Pump();
    EXPECT_TRUE(point->Update(host.Members()));
    // The guest's answer and the host's own: 5 + 4.
    EXPECT_EQ(ValueOf(point->GetResult()), 9);
    Pump();
    EXPECT_TRUE(waiting->Update(guest.Members()));
    EXPECT_EQ(ValueOf(waiting->GetResult()), 9);
}

TEST_F(SyncronizeTest, AHostAloneFinishesOnItsFirstUpdateWithItsPayload) {
    // With the one remote member dropped there is no answer to wait for, so the first Update can
    // finish without a Pump.
    host.remote->Drop();
    const tpk::SerialStream mine = Bytes(8);
    auto point = host.Table().Post(1, true, &mine, {});
    EXPECT_TRUE(point->Update(host.Members()));
    EXPECT_EQ(ValueOf(point->GetResult()), 8);
    // Only the open message went.
    EXPECT_EQ(hostChannel->opened, 1);
    EXPECT_EQ(host.events[0]->replies, 0);
}

TEST_F(SyncronizeTest, AnAnswerBeforeTheHostsPostOpensThePoint) {
    const tpk::SerialStream theirs = Bytes(6);
    tpk::SerialStream answer = PointMessage(9, 1, 0, &theirs);
    GameEventPtr event(new GameEvent);
    // The answer alone makes the host's table create the point and open its event, before any
    // script here has posted id 9.
    host.Table().Receive(host.remote->GetAddress(), event, answer);
    auto point = host.Table().Find(9);
    ASSERT_TRUE(point);
    EXPECT_TRUE(point->IsHost());
    EXPECT_TRUE(point->HasOrigin());
    EXPECT_EQ(hostChannel->opened, 1);
    EXPECT_EQ(point->GetAnswers().size(), 1u);
    // A second answer without bytes keeps the first; one with bytes replaces it.
    tpk::SerialStream bare = PointMessage(9, 1, 0, nullptr);
    host.Table().Receive(host.remote->GetAddress(), event, bare);
    ASSERT_EQ(point->GetAnswers().size(), 1u);
    EXPECT_EQ(ValueOf(point->GetAnswers()[0].payload), 6);
    const tpk::SerialStream later = Bytes(7);
    tpk::SerialStream replaced = PointMessage(9, 1, 0, &later);
    host.Table().Receive(host.remote->GetAddress(), event, replaced);
    ASSERT_EQ(point->GetAnswers().size(), 1u);
    EXPECT_EQ(ValueOf(point->GetAnswers()[0].payload), 7);
}

TEST_F(SyncronizeTest, GuestsOfAnotherMachineAndDisconnectedMembersDoNotHoldTheHost) {
    // A second machine's first player, disconnected, and the guest
    // machine's second player.
    net::AddStoreUser(*host.room->GetUserList(), networktest::kStoreBase | 3, true);
    net::AddStoreUser(*host.room->GetUserList(), networktest::kStoreBase | 4, true, 1, host.remote->GetAddress())
        ->SetConnected();
    auto point = host.Table().Post(2, true, nullptr, {});
    Pump();
    // The open message has arrived, but the guest's script has not posted, so its connected first
    // player still holds the point.
    EXPECT_FALSE(point->Update(host.Members()));
    // One answer is enough for the guest machine, although two connected players share its address
    // in the host's room.
    guest.Table().Post(2, false, nullptr, {});
    Pump();
    EXPECT_TRUE(point->Update(host.Members()));
}

TEST_F(SyncronizeTest, AResultOrAnswerFromAMemberThatMayNotSendIsIgnored) {
    auto waiting = guest.Table().Post(4, false, nullptr, {});
    // A result from the guest machine's own view of a non-host member.
    auto other = guest.room->Add(5, true, false);
    other->SetConnected();
    const tpk::SerialStream fake = Bytes(66);
    // The message claims to come from a host, yet the point stays open: what counts is whether the
    // sending address belongs to the room's host.
    tpk::SerialStream result = PointMessage(4, 2, 1, &fake);
    guest.Table().Receive(other->GetAddress(), GameEventPtr(new GameEvent), result);
    EXPECT_FALSE(waiting->IsFinished());
    // The host's result is taken.
    tpk::SerialStream real = PointMessage(4, 2, 1, &fake);
    guest.Table().Receive(guest.remote->GetAddress(), GameEventPtr(new GameEvent), real);
    EXPECT_TRUE(waiting->IsFinished());
    // An answer from an address that is no member of the room.
    auto point = host.Table().Post(5, true, nullptr, {});
    tpk::SerialStream answer = PointMessage(5, 1, 0, nullptr);
    host.Table().Receive(UserAddress{77, 3}, GameEventPtr(new GameEvent), answer);
    EXPECT_TRUE(point->GetAnswers().empty());
}

TEST_F(SyncronizeTest, AHostChangeOrFortyFiveSecondsEndTheRoom) {
    auto waiting = guest.Table().Post(6, false, nullptr, {});
    // The limit is reached at exactly 45000 ms: 44999 still waits, and one more millisecond ends
    // it. Update then returns true with no result received, so true means the wait is over, not
    // that a result exists.
    clock.AdvanceMs(44999);
    EXPECT_FALSE(waiting->Update(guest.Members()));
    EXPECT_EQ(guest.room->disconnects, 0);
    clock.AdvanceMs(1);
    EXPECT_TRUE(waiting->Update(guest.Members()));
    EXPECT_EQ(guest.room->disconnects, 1);
    EXPECT_TRUE(guest.room->IsHostLossHandled());

    // Posted after the clock was moved and updated without moving it again, so only the change of
    // host can end this point.
    auto point = host.Table().Post(8, true, nullptr, {});
    host.local->SetHost(false);
    host.remote->SetHost(true);
    EXPECT_TRUE(point->Update(host.Members()));
    EXPECT_EQ(host.room->disconnects, 1);
}

TEST_F(SyncronizeTest, UnregisteringMarksTheOpenedEventsDone) {
    auto point = host.Table().Post(10, true, nullptr, {});
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_FALSE(host.events[0]->IsDone());
    // The local pointer still holds the object afterwards; the table has let go of it, and the
    // event it opened is done.
    point->Unregister();
    EXPECT_TRUE(host.events[0]->IsDone());
    EXPECT_FALSE(host.Table().Find(10));
    EXPECT_EQ(host.Table().Count(), 0u);
}

TEST_F(SyncronizeTest, PointsNobodyHerePostedStopAtSixteen) {
    testsupport::TraceCapture trace;
    SmartPtr<GameEvent> event(new GameEvent);
    // Twenty open messages, ids 100 to 119. The first sixteen, up to 115, are kept, and 116 is the
    // first to be refused and traced.
    for (uint64_t id = 100; id < 120; ++id) {
        tpk::SerialStream open = PointMessage(id, Syncronize::kKindOpen, 1, nullptr);
        guest.Table().Receive(guest.remote->GetAddress(), event, open);
    }
    EXPECT_EQ(guest.Table().Count(), Syncronize::kMaxUnreachedPoints);
    EXPECT_TRUE(guest.Table().Find(115));
    EXPECT_FALSE(guest.Table().Find(116));
    EXPECT_TRUE(trace.Contains("Syncronize : point 116 from member"));
    // A point this machine posts itself is not held back, nor is a message
    // for a point it has.
    guest.Table().Post(200, false, nullptr, {});
    EXPECT_TRUE(guest.Table().Find(200));
    tpk::SerialStream result = PointMessage(100, Syncronize::kKindResult, 1, nullptr);
    guest.Table().Receive(guest.remote->GetAddress(), event, result);
    EXPECT_TRUE(guest.Table().Find(100)->IsFinished());
}

// The word holds the direction, scaled per axis: x in bits 0 to 11 and z in bits 20 to 31 by 2047,
// y in bits 12 to 19 by 127. The length travels beside it as a float. So (2, 0, 0) gives length 2
// and x = 2047, and -2047 for z becomes 0x801 in twelve bits. A very short vector keeps its length
// but packs a zero direction.
TEST(SyncronizePackTest, VectorsPackAsTwelveEightAndTwelveBits) {
    struct Case {
        const char* name;
        tpk::mt::Vector v;
        float magnitude;
        uint32_t word;
    };
    const Case kCases[] = {
        {"unit y", {0, 1, 0, 0}, 1.0f, 127u << 12},
        {"unit x", {2, 0, 0, 0}, 2.0f, 2047u},
        {"minus z", {0, 0, -1, 0}, 1.0f, (static_cast<uint32_t>(-2047) & 0xFFFu) << 20},
        {"zero", {0, 0, 0, 0}, 0.0f, 0u},
        {"tiny", {0.0005f, 0, 0, 0}, 0.0005f, 0u},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const tpk::PackedVector p = Syncronize::PackVector3(c.v);
        EXPECT_FLOAT_EQ(p.length, c.magnitude);
        EXPECT_EQ(p.packed, c.word);
    }
}

}  // namespace
}  // namespace syncronize_test
