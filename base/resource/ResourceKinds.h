#pragma once
// Resource kinds chosen by file extension, and the loaders the Application
// registers with the resource manager.
#include <cstdint>

#include "base/resource/ResourceManager.h"

namespace tpk::res {

// The subsystems that own the data of some resource kinds. Each fills its
// kind's holder at start-up; until it does, files of that kind load nothing.
enum class HeldKind : int32_t {
    Texture,      // ".dds": the texture cache
    Archive,      // ".rab", ".mrab": the model resource archives
    PhysicsFile,  // ".hkt", ".shkt": the physics files
    Map,          // ".mac": the map manager
    SoundBank,    // ".acb": the sound banks
    Count,
};

// A subsystem's side of a held resource kind. Acquire runs on the loader
// thread, Release on whichever thread frees the resource; both may run while
// other threads use the subsystem. The subsystem owns the holder and keeps it
// alive while any resource of its kind is recorded.
class ResourceHolder {
public:
    virtual ~ResourceHolder() = default;
    // Finds or loads the shared data of the path and takes one reference on
    // it; null when it cannot (the holder writes its own trace line).
    virtual void* Acquire(const fs::PathKey& path) = 0;
    // Gives back a reference that Acquire returned.
    virtual void Release(void* reference) = 0;
};

// Start-up and shutdown only; null removes a holder.
void SetResourceHolder(HeldKind kind, ResourceHolder* holder);
ResourceHolder* GetResourceHolder(HeldKind kind);

// A file whose data a subsystem's holder keeps loaded while the resource is
// recorded. A map stays loaded after its resource goes (the map manager
// unloads it), so its kind never releases.
template <HeldKind Kind, bool ReleaseOnDestroy>
class HeldFileResource : public ResourceManager::ResourceBase {
public:
    explicit HeldFileResource(const fs::PathKey& path);
    ~HeldFileResource() override;
    bool Succeeded() const { return m_loaded; }

private:
    ResourceHolder* m_holder = nullptr;
    void* m_reference = nullptr;
    bool m_loaded = false;
};

using DDSFileResource = HeldFileResource<HeldKind::Texture, true>;
using RabFileResource = HeldFileResource<HeldKind::Archive, true>;
using HktFileResource = HeldFileResource<HeldKind::PhysicsFile, true>;
using MacFileResource = HeldFileResource<HeldKind::Map, false>;
using AcbFileResource = HeldFileResource<HeldKind::SoundBank, true>;

// A parameter file held in the file buffer cache; loading converts it to host
// order and lists the files it names.
class TpoFileResource : public DefaultFileResource {
public:
    TpoFileResource(const fs::PathKey& path, ut::Buffer<WideString>& dependencies);
};

// Appends the files a parameter file names, key by key: every text of
// "resource" and "soldier_load_weapon", the first of "ragdoll", the model of
// "animation_model" (and its optional second text), the first of
// "game_object_talk_setting", every text of "game_sound". Elements that are
// not texts are skipped with a trace line.
void ReadTpoDependencies(const TpoDocument& document, ut::Buffer<WideString>& dependencies);

ResourceManager::Handle CreateDDSFileResource(const fs::PathKey& path, ut::Buffer<WideString>& dependencies);
ResourceManager::Handle CreateRabFileResource(const fs::PathKey& path, ut::Buffer<WideString>& dependencies);
ResourceManager::Handle CreateTpoFileResource(const fs::PathKey& path, ut::Buffer<WideString>& dependencies);
ResourceManager::Handle CreateHktFileResource(const fs::PathKey& path, ut::Buffer<WideString>& dependencies);
ResourceManager::Handle CreateMacFileResource(const fs::PathKey& path, ut::Buffer<WideString>& dependencies);
ResourceManager::Handle CreateAcbFileResource(const fs::PathKey& path, ut::Buffer<WideString>& dependencies);

// Registers the loaders of every extension the game uses, in the game's order.
void RegisterResourceLoaders(ResourceManager& manager);

}  // namespace tpk::res
