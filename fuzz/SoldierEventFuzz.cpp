// Arbitrary object-event payloads into a Vuduvi or a Vuz Erarid (kit-made
// files, no model) in an online game mode, as a remote copy or as the local
// soldier, then a few steps: every payload is read, handed on or refused,
// never a crash or a read past the stream's end, and whatever the event
// starts steps to its end. The first byte picks the class and the copy; with
// its bit 2 the dodge code is put before the rest, so most inputs reach the
// dodge reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/System.h"
#include "fuzz/GameFolderScene.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/Engineer.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "fuzz/SeedFiles.h"

namespace {

class OnlineData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return true; }
};

void WriteSoldierFile(const std::string& path, const char16_t* className) {
    using datakit::TpoNode;
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(className));
    writer.Add(u"human_se_table", TpoNode::Array({}));
    const std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Scene : gamefuzz::FolderScene {
    Scene() : FolderScene("fuzz_soldier_event") {
        system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<AssultSoldier>>(u"AssultSoldier"));
        system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<Engineer>>(u"Engineer"));
        WriteSoldierFile(folder + "/VUDUVI.TPO", u"AssultSoldier");
        WriteSoldierFile(folder + "/ERARID.TPO", u"Engineer");
        SetGameDataLink(&data);
        system->BeginScene();
    }
    OnlineData data;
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
    std::vector<uint8_t> bytes;
    if (mode & 4) {
        tpk::SerialStream code;
        code.WriteInt(DodgeRoll::kEventCode);
        bytes.assign(code.Data(), code.Data() + code.Size());
    }
    if (size > 1) bytes.insert(bytes.end(), data + 1, data + size);
    tpk::SerialStream stream(bytes.data(), bytes.size());
    soldier->ReceiveEvent(stream);
    if (stream.Cursor() > stream.Size()) abort();
    for (int i = 0; i < 3; ++i) scene.system->Step(1);
    soldier->Remove();
    scene.system->Step(1);
    return 0;
}
