// Arbitrary notes, object events and rider input records into a plain
// vehicle (kit-made file, two seats, no model) in an online game mode, as a
// remote copy or as the peer's own, with a Vuduvi (kit-made, unarmed) that
// the keys inside notes name; then a few steps: every payload is read,
// handed on or refused, never a crash or a read past the stream's end. The
// first byte: bit 0 makes the vehicle a copy, bit 1 seats the Vuduvi in
// seat 0 first, bits 2 and 3 pick the reader (a note, an event, a rider
// input record whose mask is the byte's top seven bits, or a note and then
// the destruction).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/data/SerialStream.h"
#include "framework/scene/System.h"
#include "fuzz/GameFolderScene.h"
#include "fuzz/SeedFiles.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/vehicles/VehicleBase.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

class OnlineData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return true; }
};

// Key 1 names the Vuduvi, key 2 the vehicle; the session exists.
class KeyLink : public GameNetworkLink {
public:
    bool HasGameSession() const override { return true; }
    int32_t GetObjectKey(const GameObjectBase* object) const override {
        return object == rider ? 1 : object == vehicle ? 2 : -1;
    }
    GameObjectBase* FindObjectByKey(int32_t key) const override {
        return key == 1 ? rider : key == 2 ? vehicle : nullptr;
    }
    GameObjectBase* rider = nullptr;
    GameObjectBase* vehicle = nullptr;
};

std::vector<uint8_t> VehicleFile() {
    using datakit::TpoNode;
    auto seat = [](int32_t scheme) {
        return TpoNode::Array({TpoNode::String(u"enter"), TpoNode::String(u"ride"),
                               TpoNode::Array({TpoNode::String(u"camera")}), TpoNode::String(u"seat"), TpoNode::Int(1),
                               TpoNode::Int(scheme)});
    };
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(kVehicleBaseClass));
    writer.Add(u"vehicle_riding_position", TpoNode::Array({seat(0), seat(1)}));
    writer.Add(u"vehicle_weapon_setting",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"Turret"), TpoNode::Int(-1)})}));
    return writer.Write(datakit::Endian::Little);
}

std::vector<uint8_t> RiderFile() {
    using datakit::TpoNode;
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"AssultSoldier"));
    writer.Add(u"human_se_table", TpoNode::Array({}));
    writer.Add(u"game_object_vehicle_mask", TpoNode::Int(1));
    return writer.Write(datakit::Endian::Little);
}

struct Scene : gamefuzz::FolderScene {
    Scene() : FolderScene("fuzz_vehicle_event") {
        system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<VehicleBase>>(kVehicleBaseClass));
        system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<AssultSoldier>>(u"AssultSoldier"));
        const std::vector<uint8_t> vehicle = VehicleFile();
        const std::vector<uint8_t> rider = RiderFile();
        PutFile(u"VEHICLE.TPO", vehicle.data(), vehicle.size());
        PutFile(u"RIDER.TPO", rider.data(), rider.size());
        SetGameDataLink(&data);
        SetGameNetworkLink(&link);
        system->BeginScene();
    }
    OnlineData data;
    KeyLink link;
};

void WriteSeed(const char* name, uint8_t mode, const tpk::SerialStream& stream) {
    std::vector<uint8_t> bytes = {mode};
    bytes.insert(bytes.end(), stream.Data(), stream.Data() + stream.Size());
    fuzzseeds::WriteSeed(name, bytes);
}

}  // namespace

// Seeds: a seat note naming the Vuduvi, a dead note under a rider, a
// durability note to a copy, a weapon event for slot 0, a full rider record.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tpk::SerialStream seat;
    seat.WriteInt(VehicleBase::kSeatNote);
    seat.WriteInt(0);
    seat.WriteInt(1);
    seat.WriteInt(0);
    WriteSeed("seat_note.bin", 0x00, seat);
    tpk::SerialStream dead;
    dead.WriteInt(VehicleBase::kDeadNote);
    WriteSeed("dead_note.bin", 0x0E, dead);
    tpk::SerialStream durability;
    durability.WriteInt(0);
    durability.WriteFloat32(50.0f);
    durability.WriteInt(0);
    WriteSeed("durability_note.bin", 0x01, durability);
    tpk::SerialStream weapon;
    weapon.WriteInt(VehicleBase::kWeaponEvent);
    weapon.WriteInt(0);
    weapon.WriteInt(0);
    WriteSeed("weapon_event.bin", 0x06, weapon);
    tpk::SerialStream record;
    VehicleRiderInput input;
    input.move = {0.5f, -1.0f, 0.0f, 1.0f};
    input.buttons = 0x81;
    VehicleBase::WriteRiderInput(input, record, 0xFB >> 1);
    WriteSeed("rider_input.bin", 0xFB, record);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scene scene;
    const uint8_t mode = size > 0 ? data[0] : 0;
    VehicleBase::InitParam vehicleParam;
    SoldierBase::InitParam riderParam;
    auto* vehicle = dynamic_cast<VehicleBase*>(
        scene.system->CreateSceneObjectFromParameters(nullptr, u"app:/vehicle.tpo", vehicleParam));
    auto* rider =
        dynamic_cast<HumanBase*>(scene.system->CreateSceneObjectFromParameters(nullptr, u"app:/rider.tpo", riderParam));
    if (!vehicle || !rider) return 0;
    scene.link.vehicle = vehicle;
    scene.link.rider = rider;
    if (mode & 1) vehicle->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    if (mode & 2) vehicle->SetRider(rider, 0, false);
    tpk::SerialStream stream(size > 1 ? data + 1 : data, size > 1 ? size - 1 : 0);
    switch ((mode >> 2) & 3) {
        case 0:
            vehicle->ReceiveNoteEvent(stream);
            break;
        case 1:
            vehicle->ReceiveEvent(stream);
            break;
        case 2: {
            VehicleRiderInput input;
            VehicleBase::ReadRiderInput(input, stream, static_cast<uint32_t>(mode >> 1));
            break;
        }
        default:
            vehicle->ReceiveNoteEvent(stream);
            vehicle->DestroyNow();
    }
    if (stream.Cursor() > stream.Size()) abort();
    for (int i = 0; i < 3; ++i) scene.system->Step(1);
    scene.link.vehicle = nullptr;
    scene.link.rider = nullptr;
    rider->Remove();
    vehicle->Remove();
    scene.system->Step(1);
    return 0;
}
