// The game session's messages as a peer's machine sends them, to a game of
// a remote host, its guest and this machine: one message of the game
// channel's kind the first input byte picks (the unique-key exchange's key
// pairs for the sync-object table, kind 1; object states for the table,
// kind 3; events, kind 4; bullets, kind 5; or a kind nobody takes), from the
// remote machine or on its guest's behalf, through the channel's walk to the
// game's receivers; then the worker's and the frame's share of what they
// took. Built twice: fuzz_net_game_messages takes every kind,
// fuzz_net_unique_keys (VEXARA_FUZZ_KEYS_ONLY) the key pairs alone. Messages
// as the game's own writers make them are the first corpus.
#include <cstddef>
#include <cstdint>

#include "fuzz/NetScenes.h"
#include "fuzz/SeedFiles.h"
#include "net/session/SyncObjectTable.h"
#include "net/sync/EventController.h"
#include "net/sync/GameEvents.h"
#include "net/sync/GameLink.h"

namespace {

#ifdef VEXARA_FUZZ_KEYS_ONLY
constexpr uint8_t kKinds[] = {1};
#else
constexpr uint8_t kKinds[] = {1, 3, 4, 5, 9};
#endif
constexpr uint8_t kForms = 2 * sizeof(kKinds);

uint32_t CodeOf(uint8_t kind) { return (3u * 16u + kind) * 256u; }

struct Bindings {
    Bindings() { net::InstallGameEvents(); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Bindings bindings;
    {
        // Key pairs as the host's exchange sends them: kind, a, b, c, object key.
        tpk::SerialStream keys;
        for (int32_t i = 0; i < 2; ++i) {
            keys.WriteInt(8);
            keys.WriteInt(21 + i);
            keys.WriteInt(0);
            keys.WriteInt(0);
            keys.WriteInt(101 + i);
        }
        fuzzseeds::WriteSeed("keys.bin", fuzznet::Bytes1(0, keys));
        fuzzseeds::WriteSeed("keys_guest.bin", fuzznet::Bytes1(sizeof(kKinds), keys));
        tpk::SerialStream cut(keys.Data(), static_cast<size_t>(keys.Size() - 1));
        fuzzseeds::WriteSeed("keys_cut.bin", fuzznet::Bytes1(0, cut));
    }
#ifndef VEXARA_FUZZ_KEYS_ONLY
    {
        // Object states: sequence, then object key and state block pairs.
        tpk::SerialStream states;
        states.WriteInt(7);
        states.WriteInt(101);
        const uint8_t state[6] = {1, 2, 3, 4, 5, 6};
        states.WriteBytes(state, sizeof state);
        fuzzseeds::WriteSeed("states.bin", fuzznet::Bytes1(1, states));
    }
    {
        tpk::SerialStream payload;
        payload.WriteInt(101);
        payload.WriteInt(3);
        tpk::SerialStream events;
        net::EventController::EncodeRecord(events, net::kEventSceneObject, 5, 0, payload.Data(), payload.Size());
        fuzzseeds::WriteSeed("events.bin", fuzznet::Bytes1(2, events));
        fuzzseeds::WriteSeed("events_guest.bin", fuzznet::Bytes1(2 + sizeof(kKinds), events));
    }
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzznet::GameScene scene(false);
    const fuzznet::Pick pick(data, size, kForms);
    const uint8_t kind = kKinds[pick.which % sizeof(kKinds)];
    scene.Deliver(CodeOf(kind), pick.bytes, pick.size, pick.which >= sizeof(kKinds));
    scene.manager.Pass();
    if (const auto events = net::GetEventController(scene.game.Get())) events->Update();
    scene.game->Update();
    scene.manager.Pass();
    return 0;
}
