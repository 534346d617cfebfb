// Arbitrary object-event payloads and periodic sync records into the sample
// data's giant ant or giant spider, and the same payload into its big
// dragon, in an online game mode, as the owner or as a remote copy, alive
// or dead, then a few steps: every payload is read, handed on or refused,
// never a crash or a read past the stream's end, and whatever the event
// starts steps on. The first byte picks the kind (bit 0),
// the copy (bit 1), death (bit 2) and a sync record instead of an event
// (bit 3); its high four bits (when not 0) put that event kind first, so
// most inputs reach the kinds' handlers.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/HktReader.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/data/SerialStream.h"
#include "base/fs/FileBufferCache.h"
#include "base/resource/ResourceKinds.h"
#include "base/resource/ResourceManager.h"
#include "framework/scene/System.h"
#include "fuzz/ModelFuzzScene.h"
#include "fuzz/SeedFiles.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/enemies/insects/DragonBig.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/enemies/insects/GiantSpider.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/objects/TeamManager.h"
#include "graphics/model/ModelLibrary.h"
#include "graphics/model/ResourceArchive.h"
#include "tools/sampledata/DragonBigData.h"
#include "tools/sampledata/GiantAntData.h"
#include "tools/sampledata/GiantSpiderData.h"

namespace {

class OnlineData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return true; }
};

// Key 1 names the insect made last, so that keys inside events resolve.
class KeyLink : public GameNetworkLink {
public:
    int32_t GetObjectKey(const GameObjectBase* object) const override { return object == last ? 1 : -1; }
    GameObjectBase* FindObjectByKey(int32_t key) const override { return key == 1 ? last : nullptr; }
    GameObjectBase* last = nullptr;
};

struct Scene {
    xgs::game::PhysicsWorld holder;
    tpk::fs::FileBufferCacheBase cache;
    xgs::game::System* system = nullptr;
    OnlineData data;
    KeyLink link;
};

Scene* s_scene = nullptr;

bool SetUpScene() {
    for (const auto& entries :
         {sampledata::GiantAntEntries(), sampledata::GiantSpiderEntries(), sampledata::DragonBigEntries()})
        for (const datakit::CpkFileSpec& file : entries) {
            std::string path = file.directory + "/" + file.name;
            for (char& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            modelfuzz::WriteFile(path, file.data);
        }
    HktReader::StartUp();
    tpk::res::ResourceManager* manager = tpk::res::ResourceManager::CreateInstance();
    tpk::res::RegisterResourceLoaders(*manager);
    tpm::res::InstallArchiveHolder();
    manager->RequestLoad(u"app:/object/GiantAnt.rab", 4, 0);
    manager->RequestLoad(u"app:/object/GiantSpider.rab", 4, 0);
    manager->RequestLoad(u"app:/object/DragonBig.rab", 4, 0);
    manager->Flush();
    s_scene = new Scene;
    xgs::game::PhysicsWorld::SetScene(&s_scene->holder);
    if (!s_scene->holder.Create(nullptr)) return false;
    CollisionFilter::CreateInstance();
    s_scene->system = xgs::game::System::CreateInstance();
    TeamManager::CreateInstance();
    AttackTargetManager::CreateInstance();
    BulletMtSystem::CreateInstance(0);
    s_scene->system->SetFileCache(&s_scene->cache);
    s_scene->system->SetPhysicsWorld(&s_scene->holder);
    RegisterSceneObjectFactories(*s_scene->system);
    SetGameDataLink(&s_scene->data);
    SetGameNetworkLink(&s_scene->link);
    s_scene->system->BeginScene();
    return true;
}

void ReleaseScene() {
    if (!s_scene) return;
    s_scene->system->EndScene();
    s_scene->system->SetPhysicsWorld(nullptr);
    SetGameNetworkLink(nullptr);
    SetGameDataLink(nullptr);
    BulletMtSystem::DestroyInstance();
    AttackTargetManager::DestroyInstance();
    TeamManager::DestroyInstance();
    xgs::game::System::DestroyInstance();
    CollisionFilter::DestroyInstance();
    s_scene->holder.EmptyWorld();
    s_scene->holder.Destroy();
    xgs::game::PhysicsWorld::SetScene(nullptr);
    tpk::res::ResourceManager::GetInstance()->FreeGroup(4);
    tpm::res::UninstallArchiveHolder();
    tpk::res::ResourceManager::DestroyInstance();
    HktReader::ShutDown();
    delete s_scene;
    s_scene = nullptr;
}

}  // namespace

