// The datagram channel on the manual clock: framing and flushing, the checks
// on received datagrams, reliable delivery with its resend times, contexts,
// receivers, and two channels meeting over a lossy in-memory wire.
#include "net/session/SessionController.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "base/data/Crc32.h"
#include "net/session/Clock.h"
#include "net/session/UserImpl.h"
#include "tests/net/session/SessionTestSupport.h"
#include "tests/support/TestSupport.h"

// A named namespace of its own: the test binary compiles its files as one unit.
namespace session_controller_test {
namespace {

using net::SessionController;
using net::UserAddress;
using net::Users;
using tpk::ut::SmartPtr;
using sessiontest::Bytes;
using sessiontest::LoadU32;
using sessiontest::PutU32;
using sessiontest::CapturedController;
using sessiontest::Delivery;
using sessiontest::Inbox;
using sessiontest::Messages;
using sessiontest::MakeDatagram;
using sessiontest::Message;
using sessiontest::AddStoreMember;

constexpr uint32_t kCode = 0x2100;  // room channel, kind 1
constexpr uint64_t kStoreIdA = 0x0110000100000001ull;
constexpr uint64_t kStoreIdB = 0x0110000100000002ull;


// A receiver for the raw path alone: it refuses each message code, so framed messages pass it by,
// and it keeps a copy of the raw packets it is given, so the caller's buffer need last no longer
// than the call.
class RawInbox final : public SessionController::EventBase {
public:
    explicit RawInbox(Inbox& inbox) : m_inbox(inbox) {}
    bool Accepts(uint32_t) const override { return false; }
    void Receive(const UserAddress&, int32_t&, uint32_t, const uint8_t*, uint32_t) override {}
    bool AcceptsRaw() const override { return true; }
    void ReceiveRaw(const UserAddress&, const uint8_t* bytes, uint32_t length) override {
        m_inbox.raw.emplace_back(bytes, bytes + length);
    }

private:
    // Borrowed, not owned: the inbox has to live for as long as raw packets may still be handed to
    // this receiver.
    Inbox& m_inbox;
};

// Four bytes that, appended, bring the checksum of prefix + them to target.
Bytes ForceCrc(const Bytes& prefix, uint32_t target) {
    // The checksum is run backwards. A forward step is reg = (reg >> 8) ^ table[(reg ^ byte) &
    // 0xFF], so the top byte of the result comes from the table entry alone and tells which entry
    // was used.
    uint32_t table[256];
    tpk::BuildCrc32Table(table);
    // Crc32 inverts its register at the end; inverting again gives the register as it stood after
    // the prefix, the state in which the appended bytes meet it.
    const uint32_t before = ~tpk::Crc32(table, prefix.data(), prefix.size());
    uint32_t reg = ~target;
    for (int k = 0; k < 4; ++k) {
        // The search ends because the 256 entries of the CRC-32 table all differ in their top
        // byte, so one of them fits whatever reg holds.
        uint32_t index = 0;
        while ((table[index] >> 24) != (reg >> 24)) ++index;
        // Undoes one forward step: the entry is taken out, the rest moves back up, and the index
        // fills the low byte that the forward step had shifted away. Four rounds undo four bytes.
        reg = ((reg ^ table[index]) << 8) | index;
    }
    Bytes tail;
    // After the loop reg is the value which four steps turn into ~target. The forward steps XOR
    // the input into the register, so the bytes to append are the difference from the register the
    // prefix left.
    PutU32(tail, reg ^ before);
    return tail;
}

// Machine A's view: A local in slot 0, B remote (connected) in slot 1, the
// channel attached as the list's observer.
class SessionControllerTest : public ::testing::Test {
protected:
    // The members are in the list before the channel is attached as observer, and the remote one
    // is already connected; DetachingAMemberEndsItsSessionAndCloseEndsTheJob attaches the channel
    // first and adds its member afterwards. Both orders must end with a session for the remote
    // member.
    void SetUp() override {
        controller = SessionController::MakeInstance<CapturedController>();
        local = Add(false, kStoreIdA, 0);
        remote = Add(true, kStoreIdB, 0);
        remote->SetConnected();
        registration = users.AddObserver(controller);
        inbox = SmartPtr<Inbox>(new Inbox);
        controller->AddReceiver(SmartPtr<SessionController::EventBase>(new SessionController::Event<Inbox>(inbox, kCode)));
    }
    // Detaches the channel while the fixture's members are all still alive; their destructors run
    // only after this.
    void TearDown() override { users.ClearObservers(); }

    // An owner is passed for a guest: a further member of a remote machine, which refers to that
    // machine's own member by address.
    Users::UserPtr Add(bool isRemote, uint64_t storeId, int32_t localIndex, UserAddress owner = net::kNoUserAddress) {
        return AddStoreMember(users, isRemote, storeId, localIndex, owner);
    }
    // Looked up by address at each call, so a test sees the session as the channel holds it at
    // that moment.
    SessionController::SessionPtr Session() { return controller->FindUserSession(remote->GetAddress()); }
    // Sends through the channel and flushes: the datagrams that left.
    std::vector<Bytes> Flushed() {
        // The flush sends the datagram still open. Take then returns that one together with those
        // that left earlier, such as a full datagram pushed out by the message that no longer
        // fitted.
        Session()->Flush();
        std::vector<Bytes> out;
        for (auto& s : controller->Take()) out.push_back(std::move(s.bytes));
        return out;
    }
    // Puts a packet into the remote peer's queue as the transport would; it is looked into at the
    // next Update. Channel 0 carries framed datagrams, and the raw test uses channel 1. False
    // means the packet was refused at the queue.
    bool Queue(const Bytes& packet, int32_t channel = 0) {
        return controller->QueuePacket(remote->GetAddress(), channel, packet.data(), static_cast<uint32_t>(packet.size()));
    }

