// The room session's own rules over a channel that keeps what it sent: the
// host watch, kicks, chat states, attaching twice, the parameter exchange's
// passes and the room chat (sending, receiving, delivery to observers).
#include "net/session/Room.h"

#include <gtest/gtest.h>

#include "net/session/UserTextPairList.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/data/SerialStream.h"
#include "net/session/Clock.h"
#include "net/session/Parameters.h"
#include "net/session/RoomChat.h"
#include "net/session/RoomExchange.h"
#include "net/session/SessionManagerImpl.h"
#include "net/session/Transmit.h"
#include "net/session/VoiceChat.h"
#include "platform/store/Store.h"
#include "tests/net/session/SessionTestSupport.h"

namespace room_session_test {
namespace {

using net::IRoom;
using net::SessionController;
using net::Transmit;
using net::UserAddress;
using net::Users;
using sessiontest::Bytes;
using sessiontest::CapturedController;
using tpk::ut::SmartPtr;

constexpr uint64_t kLocalId = 0x0110000100000001ull;
constexpr uint64_t kPeerId = 0x0110000100000002ull;
constexpr uint64_t kOtherId = 0x0110000100000003ull;

// What the room asks of the facade, set by each test.
struct Switches {
    bool chatAllowed = true;
    bool chatFlag = true;
    bool restricted = false;
};
Switches g_switches;

void InstallServices() {
    net::RoomServices services;
    services.chatEnabled = [] { return g_switches.chatFlag; };
    services.isChatEnabled = [] { return g_switches.chatAllowed; };
    services.isFreeTextRestricted = [] { return g_switches.restricted; };
    net::SetRoomServices(services);
}

// A room of no store: its channels go to the captured controller, kicks and
// leaves are counted.
class TestRoom final : public IRoom {
public:
    explicit TestRoom(const InitParam& record) : IRoom(record) {}
    bool Start() override { return true; }
    void Stop() override {}
    SmartPtr<Transmit> CreateTransmit(const Users::UserList& members) override {
        const auto controller = GetController();
        return controller ? Transmit::Create(kChannel, members, controller) : SmartPtr<Transmit>();
    }
    SmartPtr<Transmit> CreateTransmitToUser(const Users::UserPtr& member) override {
        Users::UserList one;
        if (member) one.Append(member);
        return CreateTransmit(one);
    }
    SmartPtr<Transmit> CreateTransmitToAll() override {
        Users::UserList all;
        GetUsers(all);
        return CreateTransmit(all);
    }
    void KickUser(const Users::UserPtr& member) override { kicked.push_back(member); }
    SmartPtr<Leave> DisconnectRoom() override {
        ++leaves;
        return {};
    }
    int32_t GetPublicSlots() override { return 0; }
    int32_t GetPrivateSlots() override { return 0; }
    bool HasHostChanged() override { return false; }
    SmartPtr<net::AsyncObject<Game>> StartGame(const Users::UserList&) override { return {}; }
    void PublishProperties() override { ++published; }

    using IRoom::AttachController;
    using IRoom::DetachController;
    void SetHostLossOnce(uint8_t value) { m_hostLossOnce.store(value); }
    void MarkAllPublished() {
        tpk::th::ScopedLeave guard(m_settingsLock);
        for (auto& entry : m_properties) entry.second.published = true;
    }

