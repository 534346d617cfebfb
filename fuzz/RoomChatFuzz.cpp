// Room chat as a peer's machine sends it: a chat message (guest flag, kind,
// body) from the remote member or on its guest's behalf, and the raw
// packets of the store's second channel (typed text behind byte 4, voice
// behind byte 5), each through the room's channel to the chat, whose
// delivery to the room's observers then runs. The first input byte picks
// the form. Messages the chat itself writes are the first corpus.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/NetScenes.h"
#include "fuzz/SeedFiles.h"
#include "net/session/RoomChat.h"

namespace {

using net::IRoom;

enum Form : uint8_t { kMessage, kGuestMessage, kRawText, kRawVoice, kForms };

tpk::SerialStream ChatPayload(int32_t guest, int32_t kind, const std::string& body) {
    tpk::SerialStream stream;
    stream.WriteInt(guest);
    stream.WriteInt(kind);
    stream.WriteBytes(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    return stream;
}

class Keep final : public IRoom::ChatObserver {
public:
    void OnMessage(const net::UserAddress&, int32_t, const uint8_t* body, uint32_t length) override {
        for (uint32_t i = 0; i < length; ++i) sum += body[i];
    }
    uint32_t sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::WriteSeed("phrase.bin", fuzznet::Bytes1(kMessage, ChatPayload(0, IRoom::Chat::kPhrase, "\x01\x00")));
    fuzzseeds::WriteSeed("guest_text.bin", fuzznet::Bytes1(kGuestMessage, ChatPayload(1, IRoom::Chat::kFreeText, "hello")));
    tpk::SerialStream raw;
    raw.WriteInt8(static_cast<int8_t>(IRoom::Chat::kRawText));
    raw.Append(ChatPayload(0, IRoom::Chat::kFreeText, std::string(1024, 'x')));
    fuzzseeds::WriteSeed("raw_text.bin", fuzznet::Bytes1(kRawText, raw));
    tpk::SerialStream voice;
    voice.WriteInt8(static_cast<int8_t>(IRoom::Chat::kRawVoice));
    for (int i = 0; i < 64; ++i) voice.WriteInt8(static_cast<int8_t>(i));
    fuzzseeds::WriteSeed("raw_voice.bin", fuzznet::Bytes1(kRawVoice, voice));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzznet::RoomScene scene;
    const fuzznet::Pick pick(data, size, kForms);
    auto keep = tpk::ut::SmartPtr<Keep>(new Keep);
    scene.room->AddChatObserver(tpk::ut::WeakPtr<IRoom::ChatObserver>(tpk::ut::SmartPtr<IRoom::ChatObserver>(keep)));
    switch (pick.which) {
        case kMessage:
        case kGuestMessage:
            scene.Deliver(IRoom::Chat::kCode, pick.bytes, pick.size, pick.which == kGuestMessage);
            break;
        default:
            scene.DeliverRaw(pick.bytes, pick.size);
            break;
    }
    scene.room->UpdateRoom();
    scene.manager.Pass();
    return 0;
}