    // Declared before the list and the channel, so destroyed after them: the channel is created in
    // SetUp with the manual clock in force, and it is gone before the scope ends.
    net::ManualClock clock;
    net::ScopedClock scopedClock{clock};
    Users users;
    SmartPtr<CapturedController> controller;
    Users::UserPtr local, remote;
    SmartPtr<Users::EventBase> registration;
    SmartPtr<Inbox> inbox;
};

TEST_F(SessionControllerTest, MessagesShareADatagramUntilTheNextWouldPass680Bytes) {
    struct Send {
        bool reliable;
        uint32_t length;
        bool accepted;
    };
    struct Case {
        const char* name;
        std::vector<Send> sends;
        std::vector<size_t> datagrams;
    };
    // A datagram has 8 bytes of header and a message 4. Two of 300 make 8 + 304 + 304 = 616; a
    // third of 100 would bring 720, so the 616 go first and 8 + 104 = 112 follow. A reliable
    // message has an 8-byte id message in front: 8 + 8 + 4 + 1388 = 1408. A single message may
    // pass 680 when it has the datagram to itself.
    const Case kCases[] = {
        {"two of 300 share one", {{false, 300, true}, {false, 300, true}}, {616}},
        {"a third of 100 flushes first", {{false, 300, true}, {false, 300, true}, {false, 100, true}}, {616, 112}},
        {"exactly 680", {{false, 300, true}, {false, 364, true}}, {680}},
        {"681 opens a second", {{false, 300, true}, {false, 365, true}}, {312, 377}},
        {"740 unreliable alone", {{false, 740, true}}, {752}},
        {"741 unreliable refused", {{false, 741, false}}, {}},
        {"1388 reliable: a pair of 1400", {{true, 1388, true}}, {1408}},
        {"1389 reliable refused", {{true, 1389, false}}, {}},
        {"an empty payload", {{false, 0, true}}, {12}},
    };
    testsupport::TraceCapture trace;
    const std::vector<UserAddress> to = {remote->GetAddress()};
    // Runs on through the cases, since they share one session. A refused send yields no datagram
    // and so must not use up a sequence number.
    uint16_t sequence = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const Send& s : c.sends) {
            const Bytes payload(s.length, 0x5A);
            const bool sent = s.reliable ? controller->SendReliable(0, to, kCode, payload.data(), s.length)
                                         : controller->SendUnreliable(0, to, kCode, payload.data(), s.length);
            EXPECT_EQ(sent, s.accepted);
        }
        const std::vector<Bytes> out = Flushed();
        ASSERT_EQ(out.size(), c.datagrams.size());
        for (size_t i = 0; i < out.size(); ++i) {
            const Bytes& d = out[i];
            EXPECT_EQ(d.size(), c.datagrams[i]);
            // The first two bytes stay within 1 to 254. Bytes 2 and 3 are the sequence number, low
            // byte first, and bytes 4 to 7 the checksum of what follows from byte 8, so the
            // checksum does not cover the header itself.
            EXPECT_GE(d[0], 1);
            EXPECT_LE(d[0], 254);
            EXPECT_GE(d[1], 1);
            EXPECT_LE(d[1], 254);
            EXPECT_EQ(d[2] | d[3] << 8, sequence++);
            EXPECT_EQ(LoadU32(d.data() + 4), tpk::Crc32(d.data() + 8, d.size() - 8));
        }
    }
    EXPECT_TRUE(trace.Contains("SessionController::SendUnreliable(code 0x02100 : payload of 741 bytes refused"));
    EXPECT_TRUE(trace.Contains("SessionController::SendReliable(code 0x02100 : payload of 1389 bytes refused"));
}

