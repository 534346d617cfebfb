#pragma once
// Mission-map data: the named points, areas, routes and camera paths that a
// mission places everything by. Every loaded file ("map.rmpa" of the map,
// a ".rmpa" beside a mission's bytecode) is one MapMissionData; the manager
// keeps them all and answers lookups by name across them, files given as
// blobs (the map's) before files loaded by path, each in file order; the
// first exact match (same UTF-16 units, case-sensitive) wins. Routes also
// have global indices that run on across files in insertion order.
//
// Data is checked in full before use: every count, offset, string and table
// must lie inside it, or it is refused with a trace line and not inserted.
// A file stored big-endian is converted in place, once.
//
// Main thread only; no locks. Entries are held by shared handles; views and
// results point into the data and stay valid while its entry is kept.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/fs/FileBufferCache.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "script/mission/RmpaRecords.h"

class rmpaManager {
public:
    // One loaded file. Does not own blob data given by Add; owns its file
    // buffer reference when loaded by path.
    class MapMissionData {
    public:
        MapMissionData() = default;
        MapMissionData(const MapMissionData&) = delete;
        MapMissionData& operator=(const MapMissionData&) = delete;
        virtual ~MapMissionData() = default;

        // Checks the data (and converts it to host order in place when it is
        // stored the other way) and takes it; false, with a trace line and
        // no data, when it is no valid mission-map data.
        bool Parse(uint8_t* data, size_t size, int32_t fromFile);

        const uint8_t* GetData() const { return m_data; }
        size_t GetSize() const { return m_size; }
        int32_t GetFromFile() const { return m_fromFile; }
        int32_t GetRouteBase() const { return m_routeBase; }
        int32_t GetRouteCount() const { return m_routeCount; }
        rmpa::Route GetFirstRoute() const { return m_firstRoute; }
        rmpa::Route GetLastRoute() const { return m_lastRoute; }

        // Groups of the four tables, in file order.
        enum Table : int32_t { kRoutes = 0, kAreas = 1, kCameras = 2, kPoints = 3 };
        int32_t GroupCount(Table table) const;
        // Items of a route, area or point group (routes, area sets, point
        // sets), or the cameras of a camera group.
        int32_t ItemCount(Table table, int32_t group) const;
        const uint8_t* Item(Table table, int32_t group, int32_t item) const;

    private:
        friend class rmpaManager;
        tpk::fs::FileBufferHandle m_file;
        uint8_t* m_data = nullptr;
        size_t m_size = 0;
        int32_t m_fromFile = 0;
        rmpa::Route m_firstRoute;
        rmpa::Route m_lastRoute;
        int32_t m_routeBase = 0;
        int32_t m_routeCount = 0;
    };
    using Handle = tpk::ut::SmartPtr<MapMissionData>;

    struct RoutePointRef {
        rmpa::Route route;
        int32_t index = -1;
        explicit operator bool() const { return static_cast<bool>(route); }
    };

    // Loads a file through the file buffer cache and inserts it; an empty
    // handle when it cannot be read or is refused.
    Handle Load(const char16_t* path);
    // Wraps data the caller owns (and keeps alive while it is inserted) and
    // inserts it; an empty handle when it is refused.
    Handle Add(void* blob, size_t size);
    // Removes the entry holding that data and drops the handle; global route
    // indices given out are not reused.
    void Remove(Handle& handle);
    // Drops every entry; route indices start at 0 again.
    void Clear();

    rmpa::Route FindRoute(std::u16string_view name) const;
    RoutePointRef FindRoutePoint(std::u16string_view name) const;
    rmpa::Area FindArea(std::u16string_view name) const;
    rmpa::AreaSet FindAreaSet(std::u16string_view name) const;
    rmpa::Point FindPoint(std::u16string_view name) const;
    rmpa::CameraPath FindCameraPath(std::u16string_view name) const;

    // The point's frame: yaw toward its aim point (0 when the aim is straight
    // above or below it), translation its position; only the rotation and
    // translation entries are written (the w of rows 0-2 is left alone).
    // False, with the matrix untouched, when there is no such point.
    bool GetPointMatrix(std::u16string_view name, tpk::mt::Matrix& matrix) const;
    // The frame whose Z axis looks from the point to its aim point.
    bool GetPointLookAtMatrix(std::u16string_view name, tpk::mt::Matrix& matrix) const;

    // The global index of a route (-1 for none or a route of no entry), and
    // the route of an index.
    int32_t RouteIndexOf(const rmpa::Route& route) const;
    rmpa::Route RouteByIndex(int32_t index) const;

    // The entry whose data holds the address (a record view's), or an empty
    // handle. Holding it keeps a file's data alive after the entry has been
    // removed; a blob's data stays its owner's to keep.
    Handle EntryHolding(const void* address) const;

    size_t EntryCount() const { return m_entries.size(); }
    int32_t GetNextRouteIndex() const { return m_nextRouteIndex; }

private:
    Handle Insert(Handle data);

    std::vector<Handle> m_entries;
    int32_t m_nextRouteIndex = 0;
};
