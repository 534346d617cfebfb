// A member that floods the room's event channel, over two store machines on
// loopback ports the system picked with the game's event bindings: 300,000
// synchronisation-point records of new serials from the guest leave the
// host's pending events of that kind and sender at the cap and its heap
// where it was, and the room goes on.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>

#include "net/session/LobbyImpl.h"
#include "net/session/Transmit.h"
#include "net/sync/EventController.h"
#include "net/sync/GameEvents.h"
#include "net/sync/GameLink.h"
#include "tests/net/session/StoreMachine.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXARA_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VEXARA_TEST_ASAN 1
#endif
#ifdef VEXARA_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace room_flood_test {
namespace {

using net::Users;
using storetest::Machine;
using storetest::Pump;
namespace store = pal::store;

constexpr uint64_t kIdA = store::kIndividualIdBase | 51;
constexpr uint64_t kIdB = store::kIndividualIdBase | 52;

// Bytes the process's heap holds in use now.
size_t HeapInUse() {
#ifdef VEXARA_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The room's event channel holds the game's kinds only with the bindings.
struct Bindings {
    Bindings() { net::InstallGameEvents(); }
    ~Bindings() { net::UninstallGameEvents(); }
};

TEST(RoomFloodTest, ThreeHundredThousandSyncRecordsFromOneMemberStopAtTheCap) {
    Bindings bindings;
    Machine a(kIdA, "alpha");
    Machine b(kIdB, "beta");
    storetest::MakeRoom(a, 1);
    const auto joined = storetest::JoinRoom(b, a, {&a, &b});
    ASSERT_TRUE(joined && !joined->IsFailed());
    ASSERT_TRUE(Pump({&a, &b}, [&] { return a.MemberCount() == 2 && b.MemberCount() == 2; }));
    const auto events = net::GetEventController(a.room.Get());
    ASSERT_TRUE(events);
    Users::UserList members;
    a.room->GetUsers(members);
    uint64_t sender = 0;
    for (const Users::UserPtr& m : members)
        if (m->IsRemote()) sender = net::PackUserId(m->GetAddress());
    ASSERT_NE(sender, 0u);

    // Records of serials never seen, a hundred to a datagram, as a hostile
    // member's own channel would send them.
    constexpr int32_t kRecords = 300000;
    constexpr int32_t kPerMessage = 100;
    const size_t heapBefore = HeapInUse();
    const auto transmit = b.room->CreateTransmitToAll();
    ASSERT_TRUE(transmit);
    int32_t serial = 1;
    while (serial <= kRecords) {
        for (int32_t burst = 0; burst < 20 && serial <= kRecords; ++burst) {
            tpk::SerialStream message;
            for (int32_t i = 0; i < kPerMessage && serial <= kRecords; ++i, ++serial)
                ASSERT_TRUE(net::EventController::EncodeRecord(message, net::kEventSynchronizeGate, serial, 0, nullptr, 0));
            ASSERT_LE(message.Size(), net::SessionController::kMaxUnreliablePayload);
            transmit->SendUnreliable(net::EventController::kEventKind, message.Data(), static_cast<uint32_t>(message.Size()));
        }
        // The host's worker takes them in while the flood goes on.
        const uint32_t passes = a.manager.GetPassCount();
        ASSERT_TRUE(Pump({&a, &b}, [&] { return a.manager.GetPassCount() >= passes + 1; }));
    }
    ASSERT_TRUE(Pump({&a, &b}, [&] { return events->GetRefusedCount() > 0; }));
    const uint32_t passes = a.manager.GetPassCount();
    ASSERT_TRUE(Pump({&a, &b}, [&] { return a.manager.GetPassCount() >= passes + 10; }));
    const size_t heapAfter = HeapInUse();
    const long long grown = static_cast<long long>(heapAfter) - static_cast<long long>(heapBefore);
    std::printf("pending %u, refused %llu, heap grown by %lld bytes\n",
                events->PendingFrom(sender, net::kEventSynchronizeGate),
                static_cast<unsigned long long>(events->GetRefusedCount()), grown);
    EXPECT_EQ(events->PendingFrom(sender, net::kEventSynchronizeGate), net::EventController::kMaxPendingPerSender);
    EXPECT_LE(events->PendingCount(), net::EventController::kMaxPendingPerSender + 8);
    EXPECT_LT(grown, 4ll << 20);
    // The room is still the room: both machines agree on it.
    EXPECT_EQ(a.MemberCount(), 2u);
    EXPECT_EQ(b.HostId(), kIdA);
}

}  // namespace
}  // namespace room_flood_test