// A datagram goes once it has been open 90 ms, timed from its first message,
// or when a sender flushes its session (the object states, each period),
// with all that collected in it.
TEST_F(SessionControllerTest, ADatagramGoes90MsAfterItsFirstMessageOrWhenASenderFlushesIt) {
    // m: a message, f: a sender's flush, u: the tick. Each step happens at
    // its millisecond; after it, the tags of each datagram that left.
    struct Step {
        // Counted from the start of the case, not from the step before. The steps must stand in
        // time order, as the difference is cast to an unsigned number when the clock is moved.
        int32_t atMs;
        char what;
        uint8_t tag;
        std::vector<std::vector<uint8_t>> left;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case kCases[] = {
        {"a message waits 90 ms", {{0, 'm', 1, {}}, {0, 'u', 0, {}}, {89, 'u', 0, {}}, {90, 'u', 0, {{1}}}, {200, 'u', 0, {}}}},
        {"a later message rides in the same datagram",
         {{0, 'm', 1, {}}, {60, 'm', 2, {}}, {89, 'u', 0, {}}, {90, 'u', 0, {{1, 2}}}}},
        {"a flush sends what collected at once", {{0, 'm', 1, {}}, {40, 'm', 2, {}}, {40, 'f', 0, {{1, 2}}}, {130, 'u', 0, {}}}},
        {"what comes after a flushed datagram waits its own 90 ms",
         {{0, 'm', 1, {}}, {0, 'f', 0, {{1}}}, {10, 'm', 2, {}}, {90, 'u', 0, {}}, {99, 'u', 0, {}}, {100, 'u', 0, {{2}}}}},
        {"a flush with nothing open sends nothing", {{0, 'f', 0, {}}, {100, 'u', 0, {}}}},
    };
    const std::vector<UserAddress> to = {remote->GetAddress()};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int32_t now = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(::testing::Message() << "at " << step.atMs << " ms, " << step.what);
            clock.AdvanceMs(static_cast<uint64_t>(step.atMs - now));
            now = step.atMs;
            if (step.what == 'u') {
                controller->Update();
            } else if (step.what == 'f') {
                Session()->Flush();
            } else {
                // The tag is the first payload byte; it is how the message is recognised again in
                // the datagram that carried it.
                const uint8_t payload[4] = {step.tag, 0, 0, 0};
                ASSERT_TRUE(controller->SendUnreliable(0, to, kCode, payload, 4));
            }
            std::vector<std::vector<uint8_t>> left;
            for (const auto& sent : controller->Take()) {
                left.emplace_back();
                // Reads one tag per message, in the order of the messages inside the datagram;
                // at() throws if a message came without a body.
                for (const auto& [header, body] : Messages(sent.bytes)) left.back().push_back(body.at(0));
            }
            EXPECT_EQ(left, step.left);
        }
        // A second is far beyond the 90 ms, so a datagram still open would leave here and show up
        // in the check below. It also gives the next case a session with nothing collected.
        clock.AdvanceMs(1000);
        controller->Update();
        EXPECT_TRUE(controller->Take().empty()) << "left for the next case";
    }
    // A flushed state every 100 ms and a message 50 ms after each, the tick
    // every 10 ms: the messages ride with the next state, one datagram a
    // period.
    for (int period = 0; period < 10; ++period) {
        const uint8_t state[4] = {1, 0, 0, 0}, other[4] = {2, 0, 0, 0};
        ASSERT_TRUE(controller->SendUnreliable(0, to, kCode, state, 4));
        Session()->Flush();
        for (int pass = 0; pass < 10; ++pass) {
            // Sent 50 ms into the period, it is 50 ms old when the next state is flushed and 40 ms
            // old at the last tick before that, so its own 90 ms do not run out.
            if (pass == 5) ASSERT_TRUE(controller->SendUnreliable(0, to, kCode, other, 4));
            controller->Update();
            clock.AdvanceMs(10);
        }
    }
    // One datagram per flush: the first holds a state alone, the next nine hold the message of the
    // period before and a state. The message of the tenth period is still waiting in an open
    // datagram.
    EXPECT_EQ(controller->Take().size(), 10u);
}

TEST_F(SessionControllerTest, AReliablePairCarriesOneIdPerSendAndItsHeader) {
    // A second remote machine: one send, one id, both machines.
    auto third = Add(true, 0x0110000100000003ull, 0);
    third->SetConnected();
    // Read before the send, so it is the id the coming send will use for both machines.
    const uint32_t first = controller->PeekNextReliableId();
    const Bytes payload = {1, 2, 3};
    ASSERT_TRUE(controller->SendReliable(1, {remote->GetAddress(), third->GetAddress()}, kCode, payload.data(), 3));
    // The buffer holds 3 bytes while the length says 5000, so the call relies on the length being
    // refused before the payload is read.
    ASSERT_FALSE(controller->SendReliable(0, {remote->GetAddress()}, kCode, payload.data(), 5000));
    EXPECT_EQ(controller->PeekNextReliableId(), first + 2);  // the refused call used one up
    Session()->Flush();
    controller->FindUserSession(third->GetAddress())->Flush();
    const auto sent = controller->Take();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& s : sent) {
        const auto messages = Messages(s.bytes);
        ASSERT_EQ(messages.size(), 2u);
        // A message header holds the body length from bit 21 up and the code in the low bits: (4
        // << 21) | 0x1100 = 0x00801100, the 4 being the size of the id in its body.
        EXPECT_EQ(messages[0].first, 0x00801100u);
        EXPECT_EQ(LoadU32(messages[0].second.data()), first);
        // Bit 20 is set because the send was made for local index 1. The id message in front of it
        // does not carry the bit.
        EXPECT_EQ(messages[1].first, (3u << 21) | (1u << 20) | kCode);
        EXPECT_EQ(messages[1].second, payload);
    }
    // The order follows from the two flushes above, the remote's session first and then the third
    // machine's.
    EXPECT_EQ(sent[0].to, remote->GetAddress());
    EXPECT_EQ(sent[1].to, third->GetAddress());
}

