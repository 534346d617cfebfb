#pragma once
// Where the fuzz targets of the sample data's online objects start (the
// vehicles, the flyers, the walkers, the motherships): their files written
// below a folder mounted as "APP:/", their model archives read once, the
// physics world, the scene with every class's factory, an online game mode
// and keys that name the object an input made. One still object of every
// kind stays for the whole run, so that an input pays for its own object
// and not for reading the same files again.
//
// An input is what a peer sends an object of one kind: its first byte picks
// the kind (bits 0-3, modulo their number), makes it a remote copy (bit 4)
// or dead (bit 5) and picks the reader (bits 6-7): its periodic state
// record, an event, a note, or an event to one of its separately synchronised
// parts (the second byte picks which). A second byte that is not 0 goes
// first as the event's kind, so that most inputs reach the kinds' handlers;
// the rest is the stream. Every record is read, refused or bounded, never a
// read past the stream's end; then the object steps, writes its own state,
// and goes. The seeds of each kind are its own state record and events of
// the first kinds.
//
// Made once per process (LLVMFuzzerInitialize) and released at exit, on the
// main thread.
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
#include "game/objects/AttackTargetManager.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/objects/TeamManager.h"
#include "graphics/model/ModelLibrary.h"
#include "graphics/model/ResourceArchive.h"
#include "tools/datakit/cpk/CpkWriter.h"

namespace objectfuzz {

class OnlineData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return true; }
};

// Key 1 names the object made last, so that keys inside records resolve.
class KeyLink : public GameNetworkLink {
public:
    bool HasGameSession() const override { return true; }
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
    std::vector<const char16_t*> files;
    std::vector<xgs::game::SceneObjectHandle> keepers;
};

inline Scene*& TheScene() {
    static Scene* s_scene = nullptr;
    return s_scene;
}

inline std::vector<std::vector<datakit::CpkFileSpec>>& Entries() {
    static std::vector<std::vector<datakit::CpkFileSpec>> s_entries;
    return s_entries;
}
inline std::vector<const char16_t*>& Files() {
    static std::vector<const char16_t*> s_files;
    return s_files;
}

constexpr uint8_t kCopy = 0x10, kDead = 0x20;
enum Reader : uint8_t { kState = 0, kEvent = 1, kNote = 2, kPartEvent = 3 };
constexpr int kMostKinds = 16;

