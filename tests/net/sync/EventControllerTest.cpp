// The game event channel on its own: the serial counter, the record's
// encoding, the reader's limits (block lengths, broken items, unknown kinds),
// the order in which one update runs pending events, the timeout counted
// from an event's last activity, the bounds of what one sender can leave
// pending and the quiet expiry of the kinds that never finish. A controller
// without a session: it creates and runs events but sends nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/session/Clock.h"
#include "net/sync/EventController.h"
#include "net/sync/GameEvents.h"
#include "tests/support/TestSupport.h"

namespace event_controller_test {
namespace {

using net::EventBase;
using net::EventController;
using net::EventKey;

constexpr int16_t kProbeKind = 50;
constexpr uint64_t kSenderA = 0x0000000100000000ull;

struct Call {
    int32_t serial;
    int32_t mode;
    uint64_t size;
    int32_t revision;
};

// An event kind that records every Execute and never finishes by itself.
class ProbeEvent final : public EventBase {
public:
    ProbeEvent(const InitParam& param, int32_t timeoutMs) : EventBase(param, timeoutMs) {}
    uint64_t Execute(const uint64_t* sender, int32_t mode, const uint8_t* data, uint64_t size) override {
        (void)sender;
        (void)data;
        s_calls->push_back({GetKey().serial, mode, size, GetRevision()});
        return size;
    }
    static inline std::vector<Call>* s_calls = nullptr;
};

class ProbeFactory final : public EventBase::FactoryBase {
public:
    explicit ProbeFactory(int32_t timeoutMs) : m_timeout(timeoutMs) {}
    int16_t TypeId() const override { return kProbeKind; }
    net::EventPtr Create(const EventBase::InitParam& param) override { return Make<ProbeEvent>(param, m_timeout); }

private:
    int32_t m_timeout;
};

class EventControllerTest : public ::testing::Test {
protected:
    explicit EventControllerTest(int32_t timeoutMs = 10000) {
        ProbeEvent::s_calls = &calls;
        controller.RegisterFactory(std::make_shared<ProbeFactory>(timeoutMs));
        net::RegisterRoomEventFactories(controller);
    }
    ~EventControllerTest() override { ProbeEvent::s_calls = nullptr; }

    // The deliveries (mode 1) of the last update, as serials.
    std::vector<int32_t> Delivered() const {
        std::vector<int32_t> out;
        for (const Call& c : calls)
            if (c.mode == EventBase::kDelivered) out.push_back(c.serial);
        return out;
    }
    void Receive(const tpk::SerialStream& message, uint64_t sender = kSenderA) {
        controller.OnReceive(sender, message.Data(), message.Size());
    }

