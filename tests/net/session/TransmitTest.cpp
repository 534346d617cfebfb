// Transmit channels and their buffers over a channel that keeps what it
// sent: codes, destinations, contexts, raw packets and the send threshold.
#include "net/session/Transmit.h"

#include <gtest/gtest.h>

#include "net/session/Clock.h"
#include "tests/net/session/SessionTestSupport.h"
#include "tests/support/TestSupport.h"

namespace transmit_test {
namespace {

using net::SessionController;
using net::UserAddress;
using net::Users;
using sessiontest::Bytes;
using sessiontest::CapturedController;
using sessiontest::Messages;
using sessiontest::AddStoreMember;
using net::Transmit;
using net::TransmitBuffer;
using tpk::ut::SmartPtr;

constexpr int32_t kRoomChannel = 2;

class TransmitTest : public ::testing::Test {
protected:
    void SetUp() override {
        controller = SessionController::MakeInstance<CapturedController>();
        users.AddObserver(controller);
        local = AddStoreMember(users, false, 0x0110000100000001ull);
        first = AddStoreMember(users, true, 0x0110000100000002ull);
        second = AddStoreMember(users, true, 0x0110000100000003ull);
        first->SetConnected();
        second->SetConnected();
    }
    void TearDown() override { users.ClearObservers(); }

    Users::UserList All() {
        Users::UserList all;
        users.GetUsers(all);
        return all;
    }
    // Every datagram flushed now, with its destination.
    std::vector<CapturedController::Sent> Flushed() {
        for (const auto& member : {first, second}) {
            if (member) {
                if (auto session = controller->FindUserSession(member->GetAddress())) session->Flush();
            }
        }
        return controller->Take();
    }

    net::ManualClock clock;
    net::ScopedClock scopedClock{clock};
    Users users;
    SmartPtr<CapturedController> controller;
    Users::UserPtr local, first, second;
};

TEST_F(TransmitTest, AChannelSendsItsKindsCodesToTheConnectedRemoteMembers) {
    const Bytes payload = {1, 2, 3};
    second->SetDisconnected();
    auto transmit = Transmit::Create(kRoomChannel, All(), controller);
    // Local and unconnected members never become destinations.
    std::vector<UserAddress> addresses;
    transmit->CollectAddresses(addresses);
    EXPECT_EQ(addresses, std::vector<UserAddress>{first->GetAddress()});
    second->SetConnected();
    transmit->CollectAddresses(addresses);
    EXPECT_EQ(addresses.size(), 1u);
    transmit->SetUsers(All());
    transmit->CollectAddresses(addresses);
    EXPECT_EQ(addresses, (std::vector<UserAddress>{first->GetAddress(), second->GetAddress()}));

    ASSERT_TRUE(transmit->SendUnreliable(1, payload.data(), 3));
    ASSERT_TRUE(transmit->SendReliable(17, payload.data(), 3));  // kind 17 is kind 1
    const auto sent = Flushed();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& s : sent) {
        const auto messages = Messages(s.bytes);
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_EQ(messages[0].first, (3u << 21) | 0x2100u);
        EXPECT_EQ(messages[1].first, SessionController::kReliableIdHeader);
        EXPECT_EQ(messages[2].first, (3u << 21) | 0x2100u);
        EXPECT_EQ(messages[2].second, payload);
    }
    EXPECT_EQ(Transmit::MessageCode(3, 5), 0x3500u);
    EXPECT_EQ(Transmit::MessageCode(2, 4), 0x2400u);
}

TEST_F(TransmitTest, TheSendingMembersLocalIndexIsTheContextFlag) {
    auto guest = AddStoreMember(users, false, 0x0110000100000001ull, 1, local->GetAddress());
    auto transmit = Transmit::Create(kRoomChannel, All(), controller);
    transmit->SetSendingUser(guest);
    ASSERT_TRUE(transmit->SendUnreliable(0, nullptr, 0));
    transmit->SetSendingUser(local);
    ASSERT_TRUE(transmit->SendUnreliable(0, nullptr, 0));
    const auto sent = Flushed();
    ASSERT_EQ(sent.size(), 2u);
    const auto messages = Messages(sent[0].bytes);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].first, 0x00102000u);
    EXPECT_EQ(messages[1].first, 0x00002000u);
}

TEST_F(TransmitTest, AChannelWithNobodyLeftSendsNothing) {
    first->SetDisconnected();
    second->SetDisconnected();
    auto none = Transmit::Create(kRoomChannel, All(), controller);
    EXPECT_FALSE(none->SendReliable(1, "x", 1));
    EXPECT_FALSE(none->SendRaw("x", 1));

    first->SetConnected();
    second->SetConnected();
    auto transmit = Transmit::Create(kRoomChannel, All(), controller);
    EXPECT_TRUE(transmit->SendUnreliable(1, "x", 1));
    ASSERT_TRUE(users.RemoveUser(first));
    ASSERT_TRUE(users.RemoveUser(second));
    first.Reset();
    second.Reset();
    EXPECT_FALSE(transmit->SendReliable(1, "x", 1));
    EXPECT_FALSE(transmit->SendUnreliable(1, "x", 1));
    EXPECT_FALSE(transmit->SendRaw("x", 1));
}

