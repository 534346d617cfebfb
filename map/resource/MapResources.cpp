/*
 * Loads one map's files and turns names into shared resource holders. Load opens the model archive
 * and the main file, brings the main file to native byte order, indexes its entries and, on
 * request, reads the collision container. GetResource then picks a source by type code: the
 * archives, the collision table or the index. Results, misses included, are cached by name alone.
 * Index entries point into the main file's buffer, and all types but "map" need the owner that
 * Load sets, so Load has to run first.
 */
#include "map/resource/MapResources.h"

#include "base/fs/IoBase.h"
#include "base/text/DebugPrint.h"
#include "base/text/StringUtil.h"
#include "graphics/model/ModelResource.h"
#include "map/resource/Holder_Collision.h"

namespace map {

namespace {

constexpr const char16_t* kModelGroup = u"Model";
constexpr const char16_t* kTextureGroup = u"Texture";

// The cache key holds the name but no type, so a hit must be tested against the type asked for: a
// texture cached as "rock" must not answer a request for "rock" as "mb". An unknown type code is
// served by no kind.
bool KindServes(res::HolderKind kind, const std::u16string& type) {
    using K = res::HolderKind;
    if (type == u"mb" || type == u"env_mb") return kind == K::Model || kind == K::SkinningModel;
    if (type == u"dds" || type == u"env_dds") return kind == K::Texture;
    if (type == u"map") return kind == K::CollisionMapping;
    if (type == u"hkt") return kind == K::Collision;
    if (type == u"mab") return kind == K::Mab;
    if (type == u"mta") return kind == K::MaterialAnim;
    if (type == u"canm") return kind == K::HierarchyAnim;
    return false;
}

// Contains is asked first, so a missing name ends here quietly, and the cast turns away a resource
// in the group that is not a model. With allowSkinning false a skinned model still gets the plain
// holder.
MapResourceStore::HolderHandle ModelHolder(const MapArchiveSlot& slot, const std::u16string& name, bool allowSkinning) {
    if (!slot.IsLoaded() || !slot.Contains(kModelGroup, name)) return {};
    tpk::ut::SmartPtr<tpm::res::ResourceBase> resource = slot.Find(kModelGroup, name);
    const auto* model = dynamic_cast<const tpm::res::ModelResource*>(resource.Get());
    if (!model) return {};
    if (allowSkinning && res::Holder_Model::HasSkinnedPart(*model))
        return MapResourceStore::HolderHandle(new res::Holder_SkinningModel(slot.Archive(), resource));
    return MapResourceStore::HolderHandle(new res::Holder_Model(slot.Archive(), resource));
}

MapResourceStore::HolderHandle TextureHolder(const MapArchiveSlot& slot, const std::u16string& name) {
    if (!slot.IsLoaded() || !slot.Contains(kTextureGroup, name)) return {};
    tpk::ut::SmartPtr<tpm::res::ResourceBase> resource = slot.Find(kTextureGroup, name);
    if (!resource) return {};
    return MapResourceStore::HolderHandle(new res::Holder_Texture(slot.Archive(), resource));
}

}  // namespace

// A dot starts an extension if it comes after the last slash. With ".rab", "maps/town.mac" gives
// "maps/town.rab", while "maps/a.1/town" has its dot at 6 and its last slash at 8 and becomes
// "maps/a.1/town.rab".
std::u16string MapSiblingPath(const std::u16string& mapPath, const std::u16string& suffix) {
    const size_t dot = mapPath.find_last_of(u'.');
    const size_t slash = mapPath.find_last_of(u"/\\");
    const bool hasExtension = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
    return (hasExtension ? mapPath.substr(0, dot) : mapPath) + suffix;
}

bool MapArchiveSlot::Open(const std::u16string& path) {
    if (!tpk::fs::FileExists(path)) return m_loaded;
    // An existing file that fails to open clears the flag, unlike an absent one.
    m_loaded = m_archive.Open(path.c_str());
    return m_loaded;
}

bool MapArchiveSlot::Contains(const char16_t* group, const std::u16string& name) const {
    if (!m_loaded || name.empty()) return false;
    tpm::res::ResourceGroup* found = m_archive.FindGroup(group);
    return found && found->entries.count(tpk::ToUpperAscii(name)) != 0;
}

// Does not look at the loaded flag; ModelHolder and TextureHolder test it before they call.
tpk::ut::SmartPtr<tpm::res::ResourceBase> MapArchiveSlot::Find(const char16_t* group, const std::u16string& name) const {
    tpm::res::ResourceGroup* found = m_archive.FindGroup(group);
    if (!found) return {};
    auto it = found->entries.find(tpk::ToUpperAscii(name));
    return it == found->entries.end() ? tpk::ut::SmartPtr<tpm::res::ResourceBase>() : it->second;
}

// The owner stays set: archive and collision requests can still be answered afterwards, while
// "mab", "mta" and "canm" find nothing until BuildIndex runs again.
void MapResourceStore::Clear() {
    m_cache.clear();
    m_index.clear();
}

void MapResourceStore::BuildIndex(const uint8_t* directory, size_t size) {
    // Cleared ahead of the check, so a refused directory leaves an empty index and no views into
    // an earlier buffer.
    m_index.clear();
    if (!MarcDirectory::IsValid(directory, size)) return;
    const uint32_t count = MarcDirectory::EntryCount(directory);
    for (uint32_t i = 0; i < count; ++i) {
        MarcEntryView entry = MarcDirectory::Entry(directory, i);
        std::u16string name;
        // IsValid has proved that each name has its terminator inside the container, which is what
        // ends this loop.
        for (size_t k = 0;; ++k) {
            const char16_t unit = MarcDirectory::NameUnit(entry, k);
            if (unit == 0) break;
            name.push_back(unit);
        }
        m_index[ResourceKey::Make(name.c_str())] = entry;
    }
}

const MarcEntryView* MapResourceStore::FindIndexed(const ResourceKey& key) const {
    auto it = m_index.find(key);
    return it == m_index.end() ? nullptr : &it->second;
}

MapResourceStore::HolderHandle MapResourceStore::MakeHolder(const std::u16string& name, const ResourceKey& key,
                                                            const std::u16string& type) {
    if (type == u"map") return HolderHandle(new res::Holder_CollisionMapping());
    if (!m_owner) return {};
    if (type == u"mb") return ModelHolder(m_owner->Archive(), name, true);
    if (type == u"dds") return TextureHolder(m_owner->Archive(), name);
    if (type == u"env_mb") {
        // The weather archive's version wins; the map's own archive is the fallback when the
        // weather slot is not loaded or lacks the name.
        HolderHandle holder = ModelHolder(m_owner->WeatherArchive(), name, false);
        return holder ? holder : ModelHolder(m_owner->Archive(), name, false);
    }
    if (type == u"env_dds") {
        HolderHandle holder = TextureHolder(m_owner->WeatherArchive(), name);
        return holder ? holder : TextureHolder(m_owner->Archive(), name);
    }
    if (type == u"hkt") {
        const MapCollisionTable::Bodies* bodies = m_owner->CollisionTable().Find(key);
        return bodies ? HolderHandle(new res::Holder_Collision(*bodies)) : HolderHandle();
    }
    const MarcEntryView* entry = FindIndexed(key);
    if (!entry || !entry->data) return {};
    // Holders convert the data in place: the main file's buffer is ours.
    uint8_t* data = const_cast<uint8_t*>(entry->data);
    if (type == u"mab") return HolderHandle(new res::Holder_Mab(data, entry->size));
    if (type == u"mta") return HolderHandle(new res::Holder_MaterialAnim(data, entry->size));
    if (type == u"canm") return HolderHandle(new res::Holder_HierarchyAnim(data, entry->size));
    return {};
}

MapResourceStore::HolderHandle MapResourceStore::GetResource(const char16_t* name, const char16_t* type,
                                                             bool bypassCache) {
    if (!name || !*name || !type) return {};
    const ResourceKey key = ResourceKey::Make(name);
    const std::u16string code(type);
    // Bypassing skips both the lookup and the store, so the caller gets a freshly made result and
    // a cached one stays as it is.
    if (!bypassCache) {
        auto it = m_cache.find(key);
        if (it != m_cache.end()) {
            // A remembered miss is an empty handle; it skips the kind test and is returned as it
            // is.
            if (it->second && !KindServes(it->second->Kind(), code)) {
                tpk::DebugPrint(u"MapResourceStore : \"%ls\" is cached as another kind than \"%ls\"\n", name, type);
                return {};
            }
            return it->second;
        }
    }
    HolderHandle holder = MakeHolder(key.name, key, code);
    if (!bypassCache) m_cache[key] = holder;
    return holder;
}

bool MapResources::Load(const std::u16string& mapPath, const std::u16string& archivePath, bool withCollision) {
    if (!m_archive.Open(archivePath)) {
        tpk::DebugPrint(u"MapResources : archive %ls not found\n", archivePath.c_str());
        m_mainFile.Release();
        return false;
    }
    if (!m_mainFile.Open(tpk::fs::PathKey(mapPath))) {
        tpk::DebugPrint(u"MapResources : map %ls not found\n", mapPath.c_str());
        return false;
    }
    m_directory = m_mainFile.Data();
    m_directorySize = static_cast<size_t>(m_mainFile.Size());
    // Conversion changes the bytes that m_directory points to. A file that is not MARC also passes
    // here; BuildIndex then finds it invalid and leaves the index empty, and Load still succeeds.
    if (!MarcDirectory::ConvertByteOrder(m_directory, m_directorySize, mapPath.c_str())) {
        m_directory = nullptr;
        m_directorySize = 0;
        m_mainFile.Release();
        return false;
    }
    m_store.SetOwner(this);
    m_store.BuildIndex(m_directory, m_directorySize);
    m_tables.Generate();
    // Reset before the option is looked at, so a second Load without collision does not keep the
    // bodies of the first map.
    m_hasCollision = false;
    m_collision.Clear();
    if (withCollision) {
        tpk::fs::FileBufferHandle collision;
        const std::u16string madPath = MapSiblingPath(mapPath, u".mad");
        // A map without a collision file is no error: the reader is not
        // asked for one that is not there (it would trace a failed open).
        const tpk::fs::PathKey madKey(madPath);
        if (tpk::fs::FileExists(madKey.Text()) && collision.Open(madKey) &&
            MarcDirectory::ConvertByteOrder(collision.Data(), static_cast<size_t>(collision.Size()), madPath.c_str())) {
            // Looked up through an index of the container, like every entry
            // of the map: of two entries of that name the later one counts.
            MapResourceStore index;
            index.BuildIndex(collision.Data(), static_cast<size_t>(collision.Size()));
            const MarcEntryView* entry = index.FindIndexed(ResourceKey::Make(u"collision.hkt"));
            // The table keeps what it read: the container's bytes may go.
            if (entry && entry->data)
                m_hasCollision = m_collision.LoadHkt(entry->data, entry->size);
            else
                tpk::DebugPrint(u"MapResources : %ls has no collision.hkt\n", madPath.c_str());
        }
    }
    return true;
}

void MapResources::CreateStaticResources() {
    if (!m_archive.IsLoaded()) return;
    tpm::res::ResourceGroup* group = m_archive.Archive().FindGroup(kModelGroup);
    if (!group) return;
    for (const auto& entry : group->entries) {
        // Keys keep case while archive lookup upper-cases, so the spelling decides the cache slot:
        // "TREE" is cached as "tree", and a later request for "Tree" finds the model but makes a
        // second holder.
        const std::u16string name = tpk::ToLowerAscii(entry.first);
        m_store.GetResource(name.c_str(), u"mb", false);
    }
}

}  // namespace map
