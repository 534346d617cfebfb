// Arbitrary object-event payloads and periodic sync records into a soldier
// of each of the four classes (Vuduvi, Vuz Erarid, Dorozo, Daze Vaver;
// kit-made files, no model, one lock-on rifle) in an online game mode, as a
// remote copy or as the local soldier, then a few steps: every payload is
// read, handed on or refused, never a crash or a read past the stream's
// end, and whatever the event starts steps to its end. The first byte's
// bits 0 and 1 pick the class, bit 2 the copy, bit 3 a sync record instead
// of an event; a non-zero second byte b puts the event code (b - 1) % 20
// first (the human's 0 to 8, the soldier's 9 to 15, the class's own 16 to
// 19), so most inputs reach the human's, the soldier's, the class's and
// the weapon's readers.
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
#include "game/soldiers/HeavyArmor.h"
#include "game/soldiers/PaleWing.h"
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

// The classes by the first byte's bits 0 and 1: class name and file.
struct SoldierClass {
    const char16_t* name;
    const char16_t* file;
    const char16_t* path;
};
constexpr SoldierClass kClasses[4] = {{u"AssultSoldier", u"VUDUVI.TPO", u"app:/vuduvi.tpo"},
                                      {u"Engineer", u"ERARID.TPO", u"app:/erarid.tpo"},
                                      {u"HeavyArmor", u"DOROZO.TPO", u"app:/dorozo.tpo"},
                                      {u"PaleWing", u"VAVER.TPO", u"app:/vaver.tpo"}};
constexpr int32_t kEventCodes = 20;

struct Scene : gamefuzz::FolderScene {
    Scene() : FolderScene("fuzz_soldier_event") {
        system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<AssultSoldier>>(u"AssultSoldier"));
        system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<Engineer>>(u"Engineer"));
        system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<HeavyArmor>>(u"HeavyArmor"));
        system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<PaleWing>>(u"PaleWing"));
        for (const SoldierClass& c : kClasses) {
            const std::vector<uint8_t> file = SoldierFile(c.name);
            PutFile(c.file, file.data(), file.size());
        }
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

// The first corpus entries (a mode byte, a code byte, then the stream).
std::vector<uint8_t> Seed(uint8_t mode, int32_t code, const tpk::SerialStream& stream) {
    std::vector<uint8_t> bytes = {mode, static_cast<uint8_t>(code < 0 ? 0 : code + 1)};
    bytes.insert(bytes.end(), stream.Data(), stream.Data() + stream.Size());
    return bytes;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    constexpr uint8_t kVuduvi = 0, kErarid = 1, kDorozo = 2, kVaver = 3, kCopy = 4, kRecord = 8;
    auto seed = [](const char* name, uint8_t mode, int32_t code, auto write) {
        tpk::SerialStream stream;
        write(stream);
        fuzzseeds::WriteSeed(name, Seed(mode, code, stream));
    };
    // A dodge to the local Vuduvi and to a remote Vuz Erarid, and a code the
    // soldier hands on to the human.
    auto dodge = [](tpk::SerialStream& s) {
        s.WriteVector3Half({24.0f, 0.0f, 0.0f, 0.0f});
        s.WriteVector3Half({1.0f, 0.0f, -3.0f, 1.0f});
    };
    seed("dodge_local.bin", kVuduvi, DodgeRoll::kEventCode, dodge);
    seed("dodge_remote_erarid.bin", kErarid | kCopy, DodgeRoll::kEventCode, dodge);
    seed("other_code.bin", kVuduvi, -1, [](tpk::SerialStream& s) {
        s.WriteInt(3);
        s.WriteInt(1);
    });
    // The Dorozo's booster moves (the stick, the position as the sync state,
    // the move's vector): a dash, a high jump, a down dash.
    seed("dorozo_dash.bin", kDorozo | kCopy, HeavyArmor::kDashEvent, [](tpk::SerialStream& s) {
        s.WriteVector3Half({0.0f, 0.0f, 6.0f, 0.0f});
        s.WriteVector3Half({1.0f, 0.0f, 2.0f, 1.0f});
    });
    seed("dorozo_high_jump.bin", kDorozo | kCopy, HeavyArmor::kHighJumpEvent, [](tpk::SerialStream& s) {
        s.WriteVector3Half({1.0f, 0.0f, 2.0f, 1.0f});
        s.WriteVector3Half({0.0f, 12.0f, 9.0f, 0.0f});
    });
    seed("dorozo_down_dash.bin", kDorozo, HeavyArmor::kDownDashEvent, [](tpk::SerialStream& s) {
        s.WriteVector3Half({0.0f, 0.0f, 6.0f, 0.0f});
        s.WriteVector3Half({1.0f, 0.0f, 2.0f, 1.0f});
        s.WriteVector3Half({2.0f, 0.0f, 3.0f, 0.0f});
    });
    // The Daze Vaver's: the AI's flight draw, a recovery flight, the flight state.
    seed("vaver_ai_flight.bin", kVaver | kCopy, PaleWing::kAiFlightEvent, [](tpk::SerialStream& s) {
        s.WriteInt(12345);
        s.WriteInt(90);
        s.WriteFloat(4.0f);
    });
    seed("vaver_recovery.bin", kVaver | kCopy, PaleWing::kRecoveryEvent, [](tpk::SerialStream& s) {
        s.WriteVector3Half({1.0f, 8.0f, 2.0f, 0.0f});
    });
    seed("vaver_flight_state.bin", kVaver | kCopy, PaleWing::kFlightStateEvent, [](tpk::SerialStream& s) {
        const uint8_t bits[1] = {3};
        s.WriteBytes(bits, 1);
    });
    // A full sync record, an AI event and a shot with two lock references.
    seed("sync_all.bin", kVuduvi | kCopy | kRecord, -1, [](tpk::SerialStream& s) {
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
    seed("ai_wander.bin", kVuduvi | kCopy, SoldierBase::kAiEvent, [](tpk::SerialStream& s) {
        s.WriteInt(99);
        s.WriteInt8(0);
        s.WriteInt(300);
        s.WriteVector3Half({1.0f, 0.0f, 1.0f, 1.0f});
        s.WriteInt(1);
    });
    seed("shot_locks.bin", kVuduvi | kCopy, -1, [](tpk::SerialStream& s) {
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
    const uint8_t code = size > 1 ? data[1] : 0;
    SoldierBase::InitParam param;
    auto* soldier = dynamic_cast<SoldierBase*>(
        scene.system->CreateSceneObjectFromParameters(nullptr, kClasses[mode & 3].path, param));
    if (!soldier) return 0;
    if (mode & 4) soldier->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    scene.link.last = soldier;
    std::vector<uint8_t> bytes;
    const bool record = (mode & 8) != 0;
    if (!record && code != 0) {
        tpk::SerialStream front;
        front.WriteInt((code - 1) % kEventCodes);
        bytes.assign(front.Data(), front.Data() + front.Size());
    }
    if (size > 2) bytes.insert(bytes.end(), data + 2, data + size);
    tpk::SerialStream stream(bytes.data(), bytes.size());
    if (record) soldier->Deserialize(stream);
    else soldier->ReceiveEvent(stream);
    if (stream.Cursor() > stream.Size()) abort();
    for (int i = 0; i < 3; ++i) scene.system->Step(1);
    tpk::SerialStream out;
    soldier->Serialize(out);
    scene.link.last = nullptr;
    soldier->Remove();
    scene.system->Step(1);
    return 0;
}