TEST_F(SessionControllerTest, ReceivedDatagramsAreCheckedBeforeTheirMessagesAreHandedOn) {
    const Bytes one = Message(kCode, {1, 2, 3});
    // Two messages in one body: an empty one, then one of 4 bytes whose payload is chosen so that
    // the checksum of the whole comes to 0. That is why its cases expect two deliveries from one
    // datagram.
    const Bytes zeroBody = [&] {
        Bytes body = Message(kCode, {});
        PutU32(body, SessionController::MakeHeader(kCode, false, 4));
        const Bytes tail = ForceCrc(body, 0);
        body.insert(body.end(), tail.begin(), tail.end());
        return body;
    }();
    ASSERT_EQ(tpk::Crc32(zeroBody.data(), zeroBody.size()), 0u);
    // The byte is changed after MakeDatagram has put the checksum in, so header and length stay
    // right and the checksum alone gives the damage away.
    Bytes damaged = MakeDatagram(3, one);
    damaged.back() ^= 0x01;
    Bytes runsPast = one;
    PutU32(runsPast, SessionController::MakeHeader(kCode, false, 100));
    runsPast.resize(runsPast.size() + 10, 0xEE);
    Bytes trailing = one;
    trailing.push_back(0);
    trailing.push_back(0);
    // A good message follows the short one and must still be delivered: the length in the header
    // tells where the next message starts, so the walk can go on. After a message that runs past
    // the end there is no such place.
    Bytes shortControl = Message(0x1100, {9, 9});  // an id message without its id
    const Bytes afterIt = Message(kCode, {4});
    shortControl.insert(shortControl.end(), afterIt.begin(), afterIt.end());

    struct Case {
        const char* name;
        std::vector<Bytes> packets;
        size_t delivered;
        // Names the counter a case is expected to raise, as a pointer to a member; nullptr where
        // the case checks deliveries alone.
        uint64_t SessionController::Counts::*counter;
        uint64_t counted;
    };
    // Each case has sequence numbers of its own, so none is taken for a repeat of an earlier one.
    // The two zeroBody cases share a checksum under sequences 5 and 6 and are both delivered: a
    // repeat needs the same sequence entry as well. An entry not yet used must not pass for a
    // stored checksum of 0.
    const Case kCases[] = {
        {"one message", {MakeDatagram(1, one)}, 1, nullptr, 0},
        {"the same datagram twice", {MakeDatagram(2, one), MakeDatagram(2, one)}, 1,
         &SessionController::Counts::repeated, 1},
        {"a checksum of 0 in a fresh ring entry", {MakeDatagram(5, zeroBody)}, 2, nullptr, 0},
        {"a checksum of 0 twice", {MakeDatagram(6, zeroBody), MakeDatagram(6, zeroBody)}, 2,
         &SessionController::Counts::repeated, 1},
        {"a damaged byte", {damaged}, 0, &SessionController::Counts::damaged, 1},
        {"8 bytes or less", {Bytes(), Bytes(1, 0), MakeDatagram(7, {})}, 0, &SessionController::Counts::tooShort, 3},
        {"a message running past the end", {MakeDatagram(8, runsPast)}, 1, &SessionController::Counts::malformed, 1},
        {"two bytes after the last message", {MakeDatagram(9, trailing)}, 1, &SessionController::Counts::malformed, 1},
        {"a control message without its id", {MakeDatagram(10, shortControl)}, 1,
         &SessionController::Counts::malformed, 1},
        {"a code nobody takes", {MakeDatagram(11, Message(0x3300, {1}))}, 0, &SessionController::Counts::unreceived, 1},
    };
    testsupport::TraceCapture trace;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        inbox->items.clear();
        // A copy of the counts, which keep adding up over the cases of the one session; the check
        // below compares the difference.
        const auto before = Session()->GetCounts();
        // Even an empty or damaged packet is accepted into the queue. The checks on its content
        // run in Update, which is where the counters rise.
        for (const Bytes& p : c.packets) EXPECT_TRUE(Queue(p));
        controller->Update();
        EXPECT_EQ(inbox->items.size(), c.delivered);
        if (c.counter) {
            EXPECT_EQ(Session()->GetCounts().*c.counter - before.*c.counter, c.counted);
        }
    }
    // The good message takes 4 + 3 bytes behind the 8 of the datagram header, so the next header
    // begins at byte 15. With a header claiming 100 bytes and 10 bytes of filler the datagram is
    // 15 + 4 + 10 = 29 bytes long; with two stray bytes it is 17.
    EXPECT_TRUE(trace.Contains("a message running past the end at byte 15 of a 29-byte datagram"));
    EXPECT_TRUE(trace.Contains("a message header cut short at byte 15 of a 17-byte datagram"));
}

TEST_F(SessionControllerTest, ARepeatIsKnownOnlyUntil4096LaterDatagramsReuseItsRingEntry) {
    // The number goes into the payload as well as the sequence, so the checksums differ and a
    // delivery can be traced back to its datagram.
    auto datagram = [](uint32_t n) {
        Bytes payload;
        PutU32(payload, n);
        return MakeDatagram(static_cast<uint16_t>(n), Message(kCode, payload));
    };
    const Bytes first = datagram(0);
    ASSERT_TRUE(Queue(first));
    for (uint32_t n = 1; n < 4096; ++n) {
        ASSERT_TRUE(Queue(datagram(n)));
        // The queue takes 512 packets between ticks, so it has to be emptied on the way; after the
        // tick at 4000 there are 95 more and then the repeat.
        if (n % 500 == 0) controller->Update();
    }
    ASSERT_TRUE(Queue(first));  // its entry still holds its checksum
    controller->Update();
    EXPECT_EQ(inbox->items.size(), 4096u);
    ASSERT_TRUE(Queue(datagram(4096)));  // sequence 4096: ring entry 0
    ASSERT_TRUE(Queue(first));
    controller->Update();
    // Numbers 0 to 4095 gave 4096 deliveries, 4096 gave one more, and the first datagram is
    // delivered again because 4096 % 4096 = 0 put another checksum into its entry.
    ASSERT_EQ(inbox->items.size(), 4098u);
    EXPECT_EQ(LoadU32(inbox->items.back().payload.data()), 0u);
}

TEST_F(SessionControllerTest, APeersQueueHolds512PacketsBetweenTicks) {
    testsupport::TraceCapture trace;
    const Bytes packet = MakeDatagram(1, Message(kCode, {1}));
    // The same packet over and over: the queue counts packets without looking for repeats, which
    // are sorted out when Update takes them.
    for (size_t i = 0; i < SessionController::kMaxQueuedPackets; ++i) ASSERT_TRUE(Queue(packet));
    EXPECT_FALSE(Queue(packet));
    EXPECT_EQ(Session()->GetCounts().queueFull, 1u);
    EXPECT_TRUE(trace.Contains("512 packets waiting, packet dropped"));
    // The queue is still full here, yet the packet is counted as oversize, so its size must be
    // looked at before the room in the queue.
    EXPECT_FALSE(Queue(Bytes(SessionController::kMaxPacket + 1, 0)));
    EXPECT_EQ(Session()->GetCounts().oversize, 1u);
    controller->Update();
    EXPECT_TRUE(Queue(packet));
    // Packets of a machine with no session, or one not connected, are dropped.
    EXPECT_FALSE(controller->QueuePacket({99, 3}, 0, packet.data(), static_cast<uint32_t>(packet.size())));
    remote->SetDisconnected();
    EXPECT_FALSE(Queue(packet));
}