    net::ManualClock clock;
    net::ScopedClock scopedClock{clock};
    std::vector<Call> calls;
    EventController controller{tpk::ut::WeakPtr<net::ISession>(), 3};
};

void Record(tpk::SerialStream& message, int16_t kind, int32_t serial, uint64_t size, int32_t revision = 0) {
    const std::vector<uint8_t> payload(size, 0x5A);
    ASSERT_TRUE(EventController::EncodeRecord(message, kind, serial, revision, payload.data(), payload.size()));
}

TEST_F(EventControllerTest, SerialsRunTo0x7FFFFFFEAndStartAgainAt1) {
    controller.SetNextSerial(0x7FFFFFFE);
    const auto last = controller.Post(kProbeKind, nullptr, 0);
    const auto next = controller.Post(kProbeKind, nullptr, 0);
    ASSERT_TRUE(last && next);
    EXPECT_EQ(last->event->GetKey().serial, 0x7FFFFFFE);
    EXPECT_EQ(next->event->GetKey().serial, 1);
    EXPECT_EQ(next->event->GetKey().sender, net::kLocalUserId);
    EXPECT_TRUE(next->event->IsLocal());
    // Created and run once (mode 0), though no session took a record.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].mode, EventBase::kCreated);
    EXPECT_EQ(controller.PendingCount(), 2u);
    // Half of an unreliable payload counts as sent.
    controller.TakeWrittenBytes();
    const std::vector<uint8_t> bytes(31, 1);
    controller.PostUnreliable(kProbeKind, bytes.data(), bytes.size());
    controller.Post(kProbeKind, bytes.data(), bytes.size());
    EXPECT_EQ(controller.TakeWrittenBytes(), 15 + 31);
    EXPECT_EQ(controller.TakeWrittenBytes(), 0);
}

TEST_F(EventControllerTest, TheRecordsKindTakesTwoBytesFor100AndOneFor9) {
    struct Case {
        int16_t kind;
        uint64_t kindBytes;
    };
    for (const Case c : {Case{100, 2}, Case{101, 2}, Case{9, 1}, Case{-14, 1}}) {
        SCOPED_TRACE(c.kind);
        tpk::SerialStream message;
        Record(message, c.kind, 1, 2);
        tpk::SerialStream read(message);
        EXPECT_EQ(read.ReadInt(), c.kind);
        EXPECT_EQ(read.Cursor(), c.kindBytes);
        // serial 1 and revision 0 take a byte each; the block its head and bytes.
        EXPECT_EQ(message.Size(), c.kindBytes + 1 + 1 + 2 + 2);
    }
    tpk::SerialStream refused;
    const std::vector<uint8_t> big(1501, 0);
    EXPECT_FALSE(EventController::EncodeRecord(refused, 9, 1, 0, big.data(), big.size()));
    EXPECT_EQ(refused.Size(), 0u);
}

TEST_F(EventControllerTest, APayloadOf1500BytesIsDeliveredAnd1501EndsTheMessage) {
    tpk::SerialStream message;
    Record(message, kProbeKind, 1, 1500);
    // 1501 bytes: the writer refuses them, so the items are written by hand.
    message.WriteInt(kProbeKind);
    message.WriteInt(2);
    message.WriteInt8(0);
    const std::vector<uint8_t> big(1501, 0x33);
    ASSERT_TRUE(message.WriteBytes(big.data(), big.size()));
    Record(message, kProbeKind, 3, 1);
    Receive(message);
    controller.Update();
    EXPECT_EQ(Delivered(), std::vector<int32_t>({1}));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[1].size, 1500u);
    EXPECT_EQ(controller.GetRejectedCount(), 1u);
}

// A payload no record or message can carry makes no event and returns no
// entry, so no caller takes it for sent; one that fits does.
TEST_F(EventControllerTest, APayloadOverItsLimitMakesNoEventAndReturnsNothing) {
    struct Case {
        uint64_t size;
        bool unreliable;
        bool sent;
    };
    const Case cases[] = {
        {700, true, true},     // under the unreliable message limit (740)
        {760, true, false},    // over it, though under the record's 1500
        {1300, false, true},   // under the reliable message limit (1388)
        {1450, false, false},  // over it
        {1501, false, false},  // over the record's limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << (c.unreliable ? " unreliable" : " reliable"));
        calls.clear();
        const size_t pending = controller.PendingCount();
        const std::vector<uint8_t> bytes(c.size, 0x44);
        testsupport::TraceCapture trace;
        const auto entry = c.unreliable ? controller.PostUnreliable(kProbeKind, bytes.data(), bytes.size())
                                        : controller.Post(kProbeKind, bytes.data(), bytes.size());
        EXPECT_EQ(static_cast<bool>(entry), c.sent);
        EXPECT_EQ(controller.PendingCount(), pending + (c.sent ? 1 : 0));
        EXPECT_EQ(calls.size(), c.sent ? 1u : 0u) << "an event was made";
        EXPECT_EQ(trace.Contains("EventController::Post( event of kind 50 with " + std::to_string(c.size) +
                                 " bytes refused )"),
                  !c.sent);
    }
}

TEST_F(EventControllerTest, BrokenItemsEndTheMessageAndKeepWhatWasReadBefore) {
    struct Case {
        const char* name;
        std::vector<uint8_t> tail;
    };
    const Case kCases[] = {
        {"negative block length", {0xB0, 0x01}},
        {"block past the bytes left", {0xA0, 0x40, 0x01}},
        {"block head cut", {0xA0}},
        {"a value item where the block goes", {0x05, 0x01}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        tpk::SerialStream message;
        Record(message, kProbeKind, 100, 3);
        std::vector<uint8_t> bytes(message.Data(), message.Data() + message.Size());
        // kind 50 is a 13-bit item: head 0x20, then 0x32.
        bytes.insert(bytes.end(), {0x20, 0x32, 0x02, 0x00});
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        tpk::SerialStream after;
        Record(after, kProbeKind, 101, 1);
        bytes.insert(bytes.end(), after.Data(), after.Data() + after.Size());
        controller.OnReceive(kSenderA + 1, bytes.data(), bytes.size());
        controller.Update();
        EXPECT_EQ(Delivered(), std::vector<int32_t>({100}));
        EXPECT_FALSE(controller.HasPending(EventKey{2, kSenderA + 1}));
        controller.Update();
    }
}

TEST_F(EventControllerTest, ARecordOfAKindWithoutFactoryIsSkipped) {
    tpk::SerialStream message;
    Record(message, 5, 1, 4);
    Record(message, kProbeKind, 2, 4);
    Receive(message);
    EXPECT_FALSE(controller.HasPending(EventKey{1, kSenderA}));
    controller.Update();
    EXPECT_EQ(Delivered(), std::vector<int32_t>({2}));
}

TEST_F(EventControllerTest, OneUpdateRunsASendersEventsBySerialAndEachRecordInArrivalOrder) {
    tpk::SerialStream message;
    Record(message, kProbeKind, 5, 1);
    Record(message, kProbeKind, -3, 1);
    Record(message, kProbeKind, 2, 1, 1);
    Record(message, kProbeKind, 2, 2, 2);
    Receive(message);
    EXPECT_EQ(controller.PendingCount(), 3u);
    calls.clear();
    controller.Update();
    EXPECT_EQ(Delivered(), std::vector<int32_t>({-3, 2, 2, 5}));
    // The two records of serial 2 reached one event in order, each with its revision.
    ASSERT_EQ(calls.size(), 7u);  // four deliveries and a tick for each of three events
    EXPECT_EQ(calls[2].serial, 2);
    EXPECT_EQ(calls[2].revision, 1);
    EXPECT_EQ(calls[3].revision, 2);
    EXPECT_EQ(calls[3].size, 2u);
}

class EventTimeoutTest : public EventControllerTest {};

TEST_F(EventTimeoutTest, AnEventFedEveryFiveSecondsNeverTimesOutAndOneLeftAloneDoesAt10000Ms) {
    for (int32_t i = 0; i < 6; ++i) {
        tpk::SerialStream message;
        Record(message, kProbeKind, 9, 1);
        Receive(message);
        controller.Update();
        clock.AdvanceMs(5000);
    }
    EXPECT_TRUE(controller.HasPending(EventKey{9, kSenderA}));
    EXPECT_FALSE(controller.HasTimedOut());
    // 5,000 ms since the last record, then 9,999: still ticking.
    controller.Update();
    clock.AdvanceMs(4999);
    controller.Update();
    EXPECT_FALSE(controller.HasTimedOut());
    testsupport::TraceCapture trace;
    clock.AdvanceMs(1);
    calls.clear();
    controller.Update();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].mode, EventBase::kTimedOut);
    EXPECT_TRUE(controller.HasTimedOut());
    EXPECT_EQ(controller.GetStatusText(), std::u16string(u"timeout event"));
    EXPECT_TRUE(trace.Contains("Failed=timeout event"));
    // It leaves the table at the next update; the controller goes on and
    // answers complete, not failed.
    EXPECT_TRUE(controller.HasPending(EventKey{9, kSenderA}));
    controller.Update();
    EXPECT_FALSE(controller.HasPending(EventKey{9, kSenderA}));
    tpk::SerialStream again;
    Record(again, kProbeKind, 10, 1);
    Receive(again);
    EXPECT_TRUE(controller.HasPending(EventKey{10, kSenderA}));
}