    std::vector<Users::UserPtr> kicked;
    int leaves = 0;
    int published = 0;
};

// Keeps what the chat delivered.
struct Received {
    UserAddress sender;
    int32_t kind;
    std::string body;
};
class Observer final : public IRoom::ChatObserver {
public:
    void OnMessage(const UserAddress& sender, int32_t kind, const uint8_t* body, uint32_t length) override {
        got.push_back({sender, kind, std::string(reinterpret_cast<const char*>(body), length)});
    }
    std::vector<Received> got;
};

// A remote member whose chat text every local player has blocked.
class BlockedMember final : public Users::User {
public:
    BlockedMember(Users& owner, const Users::UserInit& record) : User(owner, record) {}
    std::u16string GetName() const override { return u"blocked"; }
    std::u16string GetDisplayName() const override { return u"blocked"; }
    bool IsBlockedFor(const Users::UserPtr&) const override { return true; }
    bool WriteIdentity(tpk::SerialStream&) const override { return false; }
    bool MatchesIdentity(const void*, size_t) const override { return false; }
    std::string GetKey() const override { return "blocked"; }
    uint64_t GetStoreId() const override { return 99; }
    bool IsFriend(const Users::UserPtr&) const override { return false; }
    int32_t GetLocalIndex() const override { return 0; }
    static Users::UserPtr Create(Users& owner, const Users::UserInit& record) { return Make<BlockedMember>(owner, record); }
};

Bytes ChatPayload(int64_t guest, int64_t kind, const std::string& body) {
    tpk::SerialStream stream;
    stream.WriteInt(static_cast<int32_t>(guest));
    stream.WriteInt(static_cast<int32_t>(kind));
    stream.WriteBytes(body.data(), body.size());
    return Bytes(stream.Data(), stream.Data() + stream.Size());
}

class RoomSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_switches = {};
        InstallServices();
        net::ISession::InitParam record;
        room = net::ISession::Make<TestRoom>(record);
        users = room->GetUserList();
        local = sessiontest::AddStoreMember(*users, false, kLocalId);
        peer = sessiontest::AddStoreMember(*users, true, kPeerId);
        controller = SessionController::MakeInstance<CapturedController>();
    }
    void TearDown() override {
        room.Reset();
        net::SetRoomServices(net::RoomServices{});
    }
    void Attach() {
        room->AttachController(SmartPtr<SessionController>(controller));
        peer->SetConnected();
    }
    // The messages of one code flushed to the member now: {header, payload}.
    std::vector<std::pair<uint32_t, Bytes>> Sent(const Users::UserPtr& to, uint32_t code) {
        if (auto session = controller->FindUserSession(to->GetAddress())) session->Flush();
        std::vector<std::pair<uint32_t, Bytes>> out;
        for (const auto& sent : controller->Take()) {
            if (sent.raw || !(sent.to == to->GetAddress())) continue;
            for (const auto& message : sessiontest::Messages(sent.bytes))
                if (SessionController::CodeMatches(message.first, static_cast<int32_t>(code))) out.push_back(message);
        }
        return out;
    }
    void ReceiveChat(const Users::UserPtr& from, const Bytes& payload) {
        int32_t result = 0;
        room->GetChat()->Receive(from->GetAddress(), result, 0, payload.data(), static_cast<uint32_t>(payload.size()));
    }

    net::ManualClock clock;
    net::ScopedClock scopedClock{clock};
    SmartPtr<TestRoom> room;
    SmartPtr<Users> users;
    Users::UserPtr local, peer;
    SmartPtr<CapturedController> controller;
};

// ---- Host watch ------------------------------------------------------------------