TEST_F(SessionControllerTest, ContextsNameTheMachineOrItsGuestAndRawPacketsGoToTheFirstRawReceiver) {
    // One datagram with two messages, the first marked as coming from the machine's guest and the
    // second not, so that both contexts are seen side by side.
    const Bytes body = [] {
        Bytes b = Message(kCode, {1}, true);
        const Bytes plain = Message(kCode, {2});
        b.insert(b.end(), plain.begin(), plain.end());
        return b;
    }();
    Queue(MakeDatagram(1, body));
    controller->Update();
    ASSERT_EQ(inbox->items.size(), 2u);
    EXPECT_EQ(inbox->items[0].context, net::kNoUserAddress);  // no guest of that machine yet
    EXPECT_EQ(inbox->items[1].context, remote->GetAddress());

    // The guest has the remote machine's store id, local index 1 and the machine's address as its
    // owner; this is what ties it to that machine's session.
    const auto guest = Add(true, kStoreIdB, 1, remote->GetAddress());
    guest->SetConnected();
    EXPECT_EQ(Session()->GetGuestContext(), guest->GetAddress());
    Queue(MakeDatagram(2, body));
    controller->Update();
    ASSERT_EQ(inbox->items.size(), 4u);
    EXPECT_EQ(inbox->items[2].context, guest->GetAddress());
    EXPECT_EQ(inbox->items[3].context, remote->GetAddress());
    // With the guest gone the session must forget its address, or marked messages would still be
    // handed on under a member that has left.
    EXPECT_TRUE(users.RemoveUser(guest));
    EXPECT_EQ(Session()->GetGuestContext(), net::kNoUserAddress);

    Inbox rawFirst, rawSecond;
    controller->AddReceiver(SmartPtr<SessionController::EventBase>(new RawInbox(rawFirst)));
    controller->AddReceiver(SmartPtr<SessionController::EventBase>(new RawInbox(rawSecond)));
    const Bytes raw = {5, 1, 2};
    // Three bytes could not pass as a datagram, but on channel 1 they are not checked as one: the
    // packet arrives unchanged at the raw receiver registered first and at no other.
    Queue(raw, 1);
    controller->Update();
    ASSERT_EQ(rawFirst.raw.size(), 1u);
    EXPECT_EQ(rawFirst.raw[0], raw);
    EXPECT_TRUE(rawSecond.raw.empty());
    EXPECT_EQ(inbox->items.size(), 4u);
}

TEST_F(SessionControllerTest, WithoutReceiversMessagesAreDroppedButReliableOnesAcknowledged) {
    controller->Close();
    EXPECT_EQ(controller->ReceiverCount(), 0u);
    Bytes body;
    PutU32(body, SessionController::kReliableIdHeader);
    PutU32(body, 777);
    const Bytes message = Message(kCode, {1});
    body.insert(body.end(), message.begin(), message.end());
    Queue(MakeDatagram(1, body));
    clock.AdvanceMs(100);
    // Closed: this tick still receives, acknowledges and flushes, then ends.
    EXPECT_TRUE(controller->Update());
    EXPECT_TRUE(inbox->items.empty());
    // Counted in the very tick it came in: a closed channel does not hold a reliable message for a
    // later receiver as an open one does.
    EXPECT_EQ(Session()->GetCounts().unreceived, 1u);
    const auto sent = Flushed();
    ASSERT_EQ(sent.size(), 1u);
    const auto messages = Messages(sent[0]);
    ASSERT_EQ(messages.size(), 1u);
    // The acknowledgement has the shape of the id message with another code, (4 << 21) | 0x1200,
    // and carries the received id back.
    EXPECT_EQ(messages[0].first, 0x00801200u);
    EXPECT_EQ(LoadU32(messages[0].second.data()), 777u);
    EXPECT_EQ(Session()->ReceivedIdCount(), 1u);
}

