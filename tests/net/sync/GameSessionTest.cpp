// The game session and its sync-object table over two machines in one
// process: each machine has its room's member list and a datagram channel
// whose transport is a list; the test carries the host's datagrams to the
// guest's channel, whose tick hands them to the game's real receivers. The
// key numbering, the exchange's threshold and sender check, the object
// states' sequence and budget rules, the mended reading of state blocks and
// the game's bindings (jobs, receivers, Stop, Reset).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "net/session/Clock.h"
#include "net/session/GameSession.h"
#include "net/session/SessionController.h"
#include "net/session/Transmit.h"
#include "net/session/UniqueKeyExchange.h"
#include "tests/net/session/SessionTestSupport.h"
#include "tests/net/session/SyncThing.h"
#include "tests/net/sync/GameMachine.h"
#include "tests/net/sync/NetworkTestSupport.h"

namespace game_session_test {
namespace {

using net::GameSession;
using net::NetworkObject;
using net::SyncObjectTable;
using net::UniqueKey;
using net::UserAddress;
using networktest::FakeRoom;
using networktest::IRoom;
using networktest::SmartPtr;
using networktest::Users;
using sessiontest::CapturedController;

using gamemachine::Machine;
using gamemachine::SteppedManager;
using synctest::AsThing;
using synctest::MakeThing;

UniqueKey Key(uint32_t a, uint32_t kind = 2) { return UniqueKey{kind, a, 0, 0, 0}; }

class GameSessionTest : public ::testing::Test {
protected:
    void SetUp() override { net::SetSessionResendCount(0); }
    void TearDown() override { net::SetSessionResendCount(0); }

