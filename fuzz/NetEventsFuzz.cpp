// Game event messages as a peer's controller receives them: the bytes are one
// message of records (kind, serial, revision, payload block), read by
// EventController::OnReceive on a controller with every kind registered,
// then one update delivers what was taken. Records stop at the first broken
// item, a long block or an unknown kind; nothing reads past the message. The
// controller has no session, so no job is posted and nothing is sent.
// Records as the sending side writes them are the first corpus entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/data/SerialStream.h"
#include "fuzz/SeedFiles.h"
#include "net/sync/EventController.h"
#include "net/sync/GameEvents.h"

namespace {

void Seed(const char* name, const tpk::SerialStream& message) {
    fuzzseeds::WriteSeed(name, std::vector<uint8_t>(message.Data(), message.Data() + message.Size()));
}

void WriteSeeds() {
    {
        tpk::SerialStream payload;
        payload.WriteInt8(net::kSystemRequestState);
        payload.WriteInt8(2);
        tpk::SerialStream message;
        net::EventController::EncodeRecord(message, net::kEventSystem, 1, 0, payload.Data(), payload.Size());
        Seed("retry.bin", message);
    }
    {
        tpk::SerialStream payload;
        net::WriteMissionEventPayload(12, 1, payload);
        tpk::SerialStream message;
        net::EventController::EncodeRecord(message, net::kEventMission, 7, 0, payload.Data(), payload.Size());
        net::EventController::EncodeRecord(message, net::kEventMission, -7, 1, payload.Data(), payload.Size());
        Seed("mission_and_repost.bin", message);
    }
    {
        const uint8_t answer[2] = {0x63, 0x00};
        tpk::SerialStream message;
        net::EventController::EncodeRecord(message, net::kEventDebug, 3, 3, answer, sizeof(answer));
        const std::vector<uint8_t> camera(16, 0x11);
        net::EventController::EncodeRecord(message, net::kEventDebugCameraSync, 4, 0, camera.data(), camera.size());
        Seed("debug.bin", message);
    }
    {
        tpk::SerialStream drop;
        drop.WriteInt8(1);
        drop.WriteInt(3);
        drop.WriteInt(5);
        const std::vector<uint8_t> big(1500, 0x42);
        tpk::SerialStream message;
        net::EventController::EncodeRecord(message, net::kEventItemDrop, 9, 0, drop.Data(), drop.Size());
        net::EventController::EncodeRecord(message, net::kEventSceneObject, 10, 0, big.data(), big.size());
        Seed("drop_and_long.bin", message);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    net::EventController controller(tpk::ut::WeakPtr<net::ISession>(), 3);
    net::RegisterGameEventFactories(controller);
    net::RegisterRoomEventFactories(controller);
    controller.OnReceive(0x0000000100000000ull, data, size);
    controller.Update();
    controller.Update();
    return 0;
}
