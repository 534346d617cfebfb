// The net bullet manager's messages as a peer's machine sends them: one
// message of kind 5 (byte blocks of owner key, slot, serial and payload)
// taken in by the manager of a game with a remote host, as its worker takes
// them, then delivered on the frame, or carried through the game's channel
// to the session's own manager. The first input byte picks the way. Blocks
// as the sending side writes them are the first corpus.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/NetScenes.h"
#include "fuzz/SeedFiles.h"
#include "net/sync/BulletManager.h"
#include "net/sync/GameLink.h"

namespace {

enum Way : uint8_t { kToTheManager, kThroughTheGame, kWays };

tpk::SerialStream Block(int32_t owner, int32_t slot, int32_t serial, const std::vector<uint8_t>& payload) {
    tpk::SerialStream inner;
    inner.WriteInt(owner);
    inner.WriteInt8(static_cast<int8_t>(slot));
    inner.WriteInt(serial);
    inner.WriteBytes(payload.data(), payload.size());
    tpk::SerialStream block;
    block.WriteBytes(inner.Data(), inner.Size());
    return block;
}

struct Bindings {
    Bindings() { net::InstallGameEvents(); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Bindings bindings;
    tpk::SerialStream two = Block(101, 2, 0x123, {1, 2, 3});
    two.Append(Block(102, -1, 7, std::vector<uint8_t>(93, 9)));
    fuzzseeds::WriteSeed("two.bin", fuzznet::Bytes1(kToTheManager, two));
    fuzzseeds::WriteSeed("through_game.bin", fuzznet::Bytes1(kThroughTheGame, two));
    tpk::SerialStream big = Block(101, 2, 1, std::vector<uint8_t>(2040, 4));
    fuzzseeds::WriteSeed("big.bin", fuzznet::Bytes1(kToTheManager, big));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzznet::GameScene scene(false);
    const fuzznet::Pick pick(data, size, kWays);
    if (pick.which == kThroughTheGame) {
        scene.Deliver((3u * 16u + static_cast<uint32_t>(net::BulletManager::kKind)) * 256u, pick.bytes, pick.size);
        scene.manager.Pass();
        scene.game->Update();
        return 0;
    }
    net::BulletManager manager(scene.game->GetWeakHandle());
    manager.OnReceive(pick.size ? pick.bytes : nullptr, static_cast<uint32_t>(pick.size));
    manager.Deliver();
    return 0;
}