TEST_F(EventControllerTest, ARecordWhoseKeyLeftTheTableMakesANewEvent) {
    tpk::SerialStream message;
    Record(message, kProbeKind, 4, 1);
    Receive(message);
    EXPECT_TRUE(controller.HasPending(EventKey{4, kSenderA}));
    // A system request finishes after its delivery and leaves at the next update.
    tpk::SerialStream request;
    const uint8_t payload[2] = {0, 2};
    ASSERT_TRUE(EventController::EncodeRecord(request, net::kEventSystem, 8, 0, payload, 2));
    Receive(request);
    controller.Update();
    EXPECT_TRUE(controller.HasPending(EventKey{8, kSenderA}));
    controller.Update();
    EXPECT_FALSE(controller.HasPending(EventKey{8, kSenderA}));
    Receive(request);
    EXPECT_TRUE(controller.HasPending(EventKey{8, kSenderA}));
}

TEST_F(EventControllerTest, OneSendersPendingEventsOfAKindStopAtTheCap) {
    constexpr uint32_t kCap = EventController::kMaxPendingPerSender;
    constexpr uint64_t kSenderB = kSenderA + 1;
    testsupport::TraceCapture trace;
    // Synchronisation-point carriers never finish: each new serial would
    // stay pending.
    for (int32_t serial = 1; serial <= static_cast<int32_t>(kCap) + 44; ++serial) {
        tpk::SerialStream message;
        Record(message, net::kEventSynchronizeGate, serial, 2);
        Receive(message);
    }
    EXPECT_EQ(controller.PendingFrom(kSenderA, net::kEventSynchronizeGate), kCap);
    EXPECT_EQ(controller.PendingCount(), kCap);
    EXPECT_EQ(controller.GetRefusedCount(), 44u);
    EXPECT_TRUE(controller.HasPending(EventKey{static_cast<int32_t>(kCap), kSenderA}));
    EXPECT_FALSE(controller.HasPending(EventKey{static_cast<int32_t>(kCap) + 1, kSenderA}));
    // One line for the burst, the next a second later at the earliest.
    const auto refusalLines = [&] {
        size_t n = 0;
        for (const std::string& line : trace.Lines()) n += line.find("events of kind 4 pending") != std::string::npos;
        return n;
    };
    EXPECT_EQ(refusalLines(), 1u);
    // Another sender, another kind and the same keys again are not held back.
    tpk::SerialStream others;
    Record(others, net::kEventSynchronizeGate, 1, 2);
    Receive(others, kSenderB);
    tpk::SerialStream probe;
    Record(probe, kProbeKind, 5000, 1);
    Record(probe, net::kEventSynchronizeGate, 7, 1);
    Receive(probe);
    EXPECT_TRUE(controller.HasPending(EventKey{1, kSenderB}));
    EXPECT_TRUE(controller.HasPending(EventKey{5000, kSenderA}));
    EXPECT_EQ(controller.GetRefusedCount(), 44u);
    const auto refuseOneMore = [&](int32_t serial) {
        tpk::SerialStream m;
        Record(m, net::kEventSynchronizeGate, serial, 1);
        Receive(m);
    };
    clock.AdvanceMs(999);
    refuseOneMore(90000);
    EXPECT_EQ(refusalLines(), 1u);
    clock.AdvanceMs(1);
    refuseOneMore(90001);
    EXPECT_EQ(refusalLines(), 2u);
    // The line tells of the 43 held back after the first, and these two.
    EXPECT_TRUE(trace.Contains("45 refused since the last line"));
}

