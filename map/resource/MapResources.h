#pragma once
// Everything a loaded map reads from its files apart from the placement
// data: the ".mac" main file as a MARC directory, the map's ".rab" archive
// and the optional weather archive, the two variation tables, and the store
// that hands out shared resource holders by name and type.
//
// One per loaded map, made and filled by the asynchronous load phase (the
// resource loader or the caller of MapMgr::Load) while MapMgr marks the load
// busy, extended by the synchronous phase (weather archive), then read on
// the main and loading threads, never both at once. No lock of its own.
// Holders point into the files held here and must not outlive it.
#include <cstdint>
#include <map>
#include <string>

#include "base/fs/FileBufferCache.h"
#include "base/handles/SmartPtr.h"
#include "graphics/model/ResourceArchive.h"
#include "map/resource/MapCollisionTable.h"
#include "map/resource/MapResourceHolders.h"
#include "map/resource/MapVariationTables.h"
#include "map/resource/MarcDirectory.h"
#include "map/resource/ResourceKey.h"

namespace map {

class MapResources;

// A model and texture archive with a loaded flag. A slot that was loaded
// stays loaded when a later open finds no file.
class MapArchiveSlot {
public:
    bool Open(const std::u16string& path);
    bool IsLoaded() const { return m_loaded; }
    const tpm::res::ResourceArchive& Archive() const { return m_archive; }
    // Whether the archive's group holds a resource of the name (compared
    // upper-cased), without a trace on a miss.
    bool Contains(const char16_t* group, const std::u16string& name) const;
    tpk::ut::SmartPtr<tpm::res::ResourceBase> Find(const char16_t* group, const std::u16string& name) const;

private:
    tpm::res::ResourceArchive m_archive;
    bool m_loaded = false;
};

// The cache of holders by key (a cached empty handle records a miss) and the
// main file's directory index.
class MapResourceStore {
public:
    using HolderHandle = tpk::ut::SmartPtr<res::Holder>;

    // The holder of a name and type code ("map", "mb", "dds", "hkt", "mab",
    // "mta", "canm", "env_mb", "env_dds"); empty when nothing was found
    // ("hkt": the collision table has no model of that key). A
    // cached holder of a kind that cannot serve the type answers empty with
    // a trace line ("mb"/"env_mb" and "dds"/"env_dds" share).
    HolderHandle GetResource(const char16_t* name, const char16_t* type, bool bypassCache = false);

    void SetOwner(MapResources* owner) { m_owner = owner; }
    // The index of a converted directory of `size` bytes; a later entry with
    // the same key replaces an earlier one. Empty for a directory that
    // MarcDirectory::IsValid refuses.
    void BuildIndex(const uint8_t* directory, size_t size);
    void Clear();
    bool IsCached(const ResourceKey& key) const { return m_cache.count(key) != 0; }
    size_t CacheSize() const { return m_cache.size(); }
    const MarcEntryView* FindIndexed(const ResourceKey& key) const;

private:
    HolderHandle MakeHolder(const std::u16string& name, const ResourceKey& key, const std::u16string& type);

    std::map<ResourceKey, HolderHandle> m_cache;
    std::map<ResourceKey, MarcEntryView> m_index;
    MapResources* m_owner = nullptr;
};

class MapResources {
public:
    MapResources() = default;
    MapResources(const MapResources&) = delete;
    MapResources& operator=(const MapResources&) = delete;

    // Opens the archive (it must open), the main file (converted and
    // checked; a damaged one fails), indexes the directory, generates the
    // variation tables and, with collision, fills the collision table from
    // "collision.hkt" of the ".mad" container. A container or collision
    // file that is missing or damaged leaves the map without collision.
    bool Load(const std::u16string& mapPath, const std::u16string& archivePath, bool withCollision);
    // Caches every model of the archive's "Model" group under its
    // lower-cased name as "mb".
    void CreateStaticResources();
    // The weather archive of the synchronous phase; false when it is missing.
    bool OpenWeatherArchive(const std::u16string& path) { return m_weatherArchive.Open(path); }

    const uint8_t* Directory() const { return m_directory; }
    size_t DirectorySize() const { return m_directorySize; }
    bool FindEntry(const char16_t* name, MarcEntryView* out) const {
        return MarcDirectory::FindEntry(m_directory, m_directorySize, name, out);
    }
    const MapArchiveSlot& Archive() const { return m_archive; }
    const MapArchiveSlot& WeatherArchive() const { return m_weatherArchive; }
    MapResourceStore& Store() { return m_store; }
    const MapVariationTables& VariationTables() const { return m_tables; }
    bool HasCollisionFile() const { return m_hasCollision; }
    const MapCollisionTable& CollisionTable() const { return m_collision; }

private:
    tpk::fs::FileBufferHandle m_mainFile;
    uint8_t* m_directory = nullptr;
    size_t m_directorySize = 0;
    MapArchiveSlot m_archive;
    MapArchiveSlot m_weatherArchive;
    MapResourceStore m_store;
    MapVariationTables m_tables;
    MapCollisionTable m_collision;
    bool m_hasCollision = false;
};

// The path of the map's archive: the map path without its extension plus
// the suffix (".rab", ".mad", "_rain.rab").
std::u16string MapSiblingPath(const std::u16string& mapPath, const std::u16string& suffix);

}  // namespace map
