// Round trips of reliable messages between two datagram channels over the
// local store's loopback UDP, each side with its own store client, P2P
// module and session worker: A sends a reliable message, B's receiver
// answers it with a reliable one, the time until A has the answer is one
// round trip (wall time: the 90 ms flush, the 20 ms worker passes and the
// resends after 700 ms are what it measures). The argument is the share of
// peer packets each store client drops, in percent; 0 is the baseline of the
// same run. median_ms is the median round trip of a run; the target at 20 %
// loss is under 250 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "net/session/SessionControllerImpl.h"
#include "net/session/SessionManagerImpl.h"
#include "net/session/StoreP2PModule.h"
#include "net/session/UserImpl.h"
#include "platform/store/Store.h"
#include "platform/store/StoreClient.h"

namespace {

using tpk::ut::SmartPtr;
namespace store = pal::store;

constexpr uint32_t kPingCode = 0x3400;
constexpr uint32_t kPongCode = 0x3500;
constexpr auto kRoundTripBound = std::chrono::seconds(60);

// Counts the messages of its code; with a channel to answer on, answers each.
struct Responder {
    SmartPtr<net::SessionController> answerOn;
    std::atomic<uint32_t> received{0};
    void Receive(const net::UserAddress& from, int32_t&, uint32_t, const uint8_t* payload, uint32_t length) {
        received.fetch_add(1);
        if (answerOn) answerOn->SendReliable(0, {from}, kPongCode, payload, length);
    }
};

struct Machine {
    Machine(uint64_t id, double loss, uint32_t seed)
        : peers([&] {
              store::ClientConfig config;
              config.userId = id;
              config.personaName = "bench";
              config.port = 0;
              config.loss = loss;
              config.lossSeed = seed;
              config.searchWaitMs = 600000;
              config.requestWaitMs = 600000;
              return config;
          }()),
          members(new net::Users) {
        net::AddStoreUser(*members, id, false);
        module = net::StoreP2PModule::Create(members, &manager, peers);
        controller = net::SessionControllerImpl::Create(module);
        module->AddReceiver(controller);
        members->AddObserver(controller);
    }
    ~Machine() {
        manager.Stop();
        controller->Close();
        module->Stop();
        members->ClearObservers();
    }
    template <typename T>
    bool Take(int32_t kind, T* out) {
        const auto end = std::chrono::steady_clock::now() + kRoundTripBound;
        std::vector<uint8_t> bytes;
        while (std::chrono::steady_clock::now() < end) {
            if (peers.TakeResult(kind, &bytes) && bytes.size() == sizeof(T)) {
                std::memcpy(out, bytes.data(), sizeof(T));
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    net::ClientStorePeers peers;
    SmartPtr<net::Users> members;
    net::SessionManagerImpl manager;
    SmartPtr<net::StoreP2PModule> module;
    SmartPtr<net::SessionControllerImpl> controller;
    net::Users::UserPtr peer;
};

// B joins A's lobby; each links the other and starts its worker.
bool Connect(Machine& a, Machine& b, uint64_t idA, uint64_t idB) {
    a.peers.GetClient().CreateLobby(store::kLobbyPublic, 4);
    store::LobbyCreated created{};
    if (!a.Take(store::kLobbyCreated, &created) || created.result != store::kResultOk) return false;
    b.peers.GetClient().SetHosts({a.peers.GetClient().GetAddress()});
    b.peers.GetClient().JoinLobby(created.lobbyId);
    store::LobbyEnter enter{};
    if (!b.Take(store::kLobbyEnter, &enter) || enter.response != store::kEnterSuccess) return false;
    a.peer = net::AddStoreUser(*a.members, idB, true);
    b.peer = net::AddStoreUser(*b.members, idA, true);
    for (Machine* m : {&a, &b}) {
        if (!m->module->CreateLink(m->peer, m == &a ? idB : idA)) return false;
        m->module->PostReader();
        m->controller->PostUpdate(m->manager);
        if (!m->manager.Start()) return false;
    }
    return true;
}

void BM_ReliableRoundTrip(benchmark::State& state) {
    const double loss = static_cast<double>(state.range(0)) / 100.0;
    constexpr uint64_t kIdA = store::kIndividualIdBase | 201;
    constexpr uint64_t kIdB = store::kIndividualIdBase | 202;
    Machine a(kIdA, loss, 17), b(kIdB, loss, 23);
    if (!Connect(a, b, kIdA, kIdB)) {
        state.SkipWithError("the two store clients did not meet");
        return;
    }
    SmartPtr<Responder> answers(new Responder), questions(new Responder);
    questions->answerOn = b.controller;
    a.controller->AddReceiver(SmartPtr<net::SessionController::EventBase>(
        new net::SessionController::Event<Responder>(answers, kPongCode)));
    b.controller->AddReceiver(SmartPtr<net::SessionController::EventBase>(
        new net::SessionController::Event<Responder>(questions, kPingCode)));

    std::vector<double> roundTrips;
    uint32_t sent = 0;
    uint8_t payload[32] = {};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(payload, &sent, sizeof sent);
        a.controller->SendReliable(0, {a.peer->GetAddress()}, kPingCode, payload, sizeof payload);
        ++sent;
        // The store's notices (session requests) run here, as on the main thread.
        while (answers->received.load() < sent) {
            a.peers.RunCallbacks();
            b.peers.RunCallbacks();
            if (std::chrono::steady_clock::now() - start > kRoundTripBound) {
                state.SkipWithError("a round trip took over 60 s");
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        roundTrips.push_back(took.count() * 1000.0);
    }
    std::sort(roundTrips.begin(), roundTrips.end());
    if (!roundTrips.empty()) state.counters["median_ms"] = roundTrips[roundTrips.size() / 2];
    const auto lostA = a.peers.GetClient().GetPeerCounts().lost;
    const auto lostB = b.peers.GetClient().GetPeerCounts().lost;
    state.counters["lost_packets"] = static_cast<double>(lostA + lostB);
    a.controller->Close();
    b.controller->Close();
}
BENCHMARK(BM_ReliableRoundTrip)
    ->Arg(0)
    ->Arg(20)
    ->Iterations(40)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