TEST_F(EventControllerTest, RecordsWaitingForOneEventStopAt64) {
    tpk::SerialStream message;
    for (int i = 0; i < 70; ++i) Record(message, kProbeKind, 3, 1, i);
    Receive(message);
    calls.clear();
    controller.Update();
    EXPECT_EQ(Delivered().size(), EventController::kMaxRecordsPerEvent);
    EXPECT_EQ(controller.GetRefusedCount(), 70u - EventController::kMaxRecordsPerEvent);
    // The next update's records are taken again.
    tpk::SerialStream more;
    Record(more, kProbeKind, 3, 1);
    Receive(more);
    calls.clear();
    controller.Update();
    EXPECT_EQ(Delivered().size(), 1u);
}

TEST_F(EventControllerTest, OneSendersRecordsBetweenTwoUpdatesStopAt512) {
    constexpr uint32_t kBudget = EventController::kMaxRecordsPerSender;
    // Twenty events of thirty records each: the 513th record is refused.
    tpk::SerialStream message;
    for (int32_t serial = 1; serial <= 20; ++serial)
        for (int32_t i = 0; i < 30; ++i) Record(message, kProbeKind, serial, 1, i);
    Receive(message);
    EXPECT_EQ(controller.GetRefusedCount(), 600u - kBudget);
    tpk::SerialStream other;
    Record(other, kProbeKind, 1, 1);
    Receive(other, kSenderA + 1);
    calls.clear();
    controller.Update();
    EXPECT_EQ(Delivered().size(), kBudget + 1);
    // The next update's budget is whole again.
    Receive(other);
    EXPECT_EQ(controller.GetRefusedCount(), 600u - kBudget);
}

TEST_F(EventControllerTest, ASynchronisationCarrierQuietFor60000MsExpiresWithoutFailingTheController) {
    tpk::SerialStream first;
    Record(first, net::kEventSynchronizeGate, 12, 2);
    Receive(first);
    controller.Update();
    // A record after 30 s keeps it; 59,999 ms after that it still ticks.
    clock.AdvanceMs(30000);
    Receive(first);
    controller.Update();
    clock.AdvanceMs(59999);
    controller.Update();
    EXPECT_TRUE(controller.HasPending(EventKey{12, kSenderA}));
    EXPECT_EQ(controller.GetExpiredCount(), 0u);
    clock.AdvanceMs(1);
    controller.Update();
    controller.Update();
    EXPECT_FALSE(controller.HasPending(EventKey{12, kSenderA}));
    EXPECT_EQ(controller.GetExpiredCount(), 1u);
    EXPECT_FALSE(controller.HasTimedOut());
    // Its place under the cap is free again.
    EXPECT_EQ(controller.PendingFrom(kSenderA, net::kEventSynchronizeGate), 0u);
}

}  // namespace
}  // namespace event_controller_test
