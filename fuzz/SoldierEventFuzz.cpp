// Arbitrary object-event payloads and periodic sync records into a Vuduvi
// or a Vuz Erarid (kit-made files, no model, one lock-on rifle) in an online
// game mode, as a remote copy or as the local soldier, then a few steps:
// every payload is read, handed on or refused, never a crash or a read past
// the stream's end, and whatever the event starts steps to its end. The
// first byte picks the class and the copy; with its bit 2 the dodge code is
// put before the rest, with bit 3 the rest is a sync record, and its high
// four bits (when not 0) put that event code first, so most inputs reach
// the human's, the soldier's and the weapon's readers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/System.h"
#include "fuzz/GameFolderScene.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/Engineer.h"
#include "game/soldiers/weapons/Weapon_BasicShoot.h"
#include "tools/datakit/weapon/WeaponParamWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "fuzz/SeedFiles.h"

namespace {

class OnlineData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return true; }
};

// Keys 1 and 2 name the soldier made last, so that keys inside events resolve.
class KeyLink : public GameNetworkLink {
public:
    int32_t GetObjectKey(const GameObjectBase* object) const override { return object == last ? 1 : -1; }
    GameObjectBase* FindObjectByKey(int32_t key) const override { return key == 1 || key == 2 ? last : nullptr; }
    GameObjectBase* last = nullptr;
};

std::vector<uint8_t> SoldierFile(const char16_t* className) {
    using datakit::TpoNode;
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(className));
    writer.Add(u"human_se_table", TpoNode::Array({}));
    writer.Add(u"soldier_weapon_slot",
               TpoNode::Array({TpoNode::Array({TpoNode::Array({TpoNode::Int(0)}), TpoNode::String(u"weapon")})}));
    writer.Add(u"soldier_load_weapon", TpoNode::Array({TpoNode::String(u"app:/rifle.tpo")}));
    return writer.Write(datakit::Endian::Little);
}

// A lock-on rifle of three locks whose shots carry the muzzle's rotation.
std::vector<uint8_t> RifleFile() {
    using datakit::TpoNode;
    datakit::WeaponParamWriter writer;
    writer.Set(u"LockonType", TpoNode::Int(1)).Set(u"FireBurstCount", TpoNode::Int(3));
    writer.Set(u"custom_parameter", TpoNode::Array({TpoNode::String(u"fire"), TpoNode::Int(0), TpoNode::Int(0),
                                                     TpoNode::Float(1.0f)}));
    return writer.Write(u"Weapon_BasicShoot");
}

struct Scene : gamefuzz::FolderScene {
    Scene() : FolderScene("fuzz_soldier_event") {
        system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<AssultSoldier>>(u"AssultSoldier"));
        system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<Engineer>>(u"Engineer"));
        const std::vector<uint8_t> vuduvi = SoldierFile(u"AssultSoldier");
        const std::vector<uint8_t> erarid = SoldierFile(u"Engineer");
        PutFile(u"VUDUVI.TPO", vuduvi.data(), vuduvi.size());
        PutFile(u"ERARID.TPO", erarid.data(), erarid.size());
        system->RegisterFactory(tpk::ut::MakeShared<WeaponFactory<Weapon_BasicShoot>>(u"Weapon_BasicShoot"));
        const std::vector<uint8_t> rifle = RifleFile();
        PutFile(u"RIFLE.TPO", rifle.data(), rifle.size());
        SetGameDataLink(&data);
        SetGameNetworkLink(&link);
        system->BeginScene();
    }
    OnlineData data;
    KeyLink link;
};

}  // namespace