TEST_F(RoomSessionTest, HostWatchLeavesOnlyWhenNoHostWasSeenFor5000Ms) {
    struct Case {
        const char* name;
        bool twoHosts;        // a second member holds the flag too
        bool hostLeaves;      // the host's link goes down after the room is live
        bool linkFails;       // the handled mark is set (a failed link to the host)
        uint8_t hostLossOnce;
        int32_t waitMs;
        int leavesAfterWait;
        int leavesAfterMore;  // one more frame step 1 ms later
    };
    const Case kCases[] = {
        {"host stays connected", false, false, false, 1, 60000, 0, 0},
        {"two host flags: no host", true, false, false, 1, 5000, 1, 1},
        {"two host flags, 1 ms short", true, false, false, 1, 4999, 0, 1},
        {"host disconnects", false, true, false, 1, 5000, 1, 1},
        {"host disconnects, once mark clear: every step", false, true, false, 0, 5000, 1, 2},
        {"host lost after a failed link: no leave while once", false, true, true, 1, 5000, 0, 0},
        {"failed link, once mark clear", false, true, true, 0, 5000, 1, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        peer->SetConnected();
        peer->SetHost(true);
        room->SetHostLossOnce(c.hostLossOnce);
        room->UpdateRoom();  // sees the host: live
        if (c.twoHosts) local->SetHost(true);
        if (c.hostLeaves) peer->SetDisconnected();
        if (c.linkFails) room->BeginRequest(), room->leaves = 0;
        clock.AdvanceMs(static_cast<uint64_t>(c.waitMs));
        room->UpdateRoom();
        EXPECT_EQ(room->leaves, c.leavesAfterWait);
        clock.AdvanceMs(1);
        room->UpdateRoom();
        EXPECT_EQ(room->leaves, c.leavesAfterMore);
        if (c.leavesAfterWait > 0) EXPECT_TRUE(room->IsHostLossHandled());
        TearDown();
    }
}

TEST_F(RoomSessionTest, AFailedLinkToTheHostLeavesTheRoomAsLostAtThe20thResend) {
    Attach();
    peer->SetHost(true);
    room->UpdateRoom();
    const uint8_t byte = 1;
    ASSERT_TRUE(room->CreateTransmitToUser(peer)->SendReliable(1, &byte, 1));
    controller->Update();  // flushed after its 90 ms at the latest: sent once
    clock.AdvanceMs(90);
    controller->Update();
    // Never acknowledged: resent after 700 ms, then waits 1000 ms longer
    // each time; the host watch alone never fires, the host stays present.
    int32_t wait = 700;
    for (int resend = 1; resend <= 20; ++resend) {
        SCOPED_TRACE(resend);
        clock.AdvanceMs(static_cast<uint64_t>(wait) + 1);
        controller->Update();
        wait += 1000;
        room->UpdateRoom();
        EXPECT_EQ(room->leaves, resend >= 20 ? 1 : 0);
        EXPECT_EQ(room->IsConnectionLost(), resend >= 20);
    }
    // Some 204 s after the send; the room left once and stays lost.
    clock.AdvanceMs(5000);
    room->UpdateRoom();
    EXPECT_EQ(room->leaves, 1);
    EXPECT_TRUE(room->IsHostLossHandled());
}

TEST_F(RoomSessionTest, ARoomThatNeverSawAHostDoesNotLeave) {
    room->UpdateRoom();
    clock.AdvanceMs(60000);
    room->UpdateRoom();
    EXPECT_EQ(room->leaves, 0);
    // The first host seen starts the watch from then.
    peer->SetConnected();
    peer->SetHost(true);
    room->UpdateRoom();
    peer->SetHost(false);
    clock.AdvanceMs(4999);
    room->UpdateRoom();
    EXPECT_EQ(room->leaves, 0);
    clock.AdvanceMs(1);
    room->UpdateRoom();
    EXPECT_EQ(room->leaves, 1);
}

// ---- Kick, chat states, chat partners -----------------------------------------------

TEST_F(RoomSessionTest, AKickOfAGuestGoesToItsOwnerAndLocalMembersAreNotKicked) {
    const Users::UserPtr guest = sessiontest::AddStoreMember(*users, true, kPeerId, 1, peer->GetAddress());
    const Users::UserPtr stray = sessiontest::AddStoreMember(*users, true, kOtherId, 1, UserAddress{77, 3});
    room->Kick(local);
    room->Kick(stray);
    room->Kick(Users::UserPtr());
    EXPECT_TRUE(room->kicked.empty());
    room->Kick(guest);
    room->Kick(peer);
    ASSERT_EQ(room->kicked.size(), 2u);
    EXPECT_EQ(room->kicked[0].Get(), peer.Get());
    EXPECT_EQ(room->kicked[1].Get(), peer.Get());
}

TEST_F(RoomSessionTest, ChatStatesAreZeroFourOneOrTwoAndNeverThree) {
    auto voice = room->GetVoiceChat();
    ASSERT_TRUE(voice);
    voice->AddSpeaker(peer);
    struct Case {
        const char* name;
        bool chatAllowed;
        bool muted;
        bool askLocal;
        bool askNone;
        int32_t state;
    };
    const Case kCases[] = {
        {"no member", true, false, false, true, 0},
        {"chat off", false, false, false, false, 4},
        {"chat off, local member", false, false, true, false, 4},
        {"local member without a microphone", true, false, true, false, 0},
        {"muted", true, true, false, false, 1},
        {"not muted", true, false, false, false, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_switches.chatAllowed = c.chatAllowed;
        voice->SetMuted(peer, c.muted ? 1 : 0);
        const Users::UserPtr asked = c.askNone ? Users::UserPtr() : c.askLocal ? local : peer;
        EXPECT_EQ(room->GetChatStateOfUser(asked), c.state);
    }
    // A member the voice chat does not know is not muted.
    g_switches.chatAllowed = true;
    EXPECT_EQ(room->GetChatStateOfUser(sessiontest::AddStoreMember(*users, true, kOtherId)), 2);
    EXPECT_EQ(room->IsChatPartner(local), 1);
    EXPECT_EQ(room->IsChatPartner(peer), 0);  // no store member counts another a friend
}

// ---- Attaching -----------------------------------------------------------------------

TEST_F(RoomSessionTest, AttachingTwiceClosesTheFirstChannelAndWithdrawsItsReceivers) {
    Attach();
    ASSERT_TRUE(room->GetChat());
    ASSERT_TRUE(room->GetExchange());
    EXPECT_EQ(controller->ReceiverCount(), 2u);
    const auto firstChat = room->GetChat();
    const auto firstExchange = room->GetExchange();
    auto second = SessionController::MakeInstance<CapturedController>();
    room->AttachController(SmartPtr<SessionController>(second));
    EXPECT_TRUE(controller->IsClosed());
    EXPECT_EQ(controller->ReceiverCount(), 0u);
    EXPECT_TRUE(firstChat->IsFinished());
    EXPECT_TRUE(firstExchange->IsFinished());
    EXPECT_EQ(second->ReceiverCount(), 2u);
    EXPECT_NE(room->GetChat().Get(), firstChat.Get());
    room->DetachController();
    EXPECT_FALSE(room->GetChat());
    EXPECT_EQ(room->SendChat(local, 0, reinterpret_cast<const uint8_t*>("x"), 1), 0);
}

// ---- Properties -----------------------------------------------------------------------

TEST_F(RoomSessionTest, PropertyChangesApplyOnTheWorkerAndWaitToBePublished) {
    net::SessionManagerImpl manager;
    ASSERT_TRUE(manager.Start());
    net::ISession::InitParam record;
    record.manager = &manager;
    auto worked = net::ISession::Make<TestRoom>(record);
    worked->SetProperty(7, net::PropertyValue::Integer(1));
    worked->MarkAllPublished();
    net::PropertyMap changes;
    changes[7] = net::PropertyValue::Float(2.5f, 3);
    changes[9] = net::PropertyValue::Text(u"Red");
    auto update = worked->SetProperties(changes);
    auto empty = worked->SetProperties({});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(update->IsComplete() && empty->IsComplete()) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(update->IsComplete());
    EXPECT_FALSE(update->IsFailed());
    const net::PropertyMap now = worked->CopyProperties();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now.at(7).type, net::PropertyValue::kFloat);
    EXPECT_EQ(now.at(7).scope, 3);
    EXPECT_FALSE(now.at(7).published);
    EXPECT_EQ(now.at(9).text, u"Red");
    EXPECT_FALSE(now.at(9).published);
    worked.Reset();
    manager.Stop();
}

// ---- Parameter exchange ------------------------------------------------------------

TEST_F(RoomSessionTest, AnExchangePassSendsOneMessagePerChangedLocalSetAndAlwaysPublishes) {
    Attach();
    const auto exchange = room->GetExchange();
    net::StepRecord record;
    exchange->Step(record);  // the connection marked everything changed
    Sent(peer, 0x2100);
    const int publishedBefore = room->published;

    // Nothing changed: nothing sent, published all the same.
    exchange->Step(record);
    EXPECT_TRUE(Sent(peer, 0x2100).empty());
    EXPECT_EQ(room->published, publishedBefore + 1);

    // The first player and its guest both changed: two messages, the
    // guest's with the context bit.
    const Users::UserPtr guest = sessiontest::AddStoreMember(*users, false, kLocalId, 1, local->GetAddress());
    for (const auto& member : {local, guest}) {
        const auto set = member->GetParameters();
        tpk::th::ScopedLeave guard(set->Mutex());
        set->Set("cr", member.Get() == local.Get() ? "5" : "6");
    }
    exchange->Step(record);
    const auto sent = Sent(peer, 0x2100);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(SessionController::HeaderGuestContext(sent[0].first));
    EXPECT_TRUE(SessionController::HeaderGuestContext(sent[1].first));
}

TEST_F(RoomSessionTest, AReceivedHoMovesTheHostOnlyFromAnotherAcceptedMember) {
    Attach();
    const auto exchange = room->GetExchange();
    const Users::UserPtr other = sessiontest::AddStoreMember(*users, true, kOtherId);
    other->SetConnected();
    auto send = [&](const Users::UserPtr& from, const char* value) {
        // The change list of one narrow value: name, 0, value.
        tpk::SerialStream stream;
        stream.WriteNarrowString("ho");
        stream.WriteInt(0);
        stream.WriteNarrowString(value);
        int32_t result = 0;
        exchange->Receive(from->GetAddress(), result, 0, stream.Data(), static_cast<uint32_t>(stream.Size()));
    };
    peer->SetHost(true);
    send(peer, "1");  // already the host: nothing changes
    EXPECT_EQ(room->GetHost().Get(), peer.Get());
    send(other, "0");
    EXPECT_EQ(room->GetHost().Get(), peer.Get());
    send(other, "1");
    EXPECT_EQ(room->GetHost().Get(), other.Get());
    EXPECT_FALSE(peer->IsHost());
    // A member's own machine cannot announce it: a local member is never
    // taken from a message.
    send(local, "1");
    EXPECT_EQ(room->GetHost().Get(), other.Get());
}

// ---- Room chat -----------------------------------------------------------------------

TEST_F(RoomSessionTest, SendingFollowsKindChatStateAndRestriction) {
    Attach();
    const uint8_t body[] = {'h', 'i'};
    room->GetVoiceChat()->AddSpeaker(peer);
    room->GetVoiceChat()->SetMuted(peer, 1);
    struct Case {
        const char* name;
        int32_t kind;
        bool restricted;
        bool chatAllowed;
        uint8_t result;
        size_t messages;
    };
    const Case kCases[] = {
        {"a phrase reaches a muted member", 0, false, true, 1, 1},
        {"a free text skips a muted member", 1, false, true, 0, 0},
        {"a restricted free text: 1, nothing sent", 1, true, true, 1, 0},
        {"chat off: no destination, 0", 1, false, false, 0, 0},
        {"chat off: a phrase still goes", 0, false, false, 1, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_switches.restricted = c.restricted;
        g_switches.chatAllowed = c.chatAllowed;
        EXPECT_EQ(room->SendChat(local, c.kind, body, sizeof body), c.result);
        const auto sent = Sent(peer, IRoom::Chat::kCode);
        ASSERT_EQ(sent.size(), c.messages);
        if (c.messages) {
            EXPECT_FALSE(SessionController::HeaderGuestContext(sent[0].first));
            EXPECT_EQ(sent[0].second, ChatPayload(0, c.kind, "hi"));
        }
    }
    g_switches = {};
    room->GetVoiceChat()->SetMuted(peer, 0);
    EXPECT_EQ(room->SendChat(local, 1, body, sizeof body), 1);
    EXPECT_EQ(Sent(peer, IRoom::Chat::kCode).size(), 1u);
    // A body the receiver would refuse is not sent.
    const std::string big(1025, 'x');
    EXPECT_EQ(room->SendChat(local, 0, reinterpret_cast<const uint8_t*>(big.data()), 1025), 0);
    EXPECT_TRUE(Sent(peer, IRoom::Chat::kCode).empty());
}

TEST_F(RoomSessionTest, ReceivedMessagesReachEveryObserverInOrderWithTheChannelsSender) {
    Attach();
    const Users::UserPtr guest = sessiontest::AddStoreMember(*users, true, kPeerId, 1, peer->GetAddress());
    guest->SetConnected();
    SmartPtr<Observer> first(new Observer);
    SmartPtr<Observer> second(new Observer);
    ASSERT_TRUE(room->AddChatObserver(tpk::ut::WeakPtr<IRoom::ChatObserver>(first)));
    ASSERT_TRUE(room->AddChatObserver(tpk::ut::WeakPtr<IRoom::ChatObserver>(second)));
    const Users::UserPtr stranger = sessiontest::AddStoreMember(*users, true, kOtherId);
    stranger->SetConnected();

    ReceiveChat(peer, ChatPayload(0, 0, "one"));
    ReceiveChat(peer, ChatPayload(1, 1, "two"));         // on the guest's behalf
    ReceiveChat(stranger, ChatPayload(0, 1, "gone"));    // its sender leaves before delivery
    ReceiveChat(peer, ChatPayload(0, 2, "kind two"));    // unknown kind: dropped
    ReceiveChat(peer, ChatPayload(0, 0, std::string(1025, 'x')));  // body over 1024: refused
    ReceiveChat(peer, Bytes{0x00});                      // truncated: dropped
    ReceiveChat(peer, ChatPayload(0, 0, std::string(1024, 'y')));
    // Worker delivers nothing: the frame step does.
    net::StepRecord record;
    room->GetChat()->Step(record);
    EXPECT_TRUE(first->got.empty());
    stranger->Drop();
    room->UpdateRoom();
    for (const Observer* o : {first.Get(), second.Get()}) {
        ASSERT_EQ(o->got.size(), 3u);
        EXPECT_EQ(o->got[0].body, "one");
        EXPECT_EQ(o->got[0].sender, peer->GetAddress());
        EXPECT_EQ(o->got[1].body, "two");
        EXPECT_EQ(o->got[1].kind, 1);
        EXPECT_EQ(o->got[1].sender, guest->GetAddress());
        EXPECT_EQ(o->got[2].body.size(), 1024u);
    }
    EXPECT_EQ(room->GetChat()->GetDroppedCount(), 3u);
    // An observer that has gone is dropped from the list.
    second.Reset();
    ReceiveChat(peer, ChatPayload(0, 0, "three"));
    room->UpdateRoom();
    EXPECT_EQ(first->got.back().body, "three");
}

TEST_F(RoomSessionTest, AFreeTextOfABlockedMemberIsWithheldAndItsPhrasesAreNot) {
    Attach();
    Users::UserInit init;
    init.remote = true;
    init.create = &BlockedMember::Create;
    const Users::UserPtr blocked = users->AddUser(init);
    ASSERT_TRUE(blocked);
    blocked->SetConnected();
    SmartPtr<Observer> observer(new Observer);
    room->AddChatObserver(tpk::ut::WeakPtr<IRoom::ChatObserver>(observer));
    ReceiveChat(blocked, ChatPayload(0, 1, "free"));
    ReceiveChat(blocked, ChatPayload(0, 0, "phrase"));
    room->UpdateRoom();
    ASSERT_EQ(observer->got.size(), 1u);
    EXPECT_EQ(observer->got[0].body, "phrase");
}

TEST_F(RoomSessionTest, FreeTextFromAMemberOffChatAndStrayRawPacketsAreDropped) {
    Attach();
    SmartPtr<Observer> observer(new Observer);
    room->AddChatObserver(tpk::ut::WeakPtr<IRoom::ChatObserver>(observer));
    auto chat = room->GetChat();
    room->GetVoiceChat()->AddSpeaker(peer);
    room->GetVoiceChat()->SetMuted(peer, 1);
    ReceiveChat(peer, ChatPayload(0, 1, "muted text"));
    Bytes raw = {IRoom::Chat::kRawText};
    const Bytes phrase = ChatPayload(0, 0, "raw phrase");
    raw.insert(raw.end(), phrase.begin(), phrase.end());
    chat->ReceiveRaw(peer->GetAddress(), raw.data(), static_cast<uint32_t>(raw.size()));  // state 1: dropped
    room->GetVoiceChat()->SetMuted(peer, 0);
    chat->ReceiveRaw(peer->GetAddress(), raw.data(), static_cast<uint32_t>(raw.size()));
    raw[0] = 7;
    chat->ReceiveRaw(peer->GetAddress(), raw.data(), static_cast<uint32_t>(raw.size()));
    chat->ReceiveRaw(peer->GetAddress(), raw.data(), 0);
    room->UpdateRoom();
    ASSERT_EQ(observer->got.size(), 1u);
    EXPECT_EQ(observer->got[0].body, "raw phrase");
    EXPECT_EQ(chat->GetQueuedCount(), 1u);
}

// The raw packets flushed to a member now.
std::vector<Bytes> RawTo(CapturedController& controller, const Users::UserPtr& to) {
    std::vector<Bytes> out;
    for (const auto& sent : controller.Take())
        if (sent.raw && sent.to == to->GetAddress()) out.push_back(sent.bytes);
    return out;
}

TEST_F(RoomSessionTest, CapturedVoiceGoesRawToEachUnmutedMemberAndArrivingVoiceFillsItsRing) {
    Attach();
    pal::store::StartVoiceRecording();
    const Bytes recorded = {1, 2, 3, 4, 5, 6};
    Bytes packet = {IRoom::Chat::kRawVoice};
    packet.insert(packet.end(), recorded.begin(), recorded.end());
    net::StepRecord record;
    struct Case {
        const char* name;
        bool muted;
        bool chatFlag;
        bool chatAllowed;
        size_t packets;
    };
    const Case kCases[] = {
        {"an unmuted member gets our voice", false, true, true, 1},
        {"a muted member does not", true, true, true, 0},
        {"room chat flag off", false, false, true, 0},
        {"chat shut off for remote members", false, true, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_switches.chatFlag = c.chatFlag;
        g_switches.chatAllowed = c.chatAllowed;
        room->GetVoiceChat()->SetMuted(peer, c.muted ? 1 : 0);
        controller->Take();
        pal::store::SetRecordedVoiceForTest(recorded);
        room->GetChat()->Step(record);
        const auto raw = RawTo(*controller, peer);
        ASSERT_EQ(raw.size(), c.packets);
        if (c.packets) EXPECT_EQ(raw[0], packet);
    }
    g_switches = {};
    pal::store::StopVoiceRecording();

    // What arrives from the peer (our store's voice is PCM as it is) waits
    // in its ring; from a muted peer it is ignored.
    room->GetVoiceChat()->SetMuted(peer, 1);
    room->GetChat()->ReceiveRaw(peer->GetAddress(), packet.data(), static_cast<uint32_t>(packet.size()));
    net::VoiceChat::SpeakerState state;
    ASSERT_TRUE(room->GetVoiceChat()->GetSpeakerState(peer, &state));
    EXPECT_EQ(state.available, 0u);
    room->GetVoiceChat()->SetMuted(peer, 0);
    room->GetChat()->ReceiveRaw(peer->GetAddress(), packet.data(), static_cast<uint32_t>(packet.size()));
    ASSERT_TRUE(room->GetVoiceChat()->GetSpeakerState(peer, &state));
    EXPECT_EQ(state.available, recorded.size());
    EXPECT_EQ(state.talk, net::VoiceChat::kTalkSteps);
    room->GetChat()->Step(record);
    EXPECT_EQ(peer->GetSpeakingState(), static_cast<uint32_t>(net::VoiceChat::kTalkSteps - 1));
}

TEST_F(RoomSessionTest, SpeakersFollowTheMembersConnectionsAndSilenceSendsNothing) {
    Attach();
    // Every speaker is made by the exchange's member notices.
    EXPECT_EQ(room->GetVoiceChat()->RemoteCount(), 1u);
    EXPECT_EQ(room->GetVoiceChat()->LocalCount(), 1u);
    net::StepRecord record;
    // Our store records silence: nothing captured, nothing sent.
    EXPECT_EQ(room->GetChat()->Step(record), 0);
    EXPECT_EQ(net::VoiceChat::CapturedBytes(), 0u);
    peer->SetDisconnected();
    EXPECT_EQ(room->GetVoiceChat()->RemoteCount(), 0u);
    room->DetachController();
    EXPECT_EQ(controller->ReceiverCount(), 0u);
}

TEST_F(RoomSessionTest, EnteringGivesTheLocalMemberATextPairListThatEmptiesEvery5000Ms) {
    Attach();
    const auto exchange = room->GetExchange();
    net::StepRecord record;
    exchange->Step(record);
    const auto list = local->GetTextPairs();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Count(), 0u);
    EXPECT_FALSE(peer->GetTextPairs()) << "only a local member gets one";
    list->Add({u"a", u"b", 7});
    clock.AdvanceMs(4999);
    exchange->Step(record);
    EXPECT_EQ(list->Count(), 1u);
    clock.AdvanceMs(1);
    exchange->Step(record);
    EXPECT_EQ(list->Count(), 0u);
    EXPECT_EQ(list->GetCounter(), 0);
    EXPECT_EQ(local->GetTextPairs().Get(), list.Get()) << "the same list, emptied";
}

}  // namespace
}  // namespace room_session_test