    // Host A (account 1) and guest B (account 2).
    Machine a{true, 1, 2};
    Machine b{false, 2, 1};
};

std::vector<int32_t> KeysOf(const SmartPtr<xgs::game::SceneObject>& thing) {
    std::vector<int32_t> keys{AsThing(thing)->info->objectKey};
    for (const auto& part : AsThing(thing)->parts) {
        const auto live = part.Lock();
        if (live) keys.push_back(AsThing(live)->info->objectKey);
    }
    return keys;
}

// ---- Keys ----------------------------------------------------------------------------

TEST_F(GameSessionTest, TheHostNumbersFrom101AndTheGuestTakesTheSameKeysForItsParts) {
    // Both machines make the same thing with two parts, and a third part
    // that is gone before it is posted.
    std::vector<SmartPtr<xgs::game::SceneObject>> kept;
    auto make = [&](Machine& m, uint16_t flags) {
        auto thing = MakeThing(Key(1), flags);
        for (uint32_t i = 0; i < 3; ++i) {
            auto part = MakeThing(Key(10 + i), flags);
            AsThing(thing)->parts.push_back(tpk::ut::WeakPtr<xgs::game::SceneObject>(part));
            if (i != 1) kept.push_back(part);
        }
        m.Post(thing);
        return thing;
    };
    auto hostThing = make(a, NetworkObject::kSend);
    auto guestThing = make(b, NetworkObject::kReceive);
    EXPECT_EQ(a.game->GetSyncObjects().GetKeyCounter(), 100);
    a.Frame(0);
    b.Frame(0);
    EXPECT_EQ(KeysOf(hostThing), (std::vector<int32_t>{101, 102, 103}));
    // A guest hands out no keys of its own.
    EXPECT_EQ(KeysOf(guestThing), (std::vector<int32_t>{-1, -1, -1}));
    auto second = MakeThing(Key(2), NetworkObject::kSend);
    a.Post(second);
    a.Frame(0);
    EXPECT_EQ(AsThing(second)->info->objectKey, 104);

    // The exchange carries {101, U} and {104, U2}; the guest binds 101 and
    // numbers the live parts after it.
    a.RunExchange();
    b.Take(a.Sent());
    EXPECT_EQ(b.game->GetSyncObjects().ReceivedKeyCount(), 2u);
    b.Frame(0);
    EXPECT_EQ(KeysOf(guestThing), (std::vector<int32_t>{101, 102, 103}));
    // The pair of an object the guest has not registered waits.
    EXPECT_EQ(b.game->GetSyncObjects().ReceivedKeyCount(), 1u);
    for (Machine* m : {&a, &b}) {
        auto found = m->game->FindObjectByKey(103).Lock();
        ASSERT_TRUE(found);
        EXPECT_EQ(AsThing(found)->info->key, Key(12));
        EXPECT_FALSE(m->game->GetSyncObjects().IsObjectGone(101));
        EXPECT_FALSE(m->game->GetSyncObjects().IsObjectGone(999));
    }
    EXPECT_EQ(a.game->GetObjectKey(tpk::ut::WeakPtr<xgs::game::SceneObject>(hostThing), false), 101);

    // A thing that goes is deleted at the next frame and flush: its key
    // finds nothing and counts as gone.
    hostThing.Reset();
    kept.clear();
    a.Frame(1);
    a.game->FlushSyncObjectRequests();
    EXPECT_FALSE(a.game->FindObjectByKey(101).Lock());
    EXPECT_TRUE(a.game->GetSyncObjects().IsObjectGone(101));
}

TEST_F(GameSessionTest, AKeyAskedWithRetryIsThereAfterTheFirstFlush) {
    auto thing = MakeThing(Key(5), NetworkObject::kSend);
    a.Post(thing);
    const tpk::ut::WeakPtr<xgs::game::SceneObject> weak(thing);
    EXPECT_EQ(a.game->GetObjectKey(weak, false), -1);
    EXPECT_EQ(a.game->GetObjectKey(weak, true), 101);
    // On a guest no flush gives a key: five asks, then -1.
    auto guestThing = MakeThing(Key(5), NetworkObject::kReceive);
    b.Post(guestThing);
    EXPECT_EQ(b.game->GetObjectKey(tpk::ut::WeakPtr<xgs::game::SceneObject>(guestThing), true), -1);
}

TEST(GameSessionPeriodTest, TheFirstFrameOpensNoPeriodWhateverTheWorkersTick) {
    Machine late(true, 1, 2, 7);
    auto thing = MakeThing(Key(1), NetworkObject::kSend);
    late.Post(thing);
    late.Frame(0);
    EXPECT_TRUE(late.Sent().empty());
    late.Frame(1);
    EXPECT_FALSE(late.Sent().empty());
}

// ---- Key exchange ----------------------------------------------------------------------

// The key messages (code 0x3100) among a machine's datagrams: their sizes,
// of the reliable ones (behind a reliable id) or of the unreliable repeats.
std::vector<size_t> KeyMessages(const std::vector<sessiontest::Bytes>& datagrams, bool repeats = false) {
    std::vector<size_t> sizes;
    for (const auto& d : datagrams) {
        bool reliable = false;
        for (const auto& [header, payload] : sessiontest::Messages(d)) {
            const uint32_t code = header & 0xFFFFFu;
            if (code == 0x1100u) {
                reliable = true;
                continue;
            }
            if (code == 0x3100u && reliable != repeats) sizes.push_back(payload.size());
            reliable = false;
        }
    }
    return sizes;
}

// Whether a datagram carries a key message of either kind.
bool CarriesKeys(const sessiontest::Bytes& datagram) {
    for (const auto& [header, payload] : sessiontest::Messages(datagram)) {
        if ((header & 0xFFFFFu) == 0x3100u) return true;
    }
    return false;
}

// Things whose pairs take 22 bytes each (words beyond 21 bits), posted on
// the host and given their keys.
std::vector<SmartPtr<xgs::game::SceneObject>> PostWidePairs(Machine& host, uint32_t count) {
    std::vector<SmartPtr<xgs::game::SceneObject>> things;
    for (uint32_t i = 0; i < count; ++i) {
        things.push_back(MakeThing(UniqueKey{0x40000000u + i, 0x50000000u, 0x60000000u, 0x70000000u, 0}, NetworkObject::kSend));
        host.Post(things.back());
    }
    host.Frame(0);
    return things;
}

TEST_F(GameSessionTest, AKeyStreamOfExactly200BytesWaitsForTheNextPairAndARunSendsTwoMessages) {
    // 8 pairs of 22 bytes (words beyond 21 bits) and 4 of 6 bytes make 200;
    // then 20 more pairs of 22.
    std::vector<SmartPtr<xgs::game::SceneObject>> things;
    for (uint32_t i = 0; i < 32; ++i) {
        const bool small = i >= 8 && i < 12;
        const UniqueKey key = small ? UniqueKey{1, i, 2, 3, 0}
                                    : UniqueKey{0x40000000u + i, 0x50000000u, 0x60000000u, 0x70000000u, 0};
        things.push_back(MakeThing(key, NetworkObject::kSend));
        a.Post(things.back());
    }
    a.Frame(0);
    a.RunExchange();
    // The first message closes with the 13th pair (222 bytes, not at 200),
    // the second with the 23rd (220); that pair stays for the next run.
    EXPECT_EQ(KeyMessages(a.Sent()), (std::vector<size_t>{222, 220}));
    EXPECT_EQ(a.game->GetSyncObjects().NewKeyCount(), 10u);
    EXPECT_EQ(a.game->GetSyncObjects().GetKeyBytes(), 23 * 24);
    // The next run sends the rest: the pair again and nine more (198), flushed.
    a.RunExchange();
    EXPECT_EQ(KeyMessages(a.Sent()), (std::vector<size_t>{220}));
    EXPECT_EQ(a.game->GetSyncObjects().NewKeyCount(), 0u);
    a.RunExchange();
    EXPECT_TRUE(KeyMessages(a.Sent()).empty());
}

TEST_F(GameSessionTest, EachPairIsRepeatedNineTimesUpTo16RunsAfterItsOwnAndNotForAGoneObject) {
    auto kept = MakeThing(Key(1), NetworkObject::kSend);
    auto gone = MakeThing(Key(2), NetworkObject::kSend);
    auto copy = MakeThing(Key(1), NetworkObject::kReceive);
    a.Post(kept);
    a.Post(gone);
    b.Post(copy);
    a.Frame(0);
    b.Frame(0);
    a.RunExchange();
    // The first run sends both pairs (6 bytes each) reliably and repeats
    // nothing yet.
    const auto first = a.Sent();
    EXPECT_EQ(KeyMessages(first), std::vector<size_t>{12});
    EXPECT_TRUE(KeyMessages(first, true).empty());
    b.Take(first);
    b.Frame(0);
    ASSERT_EQ(AsThing(copy)->info->objectKey, 101);
    gone.Reset();
    std::vector<size_t> repeats;
    for (int run = 1; run <= 17; ++run) {
        a.RunExchange();
        const auto sent = a.Sent();
        // A repeat of the bound pair waits for nothing on the guest (the
        // gone object's pair from the first message still waits).
        b.Take(sent);
        EXPECT_EQ(b.game->GetSyncObjects().ReceivedKeyCount(), 1u);
        EXPECT_TRUE(KeyMessages(sent).empty());
        const auto sizes = KeyMessages(sent, true);
        repeats.push_back(sizes.empty() ? 0 : sizes.front());
    }
    // The kept object's pair 1, 2, 3, 4, 6, 8, 10, 13 and 16 runs after its
    // own, the gone one's no more.
    EXPECT_EQ(repeats, (std::vector<size_t>{6, 6, 6, 6, 0, 6, 0, 6, 0, 6, 0, 0, 6, 0, 0, 6, 0}));
    EXPECT_EQ(a.game->GetSyncObjects().RepeatedKeyCount(), 0u);
}

TEST_F(GameSessionTest, ARunRepeatsAtMostTwoMessagesAndTheRestWaitsForTheNext) {
    const auto things = PostWidePairs(a, 30);
    for (int run = 0; run < 2; ++run) a.RunExchange();
    a.Sent();
    // 30 pairs wait for their repeats, each once: the pair that closed the
    // first run's second message went again in the second run, and only
    // then left the new pairs.
    EXPECT_EQ(a.game->GetSyncObjects().RepeatedKeyCount(), 30u);
    a.RunExchange();
    // Two messages of ten pairs, then the run stops.
    EXPECT_EQ(KeyMessages(a.Sent(), true), (std::vector<size_t>{220, 220}));
    // The guest takes each key once, whichever copy comes first.
    b.Take(a.Sent());
    for (int run = 0; run < 24; ++run) {
        a.RunExchange();
        b.Take(a.Sent());
    }
    EXPECT_EQ(a.game->GetSyncObjects().RepeatedKeyCount(), 0u);
    EXPECT_EQ(b.game->GetSyncObjects().ReceivedKeyCount(), 30u);
}

// The object keys of the unreliable key repeats among a machine's datagrams.
std::vector<int32_t> RepeatedObjectKeys(const std::vector<sessiontest::Bytes>& datagrams) {
    std::vector<int32_t> keys;
    for (const auto& d : datagrams) {
        bool reliable = false;
        for (const auto& [header, payload] : sessiontest::Messages(d)) {
            const uint32_t code = header & 0xFFFFFu;
            if (code == 0x3100u && !reliable) {
                tpk::SerialStream stream(payload.data(), payload.size());
                while (stream.Cursor() < stream.Size() && !stream.IsFailed()) {
                    for (int word = 0; word < 4; ++word) stream.ReadInt();
                    const int32_t key = static_cast<int32_t>(stream.ReadInt());
                    if (!stream.IsFailed()) keys.push_back(key);
                }
            }
            reliable = code == 0x1100u;
        }
    }
    return keys;
}

// A mission start posts every map object at once: 300 pairs of 22 bytes,
// 19 new ones a run, more than the 256 waiting for repeats. Each pair's
// first repeat, the one that covers a single lost message, goes the run
// after the pair left, ahead of the later repeats of older pairs.
TEST_F(GameSessionTest, AfterABurstEachPairsFirstRepeatGoesTheRunAfterItsOwn) {
    constexpr uint32_t kPairs = 300;
    const auto things = PostWidePairs(a, kPairs);
    std::map<int32_t, int> sentAt;
    std::map<int32_t, int> firstRepeatAt;
    for (int run = 0; run < 40; ++run) {
        const size_t before = a.game->GetSyncObjects().NewKeyCount();
        a.RunExchange();
        const size_t after = a.game->GetSyncObjects().NewKeyCount();
        for (const int32_t key : RepeatedObjectKeys(a.Sent())) firstRepeatAt.emplace(key, run);
        for (size_t i = kPairs - before; i < kPairs - after; ++i) sentAt.emplace(101 + static_cast<int32_t>(i), run);
    }
    ASSERT_EQ(sentAt.size(), kPairs);
    for (const auto& [key, run] : sentAt) {
        const auto repeated = firstRepeatAt.find(key);
        ASSERT_NE(repeated, firstRepeatAt.end()) << "key " << key << " never repeated";
        EXPECT_EQ(repeated->second - run, 1) << "key " << key;
    }
}

// A link that loses a fifth of the datagrams in both directions, from a
// fixed seed, with the worker's 20 ms passes on a clock the test moves, and
// in addition the first two datagrams carrying key pairs, or everything the
// host sends in the first 1.1 s (a guest whose game is not there yet): the
// guest binds the pair within the stated time after its first send, where
// the reliable resends alone (0.7 s, then 1.7 s later) take 2.4 s.
TEST(KeyRepeatTest, APairLostTwiceOrSentBeforeTheGuestListensIsBoundSoon) {
    struct Case {
        const char* name;
        int lostPairs;
        int deafPasses;
        int boundByPass;
    };
    const Case kCases[] = {{"lost twice in a row", 2, 0, 50}, {"the guest deaf for 1.1 s", 0, 55, 90}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        net::ManualClock clock;
        net::ScopedClock scoped(clock);
        net::SetSessionResendCount(0);
        Machine a{true, 1, 2};
        Machine b{false, 2, 1};
        auto hostThing = MakeThing(Key(1), NetworkObject::kSend);
        auto guestThing = MakeThing(Key(1), NetworkObject::kReceive);
        a.Post(hostThing);
        b.Post(guestThing);
        a.Frame(0);
        b.Frame(0);
        uint64_t state = 20251;
        auto lost = [&state] {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return (state >> 33) % 5 == 0;
        };
        int lostPairs = 0;
        int boundAt = -1;
        std::vector<sessiontest::Bytes> toHost;
        for (int pass = 0; pass < 200 && boundAt < 0; ++pass) {
            clock.AdvanceMs(20);
            if (pass % 10 == 0) a.RunExchange();
            a.Take(toHost);
            toHost.clear();
            std::vector<sessiontest::Bytes> toGuest;
            for (auto& sent : a.controller->Take()) {
                if (pass < c.deafPasses) continue;
                if (CarriesKeys(sent.bytes) && lostPairs < c.lostPairs) {
                    ++lostPairs;
                    continue;
                }
                if (!lost()) toGuest.push_back(sent.bytes);
            }
            b.Take(toGuest);
            b.Frame(0);
            for (auto& sent : b.controller->Take()) {
                if (!lost()) toHost.push_back(sent.bytes);
            }
            if (AsThing(guestThing)->info->objectKey == 101) boundAt = pass;
        }
        EXPECT_EQ(lostPairs, c.lostPairs);
        ASSERT_GE(boundAt, 0);
        EXPECT_LE(boundAt, c.boundByPass) << "bound only after " << boundAt * 20 << " ms";
    }
    net::SetSessionResendCount(0);
}

TEST_F(GameSessionTest, AGuestNeverSendsKeysAndTheReceiverKeepsOnePairAKey) {
    const auto things = PostWidePairs(a, 40);
    for (int run = 0; run < 3; ++run) a.RunExchange();
    b.Take(a.Sent());
    // Pairs sent twice (ending a message) are kept once.
    EXPECT_EQ(b.game->GetSyncObjects().ReceivedKeyCount(), 40u);
    // The guest's run sends nothing, even with new keys of its own.
    auto guestThing = MakeThing(Key(9), NetworkObject::kReceive);
    b.Post(guestThing);
    b.Frame(0);
    EXPECT_EQ(b.game->GetSyncObjects().NewKeyCount(), 1u);
    b.Sent();
    b.RunExchange();
    EXPECT_TRUE(KeyMessages(b.Sent()).empty());
}

TEST_F(GameSessionTest, KeyPairsAreTakenOnlyFromTheHostMember) {
    // The guest's machine sends a pair as if it hosted: the host ignores it.
    tpk::SerialStream pair;
    net::WriteUniqueKey(Key(3), pair);
    pair.WriteInt(101);
    auto toHost = b.game->CreateTransmitToAll();
    ASSERT_TRUE(toHost);
    ASSERT_TRUE(toHost->SendReliable(1, pair.Data(), static_cast<uint32_t>(pair.Size())));
    a.Take(b.Sent());
    EXPECT_EQ(a.game->GetSyncObjects().ReceivedKeyCount(), 0u);
    // The same bytes from the host reach the guest.
    auto toGuest = a.game->CreateTransmitToAll();
    ASSERT_TRUE(toGuest->SendReliable(1, pair.Data(), static_cast<uint32_t>(pair.Size())));
    b.Take(a.Sent());
    EXPECT_EQ(b.game->GetSyncObjects().ReceivedKeyCount(), 1u);
    // A second pair for the waiting key with another UniqueKey is ignored.
    tpk::SerialStream other;
    net::WriteUniqueKey(Key(4), other);
    other.WriteInt(101);
    b.game->GetSyncObjects().ReceiveKeys(other);
    auto guestThing = MakeThing(Key(3), NetworkObject::kReceive);
    b.Post(guestThing);
    b.Frame(0);
    EXPECT_EQ(AsThing(guestThing)->info->objectKey, 101);
}

// ---- Object states ------------------------------------------------------------------------

TEST(ObjectHolderTest, TheSequenceRuleAcceptsNewerAndWrappedStatesOnly) {
    struct Case {
        const char* name;
        uint16_t stored;
        uint16_t received;
        bool accepted;
    };
    const Case kCases[] = {
        {"wrapped", 65000, 5, true},  {"old after a gap", 40000, 5, false}, {"same", 7, 7, false},
        {"newer", 7, 8, true},        {"wrap edge 50001/9999", 50001, 9999, true},
        {"not past 50000", 50000, 5, false}, {"not below 10000", 60000, 10000, false},
        {"a sender's first, counter 0", 0, 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        net::ObjectHolder holder(SmartPtr<net::SyncObjectDesc>(new net::SyncObjectDesc));
        const auto state = [] { return SmartPtr<tpk::SerialStream>(new tpk::SerialStream); };
        // Stored 0: nothing was taken from the sender before.
        if (c.stored != 0) {
            ASSERT_TRUE(holder.Store(UserAddress{1, 0}, c.stored, state()));
        }
        EXPECT_EQ(holder.Store(UserAddress{1, 0}, c.received, state()), c.accepted);
        EXPECT_EQ(holder.SequenceOf(0), c.accepted ? c.received : c.stored);
    }
    net::ObjectHolder holder(SmartPtr<net::SyncObjectDesc>(new net::SyncObjectDesc));
    EXPECT_EQ(holder.SlotCount(), 1u);
    EXPECT_TRUE(holder.Store(UserAddress{4, 2}, 1, SmartPtr<tpk::SerialStream>(new tpk::SerialStream)));
    EXPECT_EQ(holder.SlotCount(), 3u);
    EXPECT_FALSE(holder.Store(UserAddress{4, -1}, 2, SmartPtr<tpk::SerialStream>(new tpk::SerialStream)));
    EXPECT_FALSE(holder.Store(UserAddress{4, 9}, 2, SmartPtr<tpk::SerialStream>(new tpk::SerialStream)));
}

// Host and guest each register the thing; the host sends, the guest receives.
class StatesTest : public GameSessionTest {
protected:
    void SetUp() override {
        GameSessionTest::SetUp();
        hostThing = MakeThing(Key(1), NetworkObject::kSend);
        guestThing = MakeThing(Key(1), NetworkObject::kReceive);
        a.Post(hostThing);
        b.Post(guestThing);
        a.Frame(0);
        a.RunExchange();
        b.Take(a.Sent());
        b.Frame(0);
        ASSERT_EQ(AsThing(guestThing)->info->objectKey, 101);
    }
    // One period on the host, carried to the guest and applied there.
    void Period(int32_t value) {
        AsThing(hostThing)->value = value;
        a.Frame(1);
        b.Take(a.Sent());
        b.Frame(0);
    }
    SmartPtr<xgs::game::SceneObject> hostThing;
    SmartPtr<xgs::game::SceneObject> guestThing;
};

TEST_F(StatesTest, TheGuestAppliesEachPeriodsStateOnceInOrder) {
    // A frame without a new tick sends nothing.
    a.Frame(0);
    EXPECT_TRUE(a.Sent().empty());
    // The first message carries counter 0 and is taken all the same.
    for (int32_t v = 1; v <= 3; ++v) Period(v * 10);
    EXPECT_EQ(AsThing(guestThing)->received, (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(a.game->GetSyncObjects().GetStateCounter(), 3);
    auto holder = b.game->FindObjectHolder(Key(1));
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->SequenceOf(static_cast<size_t>(b.remote->GetSlot())), 2);
}

TEST_F(StatesTest, OnlyAnObjectWhoseReceiveBitIsSetTakesStates) {
    AsThing(guestThing)->networkFlags = 0;
    Period(10);
    EXPECT_TRUE(AsThing(guestThing)->received.empty());
    // Nothing was kept for it either.
    AsThing(guestThing)->networkFlags = NetworkObject::kReceive;
    b.Frame(0);
    EXPECT_TRUE(AsThing(guestThing)->received.empty());
    Period(20);
    EXPECT_EQ(AsThing(guestThing)->received, std::vector<int32_t>{20});
    // A state kept while a congested frame applied nothing is not applied
    // once this machine took the thing over (its bits follow the owner).
    AsThing(hostThing)->value = 30;
    a.Frame(1);
    b.Take(a.Sent());
    net::SetSessionResendCount(4);
    b.Frame(0);
    net::SetSessionResendCount(0);
    AsThing(guestThing)->authority = NetworkObject::kThisMachine;
    b.Frame(0);
    EXPECT_EQ(AsThing(guestThing)->networkFlags, NetworkObject::kSend);
    EXPECT_EQ(AsThing(guestThing)->received, std::vector<int32_t>{20});
}

// The period's state message leaves with the frame that wrote it: it does
// not wait for the channel's 90 ms with the other messages.
TEST_F(StatesTest, ThePeriodsStateMessageLeavesAtOnce) {
    AsThing(hostThing)->value = 10;
    a.Frame(1);
    const auto sent = a.controller->Take();
    ASSERT_EQ(sent.size(), 1u);
    const auto messages = sessiontest::Messages(sent[0].bytes);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().first & 0xFFFFFu, 0x3300u);
    b.Take({sent[0].bytes});
    b.Frame(0);
    EXPECT_EQ(AsThing(guestThing)->received, std::vector<int32_t>{10});
}

TEST_F(StatesTest, AStateWithANonFiniteNumberIsNotApplied) {
    AsThing(hostThing)->ratio = std::numeric_limits<float>::quiet_NaN();
    Period(10);
    AsThing(hostThing)->ratio = std::numeric_limits<float>::infinity();
    Period(20);
    EXPECT_TRUE(AsThing(guestThing)->received.empty());
    AsThing(hostThing)->ratio = 2.0f;
    Period(30);
    EXPECT_EQ(AsThing(guestThing)->received, std::vector<int32_t>{30});
}

TEST_F(StatesTest, ABrokenBlockLengthEndsTheMessageWithNothingApplied) {
    struct Case {
        const char* name;
        std::vector<uint8_t> head;  // block head after key 101
        size_t bodyBytes;
    };
    // 0xBF 0xFF: length -1; 0xA0 0x09: nine bytes where four follow.
    const Case kCases[] = {{"negative", {0xBF, 0xFF}, 4}, {"past the end", {0xA0, 0x09}, 4}};
    uint16_t sequence = 100;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tpk::SerialStream message;
        message.WriteInt(sequence++);
        message.WriteInt(101);
        std::vector<uint8_t> bytes(message.Data(), message.Data() + message.Size());
        bytes.insert(bytes.end(), c.head.begin(), c.head.end());
        bytes.insert(bytes.end(), c.bodyBytes, 0x01);
        b.game->ReceiveObjectStates(b.remote->GetAddress(), bytes.data(), static_cast<uint32_t>(bytes.size()));
        b.Frame(0);
        EXPECT_TRUE(AsThing(guestThing)->received.empty());
    }
    // A good block after an over-long one (2049 bytes, skipped) still counts.
    tpk::SerialStream message;
    message.WriteInt(200);
    message.WriteInt(101);
    std::vector<uint8_t> bytes(message.Data(), message.Data() + message.Size());
    bytes.push_back(0xA8);
    bytes.push_back(0x01);
    bytes.insert(bytes.end(), 2049, 0x01);
    tpk::SerialStream good;
    good.WriteInt(101);
    tpk::SerialStream state;
    state.WriteInt(77);
    good.WriteBytes(state.Data(), state.Size());
    bytes.insert(bytes.end(), good.Data(), good.Data() + good.Size());
    b.game->ReceiveObjectStates(b.remote->GetAddress(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    b.Frame(0);
    EXPECT_EQ(AsThing(guestThing)->received, std::vector<int32_t>{77});
}

TEST_F(StatesTest, AtMost512MessagesWaitForTheNextFrame) {
    const uint8_t bytes[1] = {0};
    for (int32_t i = 0; i < 600; ++i) b.game->QueueObjectStates(b.remote->GetAddress(), bytes, 1);
    EXPECT_EQ(b.game->QueuedStateCount(), 512u);
    b.Frame(0);
    EXPECT_EQ(b.game->QueuedStateCount(), 0u);
}

// ---- Budget ----------------------------------------------------------------------------

// An event controller whose written bytes the test sets.
class CountedEvents final : public net::EventControllerBase {
public:
    CountedEvents() : EventControllerBase(3) {}
    int32_t TakeWrittenBytes() override { return std::exchange(bytes, 0); }
    int32_t bytes = 0;
};
CountedEvents* g_events = nullptr;

class BudgetTest : public StatesTest {
protected:
    static SmartPtr<net::EventControllerBase> Make(const tpk::ut::WeakPtr<net::ISession>&, int32_t) {
        auto events = SmartPtr<CountedEvents>(new CountedEvents);
        g_events = events.Get();
        return events;
    }
    void SetUp() override {
        net::GameSessionLinks links;
        links.makeEventController = &Make;
        net::SetGameSessionLinks(links);
        a.game->Stop();
        a.game->Start();
        StatesTest::SetUp();
    }
    void TearDown() override {
        net::SetGameSessionLinks({});
        StatesTest::TearDown();
    }
};

TEST_F(BudgetTest, EventBytesShrinkTheBudgetAndCarryTheExcess) {
    struct Case {
        const char* name;
        int32_t eventBytes;
        int32_t budget;
        int32_t carried;
        bool sent;
    };
    const Case kCases[] = {
        {"150 free", 150, 450, 0, true},
        {"500 used", 500, 100, 150, true},
        {"600 used", 600, 0, 250, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        a.Frame(0);  // the carry of the case before is used up
        ASSERT_EQ(a.game->GetSyncObjects().GetCarriedBytes(), 0);
        g_events->bytes = c.eventBytes;
        a.Frame(1);
        EXPECT_EQ(a.game->GetLastFrame().budget, c.budget);
        EXPECT_EQ(a.game->GetSyncObjects().GetCarriedBytes(), c.carried);
        EXPECT_EQ(!a.Sent().empty(), c.sent);
        a.Frame(0);
    }
}

TEST_F(BudgetTest, ACongestedChannelNeitherAppliesNorSends) {
    AsThing(hostThing)->value = 5;
    a.Frame(1);
    b.Take(a.Sent());
    net::SetSessionResendCount(4);
    b.Frame(0);
    EXPECT_TRUE(AsThing(guestThing)->received.empty());
    g_events->bytes = 500;
    a.Frame(1);
    EXPECT_TRUE(a.game->GetLastFrame().throttled);
    EXPECT_TRUE(a.Sent().empty());
    // The budget step did not run: nothing carried.
    EXPECT_EQ(a.game->GetSyncObjects().GetCarriedBytes(), 0);
    net::SetSessionResendCount(3);
    b.Frame(0);
    EXPECT_EQ(AsThing(guestThing)->received, std::vector<int32_t>{5});
}

TEST_F(BudgetTest, OnceAMessageWentOutTheRestMoveOneBucketForward) {
    // Three more things of 120-byte states: with a budget of 100 the first
    // state passes it, the others wait one bucket nearer the front.
    std::vector<SmartPtr<xgs::game::SceneObject>> big;
    for (uint32_t i = 0; i < 3; ++i) {
        big.push_back(MakeThing(Key(50 + i), NetworkObject::kSend));
        AsThing(big.back())->stateBytes = 120;
        a.Post(big.back());
    }
    a.Frame(0);
    g_events->bytes = 500;
    a.Frame(1);
    std::vector<int32_t> levels;
    for (auto& thing : big) levels.push_back(AsThing(thing)->info->level);
    levels.push_back(AsThing(hostThing)->info->level);
    std::sort(levels.begin(), levels.end());
    EXPECT_EQ(levels, (std::vector<int32_t>{11, 11, 11, 12}));
    EXPECT_EQ(a.game->GetLastFrame().messages, 2);
}

// ---- Bindings ----------------------------------------------------------------------------

TEST_F(GameSessionTest, StartBindsFiveReceiversAndFourJobsAndStopEndsThem) {
    EXPECT_EQ(a.controller->ReceiverCount(), 5u);
    auto& queue = a.manager.GetQueue();
    queue.Maintain();
    EXPECT_EQ(queue.RunningCount(), 4u);
    // Only the event controller's job is raised to level 1.
    EXPECT_EQ(a.game->GetEventController()->GetCode(), 0x3400);
    a.game->Stop();
    a.game->Stop();
    EXPECT_EQ(a.controller->ReceiverCount(), 0u);
    EXPECT_FALSE(a.game->GetKeyHolder());
    EXPECT_FALSE(a.game->GetBullets());
    EXPECT_TRUE(a.game->GetEventController()->IsFinished());
    queue.RunPass(0, nullptr);
    queue.Maintain();
    EXPECT_EQ(queue.RunningCount(), 0u);
}

TEST_F(GameSessionTest, PlayingMembersHostAndResetFollowTheRules) {
    Users::UserList members;
    a.game->GetUsers(members);
    EXPECT_EQ(members.Count(), 2u);
    a.game->GetLocalUsers(members);
    EXPECT_EQ(members.Count(), 1u);
    // A member the game was not started with does not play.
    a.room->Add(3, true, false)->SetConnected();
    a.game->GetUsers(members);
    EXPECT_EQ(members.Count(), 2u);
    EXPECT_TRUE(a.game->IsHost());
    EXPECT_FALSE(b.game->IsHost());
    EXPECT_EQ(b.game->GetHost().Get(), b.remote.Get());
    // Two playing members with the host flag: no host.
    b.local->SetHost(true);
    EXPECT_FALSE(b.game->GetHost());
    // Reset keeps the table.
    auto thing = MakeThing(Key(1), NetworkObject::kSend);
    a.Post(thing);
    a.Frame(0);
    a.game->Reset();
    EXPECT_EQ(a.game->GetSyncObjects().ObjectCount(), 1u);
    // A state after the game is gone is dropped by its receiver.
    tpk::ut::WeakPtr<net::ISession> weak = b.game->GetWeakHandle();
    net::IGame::SceneObjectReceiver receiver(weak);
    b.game->Stop();
    b.game.Reset();
    int32_t result = 0;
    const uint8_t bytes[2] = {0, 0};
    receiver.Receive(UserAddress{1, 0}, result, 0, bytes, 2);
}

}  // namespace
}  // namespace game_session_test