// A reliable message of a code nobody takes yet is held (it was
// acknowledged, so it never comes again) and handed on when its receiver
// comes within 5 s; held longer it is dropped; an unreliable one is
// dropped at once.
TEST_F(SessionControllerTest, AReliableMessageNoReceiverTakesIsHeldFiveSecondsForItsReceiver) {
    struct Case {
        const char* what;
        uint32_t code;
        bool reliable;
        int32_t receiverAfterMs;  // -1: none comes
        size_t delivered;
        bool afterTakenPair = false;  // behind a reliable pair the fixture's receiver takes
    };
    const Case cases[] = {
        {"reliable, receiver after 4.9 s", 0x3601, true, 4900, 1},
        {"reliable, receiver after 5.2 s", 0x3602, true, 5200, 0},
        {"reliable, no receiver", 0x3603, true, -1, 0},
        {"unreliable, receiver after 0.1 s", 0x3604, false, 100, 0},
        {"unreliable behind a taken reliable pair, receiver after 0.1 s", 0x3605, false, 100, 0, true},
    };
    constexpr size_t kCases = sizeof cases / sizeof cases[0];
    SmartPtr<Inbox> late[kCases];
    for (size_t i = 0; i < kCases; ++i) {
        late[i] = SmartPtr<Inbox>(new Inbox);
        Bytes body;
        // Puts an id message in front. It makes just the message right behind it reliable, so in
        // the afterTakenPair case the pair is the taken message and the one under test stays
        // unreliable.
        if (cases[i].reliable || cases[i].afterTakenPair) {
            PutU32(body, SessionController::kReliableIdHeader);
            PutU32(body, 900u + static_cast<uint32_t>(i));
        }
        if (cases[i].afterTakenPair) {
            const Bytes taken = Message(kCode, {1});
            body.insert(body.end(), taken.begin(), taken.end());
        }
        const Bytes message = Message(cases[i].code, {7, static_cast<uint8_t>(i)});
        body.insert(body.end(), message.begin(), message.end());
        // The five datagrams wait in the queue until the first Update at 0 ms, so the holding time
        // of each begins there.
        ASSERT_TRUE(Queue(MakeDatagram(static_cast<uint16_t>(10 + i), body)));
    }
    bool added[kCases] = {};
    for (int32_t ms = 0; ms <= 6000; ms += 100) {
        for (size_t i = 0; i < kCases; ++i) {
            if (added[i] || cases[i].receiverAfterMs < 0 || ms < cases[i].receiverAfterMs) continue;
            // Registered before the tick of the same pass, so a receiver due at 4900 ms is there
            // when that tick looks for one, within the 5 s.
            controller->AddReceiver(SmartPtr<SessionController::EventBase>(
                new SessionController::Event<Inbox>(late[i], static_cast<int32_t>(cases[i].code))));
            added[i] = true;
        }
        controller->Update();
        clock.AdvanceMs(100);
    }
    for (size_t i = 0; i < kCases; ++i) {
        SCOPED_TRACE(cases[i].what);
        ASSERT_EQ(late[i]->items.size(), cases[i].delivered);
        if (cases[i].delivered) EXPECT_EQ(late[i]->items[0].payload, (Bytes{7, static_cast<uint8_t>(i)}));
    }
    // Two reliable messages held past 5 s and two unreliable ones dropped at once make four. Held
    // counts the three reliable ones, including the one that was delivered in the end.
    EXPECT_EQ(Session()->GetCounts().unreceived, 4u);
    EXPECT_EQ(Session()->GetCounts().held, 3u);
    EXPECT_EQ(inbox->items.size(), 1u);
}

TEST_F(SessionControllerTest, AnUnacknowledgedMessageIsResentAt700MsThen1000MsLongerEachTime) {
    // A failed link is reported for a host alone, so the remote must be one for HasFailedLink to
    // follow HasFailed below.
    remote->SetHost(true);
    const Bytes payload = {42};
    ASSERT_TRUE(controller->SendReliable(0, {remote->GetAddress()}, kCode, payload.data(), 1));
    // The counter names the next id, so the one just used lies one below it.
    const uint32_t id = controller->PeekNextReliableId() - 1;
    ASSERT_EQ(Flushed().size(), 1u);  // sent and registered now
    EXPECT_EQ(Session()->PendingCount(), 1u);
    // Whether the tick at that moment sent the pair again.
    auto resentAfter = [&](uint64_t ms) {
        // The wait is counted from the call before: after the resend at 701 ms the next comes at
        // 701 + 1701 = 2402 ms. The datagram is searched for the id itself, so other traffic would
        // not pass for a resend.
        clock.AdvanceMs(ms);
        controller->Update();
        const auto sent = Flushed();
        for (const Bytes& d : sent) {
            const auto messages = Messages(d);
            if (!messages.empty() && messages[0].first == SessionController::kReliableIdHeader &&
                LoadU32(messages[0].second.data()) == id)
                return true;
        }
        return false;
    };
    // The wait must be exceeded, not just reached: nothing at exactly 700 ms, the resend one
    // millisecond later.
    EXPECT_FALSE(resentAfter(700));
    EXPECT_TRUE(resentAfter(1));
    EXPECT_EQ(net::SessionResendCount(), 1);
    EXPECT_FALSE(resentAfter(1700));
    EXPECT_TRUE(resentAfter(1));
    // Resends 3 to 19 keep the link; the 20th wait is 20,700 ms: failed.
    int32_t wait = 2700;
    for (int resend = 3; resend <= 21; ++resend) {
        SCOPED_TRACE(resend);
        // The wait before resend n is 700 + (n - 1) * 1000 ms: 2700 for the third and 19,700 for
        // the twentieth, with which the link counts as failed. The 21st shows that resending goes
        // on even then.
        EXPECT_FALSE(resentAfter(static_cast<uint64_t>(wait)));
        EXPECT_TRUE(resentAfter(1));
        EXPECT_EQ(Session()->HasFailed(), resend >= 20);
        EXPECT_EQ(controller->HasFailedLink(), resend >= 20);
        wait += 1000;
    }
    // Its acknowledgement ends it.
    Bytes ack;
    PutU32(ack, SessionController::kAckHeader);
    PutU32(ack, id);
    Queue(MakeDatagram(1, ack));
    controller->Update();
    EXPECT_EQ(Session()->PendingCount(), 0u);
    // A minute is longer than the waits reached so far, so silence here means that the message is
    // gone from the pending list and not merely waiting.
    EXPECT_FALSE(resentAfter(60000));
    // Only a host's failed link counts.
    remote->SetHost(false);
    EXPECT_FALSE(controller->HasFailedLink());
}