// The first corpus entries (a mode byte, then the stream): a full ant record,
// a hits event to an ant copy, a blow with a ring to a spider copy, an AI
// action past the spider's table and a capture naming key 1.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!modelfuzz::SetUp("fuzz_insect_event", &SetUpScene, &ReleaseScene)) abort();
    auto seed = [](const char* name, uint8_t mode, auto write) {
        tpk::SerialStream stream;
        write(stream);
        std::vector<uint8_t> out = {mode};
        out.insert(out.end(), stream.Data(), stream.Data() + stream.Size());
        fuzzseeds::WriteSeed(name, out);
    };
    seed("ant_record.bin", 0x0A, [](tpk::SerialStream& s) {
        s.WriteInt(15);
        s.WriteInt8(5);
        s.WriteInt8(3);
        s.WriteVector3Half({1.0f, 0.0f, 2.0f, 1.0f});
        s.WriteVector4Half({0.0f, 0.0f, 0.0f, 1.0f});
        s.WriteInt64(12345);
        s.WriteInt(0x9B);
        s.WriteInt64(678);
    });
    seed("ant_hits.bin", 0x42, [](tpk::SerialStream& s) {
        s.WriteInt(2);
        for (int i = 0; i < 2; ++i) {
            s.WriteDirection({0.0f, 1.0f, 0.5f, 0.0f}, 4.0f / 255.0f);
            s.WriteDirection({0.0f, 1.0f, 0.0f, 0.0f}, 1.0f / 255.0f);
            s.WriteInt8(31);
        }
    });
    seed("spider_blow.bin", 0x93, [](tpk::SerialStream& s) {
        s.WriteFloat(5.0f);
        s.WriteInt8(2);
        s.WriteInt8(0);
        s.WriteVector3Half({1.0f, 0.0f, 0.0f, 1.0f});
        s.WriteFloat(5.0f);
        s.WriteFloat(60.0f);
        s.WriteInt8(1);
        s.WriteVector3Half({0.0f, 1.0f, 0.0f, 1.0f});
        s.WriteVector3Half({0.0f, 0.0f, 1000.0f, 0.0f});
        s.WriteInt(40);
    });
    seed("spider_action.bin", 0x63, [](tpk::SerialStream& s) {
        s.WriteInt8(9);
        s.WriteInt64(77);
        s.WriteInt(3);
    });
    seed("ant_capture.bin", 0x22, [](tpk::SerialStream& s) {
        s.WriteInt64(1);
        s.WriteInt64(2);
        s.WriteInt(1);
        s.WriteInt(-1);
        s.WriteInt(4);
        s.WriteInt8(0);
    });
    seed("bigdragon_ground.bin", 0x52, [](tpk::SerialStream& s) {
        s.WriteInt8(1);
        s.WriteInt(500);
        s.WriteFloat(20.0f);
    });
    seed("bigdragon_wander.bin", 0x42, [](tpk::SerialStream& s) {
        s.WriteInt(300);
        s.WriteVector3Half({10.0f, 50.0f, -20.0f, 1.0f});
        s.WriteInt8(0);
        s.WriteVector4Half({0.0f, 0.0f, 0.0f, 1.0f});
        s.WriteFloat(30.0f);
        s.WriteVector3Half({0.0f, 40.0f, 0.0f, 1.0f});
        s.WriteInt64(99);
    });
    return 0;
}

namespace {

void FeedInsect(const char16_t* file, uint8_t mode, const uint8_t* data, size_t size) {
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    GameObjectBase::InitParam param;
    xgs::game::SceneObject* made = s_scene->system->CreateSceneObjectFromParameters(&world, file, param);
    auto* insect = dynamic_cast<InsectBase*>(made);
    if (!insect) return;
    if (mode & 2) insect->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    if (mode & 4) insect->durability = 0.0f;
    s_scene->link.last = insect;
    std::vector<uint8_t> bytes;
    if (mode >> 4) {
        tpk::SerialStream kind;
        kind.WriteInt(mode >> 4);
        bytes.assign(kind.Data(), kind.Data() + kind.Size());
    }
    if (size > 1) bytes.insert(bytes.end(), data + 1, data + size);
    tpk::SerialStream stream(bytes.data(), bytes.size());
    auto* ant = dynamic_cast<GiantAnt*>(insect);
    auto* spider = dynamic_cast<GiantSpider*>(insect);
    auto* dragon = dynamic_cast<DragonBig*>(insect);
    if (mode & 8) {
        if (ant) ant->Deserialize(stream);
        if (spider) spider->Deserialize(stream);
        if (dragon) dragon->Deserialize(stream);
    } else {
        insect->ReceiveEvent(stream);
    }
    if (stream.Cursor() > stream.Size()) abort();
    for (int i = 0; i < 3; ++i) s_scene->system->Step(1);
    tpk::SerialStream record;
    if (ant) ant->Serialize(record);
    if (spider) spider->Serialize(record);
    if (dragon) dragon->Serialize(record);
    s_scene->link.last = nullptr;
    insect->Remove();
    s_scene->system->Step(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!s_scene) return 0;
    const uint8_t mode = size > 0 ? data[0] : 0;
    FeedInsect((mode & 1) ? u"app:/object/GiantSpider.tpo" : u"app:/object/GiantAnt.tpo", mode, data, size);
    FeedInsect(u"app:/object/DragonBig.tpo", mode, data, size);
    modelfuzz::AfterInput();
    return 0;
}