// The first corpus entries (a mode byte, then the stream): a dodge to the
// local Vuduvi and to a remote Vuz Erarid (code put in front), a dodge with
// its own code, and a code the soldier hands on to the human.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto dodge = [](uint8_t mode, bool withCode) {
        tpk::SerialStream stream;
        if (withCode) stream.WriteInt(DodgeRoll::kEventCode);
        stream.WriteVector3Half({24.0f, 0.0f, 0.0f, 0.0f});
        stream.WriteVector3Half({1.0f, 0.0f, -3.0f, 1.0f});
        std::vector<uint8_t> bytes = {mode};
        bytes.insert(bytes.end(), stream.Data(), stream.Data() + stream.Size());
        return bytes;
    };
    fuzzseeds::WriteSeed("dodge_local.bin", dodge(0x04, false));
    fuzzseeds::WriteSeed("dodge_remote_erarid.bin", dodge(0x07, false));
    fuzzseeds::WriteSeed("dodge_coded.bin", dodge(0x02, true));
    tpk::SerialStream other;
    other.WriteInt(3);
    other.WriteInt(1);
    std::vector<uint8_t> bytes = {0x00};
    bytes.insert(bytes.end(), other.Data(), other.Data() + other.Size());
    fuzzseeds::WriteSeed("other_code.bin", bytes);
    // A full sync record, an AI event and a shot with two lock references.
    auto seed = [](const char* name, uint8_t mode, auto write) {
        tpk::SerialStream stream;
        write(stream);
        std::vector<uint8_t> out = {mode};
        out.insert(out.end(), stream.Data(), stream.Data() + stream.Size());
        fuzzseeds::WriteSeed(name, out);
    };
    seed("sync_all.bin", 0x0A, [](tpk::SerialStream& s) {
        s.WriteInt8(static_cast<int8_t>(0x7F));
        s.WriteVector3Half({1.0f, 0.0f, 2.0f, 1.0f});
        for (int i = 0; i < 7; ++i) s.WriteFloat(0.5f);
        s.WriteInt(3);
        for (int i = 0; i < 6; ++i) s.WriteInt(i);
        s.WriteInt(0);
        const uint8_t block[4] = {0x04, 0x00, 0x00, 0x00};
        s.WriteBytes(block, 4);
        s.WriteFloat(1.0f);
    });
    seed("ai_wander.bin", 0xE2, [](tpk::SerialStream& s) {
        s.WriteInt(99);
        s.WriteInt8(0);
        s.WriteInt(300);
        s.WriteVector3Half({1.0f, 0.0f, 1.0f, 1.0f});
        s.WriteInt(1);
    });
    seed("shot_locks.bin", 0x02, [](tpk::SerialStream& s) {
        s.WriteInt8(0);
        s.WriteInt8(0);
        s.WriteInt8(0);
        s.WriteInt8(0);
        s.WriteInt8(-1);
        s.WriteInt(7);
        s.WriteInt(2);
        s.WriteInt(1);
        s.WriteInt(0);
        s.WriteInt8(-1);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scene scene;
    const uint8_t mode = size > 0 ? data[0] : 0;
    SoldierBase::InitParam param;
    auto* soldier = dynamic_cast<DodgeSoldier*>(scene.system->CreateSceneObjectFromParameters(
        nullptr, (mode & 1) ? u"app:/erarid.tpo" : u"app:/vuduvi.tpo", param));
    if (!soldier) return 0;
    if (mode & 2) soldier->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    scene.link.last = soldier;
    std::vector<uint8_t> bytes;
    if (mode & 4 || mode >> 4) {
        tpk::SerialStream code;
        code.WriteInt((mode & 4) ? DodgeRoll::kEventCode : mode >> 4);
        bytes.assign(code.Data(), code.Data() + code.Size());
    }
    if (size > 1) bytes.insert(bytes.end(), data + 1, data + size);
    tpk::SerialStream stream(bytes.data(), bytes.size());
    if (mode & 8) soldier->Deserialize(stream);
    else soldier->ReceiveEvent(stream);
    if (stream.Cursor() > stream.Size()) abort();
    for (int i = 0; i < 3; ++i) scene.system->Step(1);
    tpk::SerialStream record;
    soldier->Serialize(record);
    scene.link.last = nullptr;
    soldier->Remove();
    scene.system->Step(1);
    return 0;
}