TEST_F(SessionControllerTest, ThePeakOfBytesSentIsTakenOnceASecond) {
    const Bytes payload(300, 1);
    ASSERT_TRUE(controller->SendUnreliable(0, {remote->GetAddress()}, kCode, payload.data(), 300));
    ASSERT_EQ(Flushed().size(), 1u);
    // 8 bytes of datagram header, 4 of message header and 300 of payload; the count covers what
    // leaves, not the payload alone.
    EXPECT_EQ(Session()->GetBytesSent(), 312);
    clock.AdvanceMs(999);
    controller->Update();
    EXPECT_EQ(net::SessionPeakSendBytes(), 0);
    EXPECT_EQ(Session()->GetBytesSent(), 312);
    clock.AdvanceMs(1);
    controller->Update();
    EXPECT_EQ(net::SessionPeakSendBytes(), 312);
    EXPECT_EQ(Session()->GetBytesSent(), 0);
    controller->Update();
    // The figure is back at 0 by the next tick, although no time has passed, so it is not a
    // running maximum.
    EXPECT_EQ(net::SessionPeakSendBytes(), 0);
}

TEST_F(SessionControllerTest, ReceivedIdsAreForgottenAfter40Seconds) {
    auto pair = [](uint32_t id) {
        Bytes body;
        PutU32(body, SessionController::kReliableIdHeader);
        PutU32(body, id);
        const Bytes m = Message(kCode, {static_cast<uint8_t>(id)});
        body.insert(body.end(), m.begin(), m.end());
        return body;
    };
    Queue(MakeDatagram(1, pair(5)));
    controller->Update();
    // A resend of it (another datagram) is acknowledged and dropped.
    Queue(MakeDatagram(2, pair(5)));
    // The body and its checksum are the same as before, but sequence 2 has another ring entry, so
    // the datagram itself is not a repeat. It is the remembered id that stops a second delivery.
    controller->Update();
    EXPECT_EQ(inbox->items.size(), 1u);
    clock.AdvanceMs(40001);
    controller->Update();  // the prune timer has run out: the id goes
    EXPECT_EQ(Session()->ReceivedIdCount(), 0u);
    // Delivered a second time, as the id is no longer known: exactly-once holds only for resends
    // that come within the time an id is kept.
    Queue(MakeDatagram(3, pair(5)));
    controller->Update();
    EXPECT_EQ(inbox->items.size(), 2u);
}

// An in-memory wire between two channels that loses 20 % of the datagrams,
// doubles some and delays others by up to five ticks, from a fixed seed.
class LossyWire {
public:
    struct InFlight {
        // The tick from which the datagram may arrive.
        int tick;
        Bytes bytes;
    };
    // The seed fixes the rolls, but what they decide depends on the order of the calls: one for
    // the loss, one for the doubling and one delay per copy. Another roll in between changes the
    // whole run.
    explicit LossyWire(uint32_t seed) : m_state(seed) {}
    void Carry(std::vector<CapturedController::Sent> sent, int now) {
        for (auto& s : sent) {
            if (Roll() < 20) {
                ++lost;
                continue;
            }
            const int copies = Roll() < 10 ? 2 : 1;
            doubled += copies - 1;
            // Each copy rolls its own delay of 0 to 5 ticks, so a copy can arrive apart from its
            // twin and datagrams can overtake one another.
            for (int i = 0; i < copies; ++i) flight.push_back({now + static_cast<int>(Roll() % 6), s.bytes});
        }
    }
    // What arrives by this tick, in any order the delays gave.
    std::vector<Bytes> Arrivals(int now) {
        std::vector<Bytes> out;
        for (auto it = flight.begin(); it != flight.end();) {
            if (it->tick <= now) {
                out.push_back(std::move(it->bytes));
                // erase returns the entry after the removed one, so the iterator must not be moved
                // on in this branch.
                it = flight.erase(it);
            } else {
                ++it;
            }
        }
        return out;
    }
    std::vector<InFlight> flight;
    int lost = 0;
    int doubled = 0;

private:
    uint32_t Roll() {
        // The multiplication wraps at 32 bits by design. The low bits of such a generator repeat
        // after short periods, so the lowest eight are left out before the value is brought to 0
        // to 99.
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % 100;
    }
    uint32_t m_state;
};