TEST_F(TransmitTest, RawBytesGoOutWithTheLeadByteToEachDestination) {
    auto transmit = Transmit::Create(kRoomChannel, All(), controller);
    const Bytes voice = {9, 8, 7};
    ASSERT_TRUE(transmit->SendRaw(voice.data(), 3));
    const auto sent = controller->Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].to, first->GetAddress());
    EXPECT_EQ(sent[1].to, second->GetAddress());
    for (const auto& s : sent) {
        EXPECT_TRUE(s.raw);
        EXPECT_EQ(s.bytes, (Bytes{5, 9, 8, 7}));
    }
    testsupport::TraceCapture trace;
    const Bytes big(SessionController::kMaxPacket, 1);
    EXPECT_FALSE(transmit->SendRaw(big.data(), static_cast<uint32_t>(big.size())));
    EXPECT_TRUE(trace.Contains("Transmit::SendRaw(channel 2 : 2048 bytes refused, at most 2047)"));
    EXPECT_TRUE(controller->Take().empty());
}

TEST_F(TransmitTest, ABufferSendsOnceItHoldsMoreThanItsThresholdOrWhenForced) {
    struct Case {
        const char* name;
        uint64_t bytes;
        bool force;
        bool withChannel;
        bool sent;
    };
    const Case kCases[] = {
        {"exactly the threshold", 250, false, true, false},
        {"one past it", 251, false, true, true},
        {"forced below it", 3, true, true, true},
        {"forced but empty", 0, true, true, false},
        {"no channel", 400, true, false, false},
    };
    auto transmit = Transmit::Create(kRoomChannel, All(), controller);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TransmitBuffer buffer(c.withChannel ? transmit : SmartPtr<Transmit>(), 4, 250, true);
        buffer.Stream().Seek(c.bytes);
        EXPECT_EQ(buffer.Send(c.force), c.sent);
        EXPECT_EQ(buffer.GetSentCount(), c.sent ? 1u : 0u);
        // A sent stream is emptied; one not sent keeps its bytes.
        EXPECT_EQ(buffer.Stream().Size(), c.sent ? 0u : c.bytes);
        const auto sent = Flushed();
        ASSERT_EQ(sent.size(), c.sent ? 2u : 0u);
        if (c.sent) {
            const auto messages = Messages(sent[0].bytes);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].first, (static_cast<uint32_t>(c.bytes) << 21) | 0x2400u);
        }
        buffer.Stream().Seek(0);
    }
}

// A channel's flush sends the open datagram of each of its destinations
// now; another machine's datagram waits for its 90 ms.
TEST_F(TransmitTest, AChannelsFlushSendsItsDestinationsOpenDatagramsNow) {
    Users::UserList one;
    one.Append(first);
    auto transmit = Transmit::Create(kRoomChannel, one, controller);
    const uint8_t payload[4] = {7, 0, 0, 0};
    ASSERT_TRUE(controller->SendUnreliable(0, {first->GetAddress(), second->GetAddress()}, 0x2300, payload, 4));
    transmit->Flush();
    auto sent = controller->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, first->GetAddress());
    clock.AdvanceMs(SessionController::kFlushMs);
    controller->Update();
    sent = controller->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, second->GetAddress());
}

TEST_F(TransmitTest, ABufferWithoutAChannelKeepsItsBytesUntilOneIsSetAndFlushesAtItsEnd) {
    auto transmit = Transmit::Create(kRoomChannel, All(), controller);
    {
        TransmitBuffer buffer({}, 5, 300, false);
        ASSERT_TRUE(buffer.Stream().WriteInt(1234));
        EXPECT_FALSE(buffer.Send(true));
        buffer.SetTransmit(transmit);
        EXPECT_TRUE(buffer.Send(true));
        ASSERT_TRUE(buffer.Stream().WriteInt(-7));
    }
    const auto sent = Flushed();
    ASSERT_EQ(sent.size(), 2u);
    const auto messages = Messages(sent[0].bytes);
    // Two reliable pairs: the forced send and the one at the buffer's end.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[1].first & 0xFFFFFu, 0x2500u);
    EXPECT_EQ(messages[3].first & 0xFFFFFu, 0x2500u);
    tpk::SerialStream last(messages[3].second.data(), messages[3].second.size());
    EXPECT_EQ(last.ReadInt(), -7);
}

}  // namespace
}  // namespace transmit_test