inline bool EndsWith(const std::string& text, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

inline bool MakeScene() {
    std::vector<std::u16string> archives;
    for (const std::vector<datakit::CpkFileSpec>& entries : Entries())
        for (const datakit::CpkFileSpec& file : entries) {
            std::string path = file.directory.empty() ? file.name : file.directory + "/" + file.name;
            for (char& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            modelfuzz::WriteFile(path, file.data);
            if (EndsWith(path, ".RAB")) archives.push_back(tpk::text::Utf8ToUtf16("app:/" + path));
        }
    HktReader::StartUp();
    tpk::res::ResourceManager* manager = tpk::res::ResourceManager::CreateInstance();
    tpk::res::RegisterResourceLoaders(*manager);
    tpm::res::InstallArchiveHolder();
    for (const std::u16string& archive : archives) manager->RequestLoad(archive.c_str(), 4, 0);
    manager->Flush();
    Scene* scene = new Scene;
    TheScene() = scene;
    scene->files = Files();
    xgs::game::PhysicsWorld::SetScene(&scene->holder);
    if (!scene->holder.Create(nullptr)) return false;
    CollisionFilter::CreateInstance();
    scene->system = xgs::game::System::CreateInstance();
    TeamManager::CreateInstance();
    AttackTargetManager::CreateInstance();
    BulletMtSystem::CreateInstance(0);
    scene->system->SetFileCache(&scene->cache);
    scene->system->SetPhysicsWorld(&scene->holder);
    RegisterSceneObjectFactories(*scene->system);
    SetGameDataLink(&scene->data);
    SetGameNetworkLink(&scene->link);
    scene->system->BeginScene();
    for (size_t kind = 0; kind < scene->files.size(); ++kind) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.m[3][1] = -1000.0f;
        GameObjectBase::InitParam param;
        xgs::game::SceneObject* keeper =
            scene->system->CreateSceneObjectFromParameters(&world, scene->files[kind], param);
        if (!keeper) continue;
        keeper->DisableUpdates(0xFF);
        scene->keepers.push_back(keeper->LockSelf());
    }
    return true;
}

inline void ReleaseScene() {
    Scene* scene = TheScene();
    if (!scene) return;
    for (const xgs::game::SceneObjectHandle& keeper : scene->keepers) keeper->Remove();
    scene->keepers.clear();
    scene->system->EndScene();
    scene->system->SetPhysicsWorld(nullptr);
    SetGameNetworkLink(nullptr);
    SetGameDataLink(nullptr);
    BulletMtSystem::DestroyInstance();
    AttackTargetManager::DestroyInstance();
    TeamManager::DestroyInstance();
    xgs::game::System::DestroyInstance();
    CollisionFilter::DestroyInstance();
    scene->holder.EmptyWorld();
    scene->holder.Destroy();
    xgs::game::PhysicsWorld::SetScene(nullptr);
    tpk::res::ResourceManager::GetInstance()->FreeGroup(4);
    tpm::res::UninstallArchiveHolder();
    tpk::res::ResourceManager::DestroyInstance();
    HktReader::ShutDown();
    delete scene;
    TheScene() = nullptr;
}

// An object of the kind, made where the input's objects are made; null when
// its files make none.
inline GameObjectBase* Make(size_t kind) {
    Scene& scene = *TheScene();
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    GameObjectBase::InitParam param;
    return dynamic_cast<GameObjectBase*>(
        scene.system->CreateSceneObjectFromParameters(&world, scene.files[kind], param));
}

inline void Finish(GameObjectBase* object) {
    Scene& scene = *TheScene();
    scene.link.last = nullptr;
    object->Remove();
    scene.system->Step(1);
    modelfuzz::AfterInput();
}

inline void WriteSeed(const std::string& name, uint8_t mode, uint8_t kind, const tpk::SerialStream& stream) {
    std::vector<uint8_t> bytes = {mode, kind};
    bytes.insert(bytes.end(), stream.Data(), stream.Data() + stream.Size());
    fuzzseeds::WriteSeed(name, bytes);
}

// Sets the scene up from the sample entries and the kinds' files (at most
// kMostKinds), then writes each kind's seeds: its own state record as a copy
// receives it, and events and notes of the first kinds. False when the
// scene cannot be made.
inline bool SetUp(const char* name, std::vector<std::vector<datakit::CpkFileSpec>> entries,
                  std::vector<const char16_t*> files) {
    if (files.empty() || files.size() > kMostKinds) return false;
    Entries() = std::move(entries);
    Files() = std::move(files);
    if (!modelfuzz::SetUp(name, &MakeScene, &ReleaseScene)) return false;
    Scene& scene = *TheScene();
    for (size_t kind = 0; kind < scene.files.size(); ++kind) {
        std::string base = tpk::text::Utf16ToUtf8(scene.files[kind]);
        base = base.substr(base.rfind('/') + 1);
        base = base.substr(0, base.rfind('.'));
        GameObjectBase* object = Make(kind);
        if (!object) continue;
        scene.link.last = object;
        scene.system->Step(1);
        tpk::SerialStream state;
        if (object->SerializeState(state))
            WriteSeed(base + "_state.bin", static_cast<uint8_t>(kind | kCopy | kState << 6), 0, state);
        tpk::SerialStream empty;
        for (uint8_t event = 1; event <= 3; ++event)
            WriteSeed(base + "_event" + std::to_string(event) + ".bin",
                      static_cast<uint8_t>(kind | kCopy | kEvent << 6), event, empty);
        WriteSeed(base + "_note.bin", static_cast<uint8_t>(kind | kNote << 6), 1, empty);
        if (object->GetSubObjectCount() > 0)
            WriteSeed(base + "_part.bin", static_cast<uint8_t>(kind | kCopy | kPartEvent << 6), 0, empty);
        Finish(object);
    }
    return true;
}

inline void RunInput(const uint8_t* data, size_t size) {
    Scene* scene = TheScene();
    if (!scene) return;
    const uint8_t mode = size > 0 ? data[0] : 0;
    const uint8_t second = size > 1 ? data[1] : 0;
    const size_t kind = (mode & 0x0F) % scene->files.size();
    const auto reader = static_cast<Reader>(mode >> 6);
    GameObjectBase* object = Make(kind);
    if (!object) return;
    if (mode & kCopy) object->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    if (mode & kDead) object->durability = 0.0f;
    scene->link.last = object;
    std::vector<uint8_t> bytes;
    if (second && reader != kPartEvent) {
        tpk::SerialStream first;
        first.WriteInt(second);
        bytes.assign(first.Data(), first.Data() + first.Size());
    }
    if (size > 2) bytes.insert(bytes.end(), data + 2, data + size);
    tpk::SerialStream stream(bytes.data(), bytes.size());
    switch (reader) {
        case kState: object->DeserializeState(stream); break;
        case kEvent: object->ReceiveEvent(stream); break;
        case kNote: object->ReceiveNoteEvent(stream); break;
        case kPartEvent: {
            const int32_t parts = object->GetSubObjectCount();
            if (parts <= 0) break;
            auto part = object->GetSubObject(second % parts).Lock();
            if (auto* game = dynamic_cast<GameObjectBase*>(part.Get())) {
                if (mode & kCopy) game->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
                game->ReceiveEvent(stream);
            }
            break;
        }
    }
    if (stream.Cursor() > stream.Size()) std::abort();
    for (int i = 0; i < 2; ++i) scene->system->Step(1);
    tpk::SerialStream record;
    object->SerializeState(record);
    Finish(object);
}

}  // namespace objectfuzz
