#pragma once
// The collision of a map's models: the template bodies of the map's one
// collision file ("collision.hkt" in the ".mad" container), grouped by the
// model they belong to under the key "<model>.hkt", in file order. Body
// names in the file are Shift-JIS "<model>.<own name>"; a loaded body keeps
// only its own name. The templates are never added to a world: holders
// (Holder_Collision) copy their records and build fixed bodies from them.
//
// Filled once by the asynchronous load phase (the resource loader or the
// caller of MapMgr::Load), read afterwards; no lock of its own (the load
// itself runs under the physics system's loader lock). Owned by the map's
// MapResources; the loaded files it keeps own the templates and their
// shapes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "map/resource/ResourceKey.h"
#include "platform/physics/PhysicsTypes.h"

namespace pal::physics {
class CollisionFile;
class RigidBody;
class Shape;
}

namespace map {

class MapCollisionTable {
public:
    using Bodies = std::vector<pal::physics::RigidBody*>;
    // The filter info of sub-shapes the modelling data marks as special.
    static constexpr int32_t kMarkedLayer = 24;
    // How deep the marking walk follows containers.
    static constexpr int32_t kMaxMarkDepth = 16;

    MapCollisionTable();
    ~MapCollisionTable();
    MapCollisionTable(const MapCollisionTable&) = delete;
    MapCollisionTable& operator=(const MapCollisionTable&) = delete;

    // Reads one collision file's bytes (the entry's data, read in place)
    // and files its first system's bodies. False, with one trace line and
    // nothing filed, when the file is refused or holds no system.
    bool LoadHkt(const uint8_t* data, size_t size);
    // Marks the shape tree: convex shapes whose user data has byte 1 set
    // answer kMarkedLayer; mesh triangles whose material's user data has
    // byte 1 set get kMarkedLayer as filter info; a list gives each child
    // that answers non-zero that value as its filter info and walks on;
    // other containers stop at the first child that answers and pass it up.
    // Returns kMarkedLayer or 0.
    static int32_t MarkLayers(pal::physics::Shape* shape, int32_t depth = 0);
    // Find-or-insert.
    Bodies& Slot(const ResourceKey& key) { return m_entries[key]; }
    // Null when no model of that key was filed.
    const Bodies* Find(const ResourceKey& key) const;
    // Releases the files and forgets every entry.
    void Clear();

    bool IsEmpty() const { return m_entries.empty(); }
    size_t EntryCount() const { return m_entries.size(); }
    const std::map<ResourceKey, Bodies>& Entries() const { return m_entries; }

private:
    std::map<ResourceKey, Bodies> m_entries;
    std::vector<pal::physics::Ref<pal::physics::CollisionFile>> m_files;
};

// The model part and the own part of a body's name: split at the first '.';
// a name without one is both.
void SplitCollisionBodyName(const std::string& name, std::string& model, std::string& own);

}  // namespace map
