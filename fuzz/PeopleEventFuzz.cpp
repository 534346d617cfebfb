// Arbitrary object-event payloads and sync records into a civilian (a
// kit-made file, no model) in an online game mode, as a remote copy or as the
// local one, and spawn events into a civilian generator, then a few steps:
// every payload is read or refused, never a crash or a read past the
// stream's end, and a generator takes at most its spawns left + 1 events.
// The first byte picks the receiver: bit 4 a generator (bit 1: the guest's
// copy), else a civilian (bit 1: a remote copy; bit 2 puts its reaction code
// first; bit 5 reads the bytes as its sync record).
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
#include "game/objects/SceneObjectFactories.h"
#include "game/objects/TeamManager.h"
#include "game/people/People.h"
#include "game/people/PeopleGenerator.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "fuzz/SeedFiles.h"

namespace {

class OnlineData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return true; }
};

std::vector<uint8_t> CivilianFile(const char16_t* className) {
    using datakit::TpoNode;
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(className));
    writer.Add(u"human_se_table", TpoNode::Array({}));
    return writer.Write(datakit::Endian::Little);
}

struct Scene : gamefuzz::FolderScene {
    Scene() : FolderScene("fuzz_people_event") {
        system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<People>>(u"People"));
        const std::vector<uint8_t> civilian = CivilianFile(u"People");
        PutFile(u"PEOPLE.TPO", civilian.data(), civilian.size());
        SetGameDataLink(&data);
        system->BeginScene();
    }
    OnlineData data;
};

}  // namespace

// The first corpus entries (a mode byte, then the stream): a civilian's
// reaction event (code put in front) and sync record, and a generator's spawn
// event to a guest's copy.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::vector<uint8_t> bytes;
    tpk::SerialStream reaction;
    reaction.WriteInt(3);
    reaction.WriteInt(120);
    reaction.WriteInt64(0x123456789);
    reaction.WriteVector3({4.0f, 0.0f, 2.0f, 1.0f});
    bytes = {0x0E};
    bytes.insert(bytes.end(), reaction.Data(), reaction.Data() + reaction.Size());
    fuzzseeds::WriteSeed("civilian_reaction.bin", bytes);
    tpk::SerialStream sync;
    sync.WriteInt(1);
    sync.WriteVector3({30.0f, 0.0f, 0.0f, 1.0f});
    bytes = {0x2A};
    bytes.insert(bytes.end(), sync.Data(), sync.Data() + sync.Size());
    fuzzseeds::WriteSeed("civilian_sync.bin", bytes);
    tpk::SerialStream spawn;
    spawn.WriteInt(0xBEEF);
    spawn.WriteInt(0);
    bytes = {0x12};
    bytes.insert(bytes.end(), spawn.Data(), spawn.Data() + spawn.Size());
    fuzzseeds::WriteSeed("generator_spawn.bin", bytes);
    return 0;
}

namespace {

void CivilianInput(Scene& scene, uint8_t mode, const uint8_t* data, size_t size) {
    People::InitParam param;
    auto* civilian =
        dynamic_cast<People*>(scene.system->CreateSceneObjectFromParameters(nullptr, u"app:/people.tpo", param));
    if (!civilian) return;
    civilian->SetAiLevel(1.0f);
    if (mode & 2) civilian->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    std::vector<uint8_t> bytes;
    if ((mode & 4) && !(mode & 0x20)) {
        tpk::SerialStream code;
        code.WriteInt(People::kReactionEventCode);
        bytes.assign(code.Data(), code.Data() + code.Size());
    }
    if (size > 1) bytes.insert(bytes.end(), data + 1, data + size);
    tpk::SerialStream stream(bytes.data(), bytes.size());
    if (mode & 0x20) civilian->Deserialize(stream);
    else civilian->ReceiveEvent(stream);
    if (stream.Cursor() > stream.Size()) abort();
    for (int i = 0; i < 3; ++i) scene.system->Step(1);
    civilian->Remove();
    scene.system->Step(1);
}

void GeneratorInput(Scene& scene, uint8_t mode, const uint8_t* data, size_t size) {
    PeopleGenerator::InitParam param;
    param.noRoute = 1;
    param.spawnsLeft = 1;
    param.interval = 10;
    param.lifetime = 2;
    param.remoteCopy = (mode & 2) != 0;
    param.activationRadius = 0.0f;
    param.classFiles = {{u"app:/people.tpo", 0}};
    PeopleGenerator* generator = CreatePeopleGenerator(*scene.system, param);
    if (!generator) abort();
    tpk::SerialStream stream(data + 1, size - 1);
    // A second event from the same bytes: at most two spawns are taken.
    for (int k = 0; k < 3; ++k) {
        stream.Seek(0);
        generator->ReceiveEvent(stream);
        if (stream.Cursor() > stream.Size()) abort();
    }
    if (generator->GetSpawned().size() > 2) abort();
    for (int i = 0; i < 4; ++i) scene.system->Step(1);
    generator->DeliverMessage(PeopleGenerator::kMsgRemoveAll, nullptr);
    scene.system->Step(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scene scene;
    const uint8_t mode = size > 0 ? data[0] : 0;
    if (mode & 0x10) {
        if (size > 0) GeneratorInput(scene, mode, data, size);
    } else {
        CivilianInput(scene, mode, data, size);
    }
    return 0;
}
