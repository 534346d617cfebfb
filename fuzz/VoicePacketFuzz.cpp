// Voice packets as a peer's machine sends them: the raw packet of the store's
// second channel (byte 5, then the voice) through the room's channel and
// chat to its voice chat, or the voice handed to a voice chat of our sound
// kit (a capture sink, the user thread model) for a remote speaker, muted
// or not, which decodes it into its ring; then the voice chat's pass plays
// what arrived. The first input byte picks the way. Voice as the store
// delivers it is the first corpus.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/NetScenes.h"
#include "fuzz/SeedFiles.h"
#include "net/session/RoomChat.h"
#include "net/session/VoiceChat.h"
#include "platform/soundkit/SoundKit.h"
#include "platform/store/Store.h"

namespace {

namespace kit = pal::soundkit;

enum Way : uint8_t { kThroughTheRoom, kToASpeaker, kToAMutedSpeaker, kWays };

bool StartKit() {
    kit::Config config;
    config.threadModel = kit::kThreadModelUser;
    config.sink = kit::Sink::Capture;
    config.outputChannels = 2;
    if (!kit::Initialize(config)) return false;
    kit::VoicePoolConfig pool;
    pool.identifier = net::VoiceChat::kVoicePoolIdentifier;
    pool.numVoices = 4;
    pool.maxChannels = 1;
    pool.maxSamplingRate = static_cast<int32_t>(pal::store::kVoiceOptimalSampleRate);
    return kit::AllocateRawPcmVoicePool(pool) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!StartKit()) __builtin_trap();
    std::vector<uint8_t> pcm(2 * 690);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(i * 13);
    std::vector<uint8_t> room = {kThroughTheRoom, net::IRoom::Chat::kRawVoice};
    room.insert(room.end(), pcm.begin(), pcm.end());
    fuzzseeds::WriteSeed("through_room.bin", room);
    std::vector<uint8_t> speaker = {kToASpeaker};
    speaker.insert(speaker.end(), pcm.begin(), pcm.end());
    fuzzseeds::WriteSeed("speaker.bin", speaker);
    fuzzseeds::WriteSeed("odd.bin", {kToASpeaker, 1, 2, 3});
    fuzzseeds::WriteSeed("muted.bin", {kToAMutedSpeaker, 0, 0, 1, 1});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzznet::Pick pick(data, size, kWays);
    if (pick.which == kThroughTheRoom) {
        fuzznet::RoomScene scene;
        std::vector<uint8_t> raw = {net::IRoom::Chat::kRawVoice};
        raw.insert(raw.end(), pick.bytes, pick.bytes + pick.size);
        scene.DeliverRaw(raw.data(), raw.size());
        scene.manager.Pass();
        return 0;
    }
    net::Users users;
    net::AddStoreUser(users, fuzznet::kLocalId, false);
    const net::Users::UserPtr peer = net::AddStoreUser(users, fuzznet::kRemoteId, true);
    net::VoiceChat voice;
    voice.AddSpeaker(peer);
    if (pick.which == kToAMutedSpeaker) voice.SetMuted(peer, 1);
    voice.Receive(peer, pick.size ? pick.bytes : nullptr, static_cast<uint32_t>(pick.size));
    voice.Pump();
    voice.Stop();
    return 0;
}