// Two machines send 150 reliable messages each over lossy wires of fixed
// seeds; the second machine registers its receiver only at `receiverTick`
// (a session that starts later than its peer's). Every message must arrive
// exactly once.
void ExchangeOverLossyWires(int receiverTick) {
    net::ManualClock clock;
    net::ScopedClock scoped(clock);
    struct Machine {
        Users users;
        SmartPtr<CapturedController> controller = SessionController::MakeInstance<CapturedController>();
        SmartPtr<Inbox> inbox{new Inbox};
        Users::UserPtr peer;
    };
    Machine machines[2];
    for (int m = 0; m < 2; ++m) {
        const uint64_t self = m == 0 ? kStoreIdA : kStoreIdB;
        const uint64_t other = m == 0 ? kStoreIdB : kStoreIdA;
        // Numbered differently on each machine: slots 0 and 1 against 2 and 3.
        machines[m].users.SetNextId(100 * m);
        // Two more local members take the first two slots, so the second machine has itself and
        // its peer in slots 2 and 3. A channel that used the sender's slot numbers would find the
        // wrong member.
        if (m == 1) {
            AddStoreMember(machines[m].users, false, self);
            AddStoreMember(machines[m].users, false, self);
        }
        AddStoreMember(machines[m].users, false, self);
        machines[m].peer = AddStoreMember(machines[m].users, true, other);
        machines[m].peer->SetConnected();
        machines[m].users.AddObserver(machines[m].controller);
    }
    auto addReceiver = [&](int m) {
        machines[m].controller->AddReceiver(SmartPtr<SessionController::EventBase>(
            new SessionController::Event<Inbox>(machines[m].inbox, kCode)));
    };
    addReceiver(0);
    if (receiverTick <= 0) addReceiver(1);
    LossyWire wires[2] = {LossyWire(11), LossyWire(29)};
    constexpr uint32_t kMessages = 150;
    // How many messages a machine has sent so far, and at the same time the number written into
    // the next one.
    uint32_t sent[2] = {0, 0};
    int tick = 0;
    // Done when both inboxes have the expected count and no message still waits for its
    // acknowledgement. The count could be reached with duplicates; the map at the end tells those
    // apart.
    auto settled = [&] {
        for (const Machine& m : machines) {
            if (m.inbox->items.size() < kMessages) return false;
            if (m.controller->FindUserSession(m.peer->GetAddress())->PendingCount() != 0) return false;
        }
        return true;
    };
    // The limit of 20,000 ticks of 20 ms, 400 s on the manual clock, ends the run if a message
    // fails to arrive, and the check behind the loop reports it.
    for (; tick < 20000 && !settled(); ++tick) {
        clock.AdvanceMs(20);
        if (tick == receiverTick) addReceiver(1);
        for (int m = 0; m < 2; ++m) {
            Machine& self = machines[m];
            // The two machines send on different ticks, one message every 60 ms each, so the 150
            // are out after about 9 s.
            if (sent[m] < kMessages && tick % 3 == m) {
                Bytes payload;
                PutU32(payload, sent[m]++);
                // The number is followed by 1 to 150 filler bytes, as sent has already gone up by
                // one: payloads of 5 to 154 bytes, so datagrams fill up differently.
                payload.resize(4 + sent[m] % 200, 0xAB);
                ASSERT_TRUE(self.controller->SendReliable(0, {self.peer->GetAddress()}, kCode, payload.data(),
                                                          static_cast<uint32_t>(payload.size())));
            }
            // Update flushes what is due, the wire takes it, and what arrives goes into the other
            // machine's queue. Without delay, machine 1 handles machine 0's datagram in the same
            // tick, while the other way it waits for the next.
            self.controller->Update();
            wires[m].Carry(self.controller->Take(), tick);
            Machine& other = machines[1 - m];
            for (const Bytes& d : wires[m].Arrivals(tick))
                other.controller->QueuePacket(other.peer->GetAddress(), 0, d.data(), static_cast<uint32_t>(d.size()));
        }
    }
    ASSERT_TRUE(settled()) << "after " << tick << " ticks";
    // The wires did lose and double datagrams (one in ten is doubled; each
    // datagram collects its side's messages for up to 90 ms).
    EXPECT_GT(wires[0].lost + wires[1].lost, 20);
    EXPECT_GT(wires[0].doubled + wires[1].doubled, 5);
    for (const Machine& m : machines) {
        // Doubled datagrams must have been seen and dropped, and no message may have gone without
        // a receiver, even in the run where the receiver comes late.
        EXPECT_GT(m.controller->FindUserSession(m.peer->GetAddress())->GetCounts().repeated, 0u);
        EXPECT_EQ(m.controller->FindUserSession(m.peer->GetAddress())->GetCounts().unreceived, 0u);
        std::map<uint32_t, int> seen;
        for (const Delivery& d : m.inbox->items) {
            // The context is the peer's address in the receiving machine's own numbering, not the
            // one the sender has for itself.
            EXPECT_EQ(d.context, m.peer->GetAddress());
            ++seen[LoadU32(d.payload.data())];
        }
        EXPECT_EQ(seen.size(), kMessages);
        for (const auto& [n, count] : seen) EXPECT_EQ(count, 1) << "message " << n;
        EXPECT_FALSE(m.controller->FindUserSession(m.peer->GetAddress())->HasFailed());
    }
    // The observers are taken off before the lists and channels of both machines are destroyed.
    for (Machine& m : machines) m.users.ClearObservers();
}

TEST(SessionControllerPairTest, OverALossyWireEachReliableMessageArrivesOnce) { ExchangeOverLossyWires(0); }

// The first messages came while the second machine had no receiver for
// them (and were acknowledged, so they are never resent): they are held
// and handed on once the receiver is there, 2 s later.
TEST(SessionControllerPairTest, ReliableMessagesArrivingBeforeTheirReceiverAreHandedOnWhenItComes) {
    // Tick 100 falls at 101 * 20 = 2020 ms, well within the 5 s for which a reliable message is
    // held.
    ExchangeOverLossyWires(100);
}

TEST(SessionControllerPairTest, DetachingAMemberEndsItsSessionAndCloseEndsTheJob) {
    net::ManualClock clock;
    net::ScopedClock scoped(clock);
    Users users;
    auto controller = SessionController::MakeInstance<CapturedController>();
    users.AddObserver(controller);
    // Added after the channel was attached, so its session comes from the list telling its
    // observer of the new member.
    auto member = AddStoreMember(users, true, kStoreIdB);
    ASSERT_TRUE(controller->FindUserSession(member->GetAddress()));
    net::StepRecord step;
    // Step returns 0 while the job is to go on and 1 once it has ended, here in the first step
    // after Close.
    EXPECT_EQ(controller->Step(step), 0);
    ASSERT_TRUE(users.RemoveUser(member));
    EXPECT_FALSE(controller->FindUserSession(member->GetAddress()));
    // Removing the member from the list has already detached it through the observer, so a second
    // detach finds no session and says so.
    EXPECT_FALSE(controller->DetachUser(member));
    controller->Close();
    EXPECT_EQ(controller->Step(step), 1);
    users.ClearObservers();
}

}  // namespace
}  // namespace session_controller_test
