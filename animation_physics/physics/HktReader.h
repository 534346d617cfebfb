#pragma once
// A handle on the process-wide cache of loaded collision files (".hkt",
// ".shkt"). The first handle of a path reads and parses the file; later
// handles share it; the last release frees it. Paths that differ only in
// letter case or slash direction are one entry. Every load and free is
// traced ("HktReader(new : %ls)", "HktReader(delete : %ls)").
//
// Any thread may open and release handles (the resource loader and the main
// thread both do). A path is loaded by one thread at a time, other openers
// wait and share its entry; only loaded entries are ever handed out. The
// parse itself holds the physics system's loader lock, so two collision
// files are never parsed at once. Handles own one reference on their entry;
// all must be released before the physics system stops (ShutDown lists the
// ones that were not).
#include <cstdint>

#include "base/fs/FileBufferCache.h"
#include "platform/physics/CollisionFile.h"

class HktReader {
public:
    struct Entry;
    struct Registry;

    HktReader() = default;
    ~HktReader() { Release(); }
    HktReader(const HktReader&) = delete;
    HktReader& operator=(const HktReader&) = delete;

    // Refers the handle to the path's file, loading it when needed; the
    // handle's previous file is dropped (a handle that already holds the path
    // keeps its entry throughout). False, and the handle empty, when the file
    // cannot be read or parsed.
    bool Open(const tpk::fs::PathKey& path);
    void Release();
    bool IsOpen() const { return m_entry != nullptr; }

    // The file's top-level contents; null while the handle is empty.
    const pal::physics::CollisionFile* GetContents() const;
    // The first physics system of the file's physics data, null when none.
    const pal::physics::PhysicsSystemData* GetFirstPhysicsSystem() const;

    // Create and destroy the cache (program start and exit); ShutDown traces
    // "HktReader( error ref count : %d %ls)" for every entry still held and
    // then keeps the cache until those handles are released.
    static void StartUp();
    static void ShutDown();

    // Diagnostics and tests.
    static size_t EntryCount();
    static int32_t ReferenceCount(const tpk::fs::PathKey& path);
    // How many times a file was read and parsed since start-up.
    static uint64_t LoadCount();

private:
    Entry* m_entry = nullptr;
    Registry* m_registry = nullptr;
};

namespace xgs::havok {

// The resource manager's side of the collision-file kinds: each recorded
// ".hkt" or ".shkt" resource holds one handle. Installed with the physics
// services.
void InstallHktResourceHolder();
void UninstallHktResourceHolder();

}  // namespace xgs::havok
