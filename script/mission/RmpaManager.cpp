/*
 * Turns a block of mission-map data into named records that can be looked up. Parse sends the
 * block through Walker, which checks its bounds and, where needed, converts its byte order; the
 * data pointer and route range are stored after that. Load and Add wrap this in an entry and pass
 * it to Insert, which orders the list and hands out the global route range. The name lookups then
 * walk the entries with GroupCount, ItemCount and Item and return views straight into the data.
 * Those accessors do not compare offsets with the data size, so an entry must have passed Parse
 * before it is inserted.
 */
#include "script/mission/RmpaManager.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>

#include "base/data/ByteOrder.h"
#include "base/text/DebugPrint.h"

namespace {

using rmpa::kAreaShapeSize;
using rmpa::kAreaSize;
using rmpa::kCameraKeySize;
using rmpa::kCameraSize;
using rmpa::kCurveKeySize;
using rmpa::kGroupSize;
using rmpa::kItemSize;
using rmpa::kPointSize;
using rmpa::kRoutePointSize;

const tpk::FileHeaderId kRmpaId = {tpk::MakeMagic('R', 'M', 'P', 0), 1};

// Header fields: count and offset of the route, area, camera and point groups.
constexpr size_t kTableCount = 0x08;
constexpr size_t kTableOffset = 0x0C;
// Each table has a count word followed by an offset word. For kPoints (3) the count is at 0x08 + 8
// * 3 = 0x20 and the offset at 0x24. These offsets count from the start of the data, while offsets
// inside records count from the record that holds them.
constexpr size_t kTableStride = 8;

// One walk over every record of the data. In check mode it reads each word
// in host order (through the swap context) and verifies that every table,
// record, array and string lies inside the data; in swap mode it also
// converts each word and string in place, every address once however many
// records share it. The parameter blocks of route points are left to their
// own reader.
class Walker {
public:
    Walker(uint8_t* data, size_t size, tpk::ByteSwapContext& context, bool swap)
        : m_data(data), m_size(size), m_context(context), m_swap(swap) {}

    bool Run();
    // Null until a check has failed. The texts are string literals, so the pointer stays usable
    // after the walker is gone; Parse prints it after `again` has left its scope.
    const char* Failure() const { return m_failure; }

private:
    bool Fail(const char* what) {
        if (!m_failure) m_failure = what;
        return false;
    }
    // Compares the length with the space left after `at` instead of adding the two, so the sum
    // cannot wrap. With 100 bytes of data, 4 bytes at 96 pass (4 <= 4) and 4 bytes at 97 fail (4 >
    // 3).
    bool Inside(int64_t at, int64_t bytes) const {
        return at >= 0 && bytes >= 0 && static_cast<uint64_t>(at) <= m_size &&
               static_cast<uint64_t>(bytes) <= m_size - static_cast<uint64_t>(at);
    }
    // The host value of the word at `at`, converting it in swap mode.
    int32_t Word(int64_t at) {
        // No bounds check here: the caller must already have shown that the record or array around
        // these four bytes lies inside the data.
        uint8_t* p = m_data + at;
        if (!m_swap) return static_cast<int32_t>(m_context.Read32(p));
        // A word met before is in host order by now, and swapping it again would turn it back.
        // This is the normal case: Words converts a whole record, then Array or String asks for a
        // field of that same record.
        if (!m_swapped.insert(p).second) return tpk::LoadUnaligned<int32_t>(p);
        return static_cast<int32_t>(m_context.Swap32(p));
    }
    // Reads (and converts) `count` consecutive words of a record.
    void Words(int64_t record, size_t first, size_t count) {
        // The values are dropped. The call matters in swap mode, where it reaches record fields
        // that no other step of the walk reads.
        for (size_t i = 0; i < count; ++i) Word(record + static_cast<int64_t>(first + 4 * i));
    }
    // The target of an offset field, relative to its record.
    int64_t Target(int64_t record, size_t field) { return record + Word(record + static_cast<int64_t>(field)); }
    // A count of zero or less passes without a look at the offset, so readers must test the count
    // before they follow the offset. The product is formed in 64 bits because a count near
    // 0x7FFFFFFF times a 4-byte entry would wrap in 32.
    bool Table(int64_t at, int32_t count, size_t entry, const char* what) {
        if (count <= 0) return true;
        if (!Inside(at, static_cast<int64_t>(count) * static_cast<int64_t>(entry))) return Fail(what);
        return true;
    }
    bool Array(int64_t record, size_t countField, size_t offsetField);
    bool String(int64_t record, size_t field);
    bool Group(int64_t at, int32_t table);
    bool RoutePoint(int64_t at);
    bool Area(int64_t at);
    bool Point(int64_t at);
    bool Camera(int64_t at);
    bool Curve(int64_t at);

    uint8_t* m_data;
    size_t m_size;
    tpk::ByteSwapContext& m_context;
    bool m_swap;
    // Start addresses of converted words, filled in swap mode. Words are told apart by exact
    // address, so two records overlapping at shifted addresses can still alter each other's words;
    // the walk after conversion catches counts and offsets that became invalid that way.
    std::unordered_set<const uint8_t*> m_swapped;
    const char* m_failure = nullptr;
};

// The values are single words, and the offset counts from the record, not from the offset field. A
// record at 0x100 whose offset field holds 0x40 has its values from 0x140 on.
bool Walker::Array(int64_t record, size_t countField, size_t offsetField) {
    const int32_t count = Word(record + static_cast<int64_t>(countField));
    const int64_t at = Target(record, offsetField);
    if (!Table(at, count, 4, "an array of values lies outside the data")) return false;
    for (int32_t i = 0; i < count; ++i) Word(at + 4 * static_cast<int64_t>(i));
    return true;
}

bool Walker::String(int64_t record, size_t field) {
    const int64_t at = Target(record, field);
    if (!Inside(at, 2)) return Fail("a name lies outside the data");
    size_t units = 0;
    for (int64_t unit = at;; unit += 2, ++units) {
        if (!Inside(unit, 2)) return Fail("a name does not end inside the data");
        // The end can be sought in stored order, before any conversion, because a zero unit reads
        // as zero in either byte order.
        if (tpk::LoadUnaligned<uint16_t>(m_data + unit) == 0) break;
    }
    // `units` leaves out the terminator, so a name of two units passes 2.
    if (m_swap) m_context.SwapString(m_data + at, units);
    return true;
}

bool Walker::RoutePoint(int64_t at) {
    // The two ranges join at 0x28 and cover 0x00 to 0x37. Group has already checked the table this
    // record belongs to, so they need no check of their own.
    Words(at, 0x00, 10);
    Words(at, 0x28, 4);
    if (!Array(at, 0x04, 0x08) || !Array(at, 0x0C, 0x10) || !String(at, 0x24)) return false;
    const int32_t parameterSize = Word(at + 0x18);
    // The same condition as in RoutePoint::ParameterBlock: a size of zero or less means there is
    // no block, and its offset is then not followed in either place.
    if (parameterSize > 0 && !Inside(Target(at, 0x1C), parameterSize))
        return Fail("a route point's parameters lie outside the data");
    return true;
}

bool Walker::Area(int64_t at) {
    // Starts at 0x04, so the word at 0x00 keeps its stored byte order after a conversion. Other
    // records have such gaps too, for example 0x2C of a point and 0x60 of a camera key. Code that
    // begins to read one of these words must first add it to the range here.
    Words(at, 0x04, 9);
    if (!String(at, 0x08) || !String(at, 0x10) || !Array(at, 0x14, 0x18)) return false;
    const int32_t shapes = Word(at + 0x20);
    const int64_t first = Target(at, 0x24);
    if (!Table(first, shapes, kAreaShapeSize, "an area's shapes lie outside the data")) return false;
    for (int32_t i = 0; i < shapes; ++i) Words(first + static_cast<int64_t>(i) * kAreaShapeSize, 0x00, 14);
    return true;
}

bool Walker::Point(int64_t at) {
    Words(at, 0x00, 11);
    Words(at, 0x30, 2);
    return Array(at, 0x00, 0x04) && String(at, 0x34);
}

bool Walker::Curve(int64_t at) {
    // A curve is reached through a lone offset and is not part of a table checked earlier, so its
    // header needs this check before Words touches it.
    if (!Inside(at, rmpa::kCurveHeaderSize)) return Fail("a camera curve lies outside the data");
    Words(at, 0x00, 3);
    const int32_t keys = Word(at + 0x04);
    const int64_t first = Target(at, 0x08);
    if (!Table(first, keys, kCurveKeySize, "a camera curve's keys lie outside the data")) return false;
    for (int32_t i = 0; i < keys; ++i) Words(first + static_cast<int64_t>(i) * kCurveKeySize, 0x00, 7);
    return true;
}

bool Walker::Camera(int64_t at) {
    Words(at, 0x00, 3);
    Words(at, 0x10, 8);
    if (!Array(at, 0x00, 0x04) || !String(at, 0x14)) return false;
    const int32_t keys = Word(at + 0x18);
    const int64_t first = Target(at, 0x1C);
    if (!Table(first, keys, kCameraKeySize, "a camera's keys lie outside the data")) return false;
    for (int32_t i = 0; i < keys; ++i) {
        const int64_t key = first + static_cast<int64_t>(i) * kCameraKeySize;
        Words(key, 0x00, 24);
        Words(key, 0x64, 2);
        if (!Array(key, 0x08, 0x0C) || !String(key, 0x68)) return false;
    }
    // Both curves are mandatory, since no count marks one as absent. An offset of 0 would make the
    // camera record itself be read as a curve header.
    return Curve(Target(at, 0x24)) && Curve(Target(at, 0x2C));
}

bool Walker::Group(int64_t at, int32_t table) {
    // Camera groups hold their cameras directly, with count and offset at 0x18 and 0x1C. The other
    // three kinds have a level of items in between, with count and offset at 0x00 and 0x04.
    // ItemCount and Item make the same distinction, so a change of layout has to be made in all
    // three.
    if (table == rmpaManager::MapMissionData::kCameras) {
        Words(at, 0x00, 3);
        Words(at, 0x10, 4);
        if (!Array(at, 0x00, 0x04) || !String(at, 0x14)) return false;
        const int32_t cameras = Word(at + 0x18);
        const int64_t first = Target(at, 0x1C);
        if (!Table(first, cameras, kCameraSize, "a group's cameras lie outside the data")) return false;
        for (int32_t i = 0; i < cameras; ++i)
            if (!Camera(first + static_cast<int64_t>(i) * kCameraSize)) return false;
        return true;
    }
    Words(at, 0x00, 7);
    if (!Array(at, 0x08, 0x0C) || !String(at, 0x18)) return false;
    const int32_t items = Word(at);
    const int64_t firstItem = Target(at, 0x04);
    if (!Table(firstItem, items, kItemSize, "a group's items lie outside the data")) return false;
    // Indexed by table number. The 0 fills the camera slot, which is not read because that table
    // has returned above.
    static constexpr size_t kLeafSizes[] = {kRoutePointSize, kAreaSize, 0, kPointSize};
    const size_t leafSize = kLeafSizes[table];
    for (int32_t i = 0; i < items; ++i) {
        const int64_t item = firstItem + static_cast<int64_t>(i) * kItemSize;
        Words(item, 0x04, 7);
        if (!Array(item, 0x04, 0x08) || !String(item, 0x14)) return false;
        const int32_t leaves = Word(item + 0x18);
        const int64_t firstLeaf = Target(item, 0x1C);
        if (!Table(firstLeaf, leaves, leafSize, "an item's records lie outside the data")) return false;
        for (int32_t j = 0; j < leaves; ++j) {
            const int64_t leaf = firstLeaf + static_cast<int64_t>(j) * static_cast<int64_t>(leafSize);
            const bool ok = table == rmpaManager::MapMissionData::kRoutes  ? RoutePoint(leaf)
                            : table == rmpaManager::MapMissionData::kAreas ? Area(leaf)
                                                                           : Point(leaf);
            if (!ok) return false;
        }
    }
    return true;
}

bool Walker::Run() {
    if (!Inside(0, rmpa::kHeaderSize)) return Fail("shorter than its header");
    // Ten words cover 0x00 to 0x27: two leading words and the four pairs of count and offset.
    Words(0, 0x00, 10);
    for (int32_t table = 0; table < 4; ++table) {
        const int32_t groups = Word(kTableCount + kTableStride * static_cast<size_t>(table));
        const int64_t first = Word(kTableOffset + kTableStride * static_cast<size_t>(table));
        if (!Table(first, groups, kGroupSize, "a group table lies outside the data")) return false;
        for (int32_t g = 0; g < groups; ++g)
            if (!Group(first + static_cast<int64_t>(g) * kGroupSize, table)) return false;
    }
    return true;
}

int32_t HeaderWord(const uint8_t* data, size_t offset) { return tpk::LoadUnaligned<int32_t>(data + offset); }

}  // namespace

// --- MapMissionData ----------------------------------------------------------

bool rmpaManager::MapMissionData::Parse(uint8_t* data, size_t size, int32_t fromFile) {
    // Cleared before anything can fail, so a refused object reports no groups: GroupCount gives 0
    // while m_data is null.
    m_data = nullptr;
    m_size = 0;
    m_fromFile = fromFile;
    m_firstRoute = m_lastRoute = rmpa::Route();
    m_routeBase = m_routeCount = 0;

    tpk::ByteSwapContext context;
    const int header = tpk::CheckFileHeader(context, kRmpaId, data, size);
    if (header == tpk::kHeaderInvalid) {
        tpk::DebugPrint("rmpaManager::MapMissionData::Parse : no mission-map data (%zu bytes)\n", size);
        return false;
    }
    // Checked as stored first, so that refused data is left as it was; the
    // converted data is checked again as it will be read.
    Walker check(data, size, context, false);
    bool valid = check.Run();
    const char* failure = check.Failure();
    if (valid && header == tpk::kHeaderSwap) {
        Walker(data, size, context, true).Run();
        // The words are in host order from here on, so the context has to stop swapping before the
        // next walk reads through it.
        context.SetState(true, false);
        Walker again(data, size, context, false);
        valid = again.Run();
        failure = again.Failure();
    }
    if (!valid) {
        tpk::DebugPrint("rmpaManager::MapMissionData::Parse : mission-map data refused: %s\n", failure);
        return false;
    }
    // Must be set before the loop, because GroupCount, ItemCount and Item all read through m_data
    // and would report nothing without it.
    m_data = data;
    m_size = size;
    for (int32_t g = 0; g < GroupCount(kRoutes); ++g) {
        const int32_t routes = ItemCount(kRoutes, g);
        // Groups without routes must not disturb the first and last route. With groups of 2, 0 and
        // 3 routes, the first is item 0 of group 0, the last is item 2 of group 2, and the count
        // is 5.
        if (routes <= 0) continue;
        if (!m_firstRoute) m_firstRoute = rmpa::Route(Item(kRoutes, g, 0));
        m_lastRoute = rmpa::Route(Item(kRoutes, g, routes - 1));
        m_routeCount += routes;
    }
    return true;
}

int32_t rmpaManager::MapMissionData::GroupCount(Table table) const {
    if (!m_data) return 0;
    // The walker accepts a negative count as an empty table, so it is raised to 0 here to keep
    // loops and sums right.
    return std::max(HeaderWord(m_data, kTableCount + kTableStride * static_cast<size_t>(table)), 0);
}

int32_t rmpaManager::MapMissionData::ItemCount(Table table, int32_t group) const {
    if (!m_data || group < 0 || group >= GroupCount(table)) return 0;
    const uint8_t* at = m_data + HeaderWord(m_data, kTableOffset + kTableStride * static_cast<size_t>(table)) +
                        static_cast<size_t>(group) * kGroupSize;
    return std::max(tpk::LoadUnaligned<int32_t>(at + (table == kCameras ? 0x18 : 0x00)), 0);
}

const uint8_t* rmpaManager::MapMissionData::Item(Table table, int32_t group, int32_t item) const {
    // A bad group or missing data gives an item count of 0, so this one test also guards the
    // header and group reads below.
    if (item < 0 || item >= ItemCount(table, group)) return nullptr;
    const uint8_t* at = m_data + HeaderWord(m_data, kTableOffset + kTableStride * static_cast<size_t>(table)) +
                        static_cast<size_t>(group) * kGroupSize;
    const size_t offsetField = table == kCameras ? 0x1C : 0x04;
    const size_t size = table == kCameras ? kCameraSize : kItemSize;
    return at + tpk::LoadUnaligned<int32_t>(at + offsetField) + static_cast<size_t>(item) * size;
}

// --- rmpaManager --------------------------------------------------------------

rmpaManager::Handle rmpaManager::Insert(Handle data) {
    m_entries.push_back(data);
    // Blobs carry 0 and files 1 in m_fromFile, so blobs come first; the stable sort keeps the
    // insertion order within each kind.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Handle& a, const Handle& b) { return a->m_fromFile < b->m_fromFile; });
    // The base follows the order of insertion, not the place in the sorted list. A file with 5
    // routes inserted first gets base 0; a blob with 3 routes added next gets base 5, although it
    // now stands before the file, and the next base is 8.
    data->m_routeBase = m_nextRouteIndex;
    m_nextRouteIndex += data->m_routeCount;
    return data;
}

rmpaManager::Handle rmpaManager::Load(const char16_t* path) {
    Handle data(new MapMissionData());
    // The entry itself holds the file buffer, so the memory behind m_data lives as long as some
    // handle to the entry does.
    if (!data->m_file.Open(tpk::fs::PathKey(path))) {
        tpk::DebugPrint(u"rmpaManager::Load : cannot read \"%ls\"\n", path);
        return {};
    }
    if (!data->Parse(data->m_file.Data(), static_cast<size_t>(data->m_file.Size()), 1)) {
        tpk::DebugPrint(u"rmpaManager::Load : \"%ls\" is not inserted\n", path);
        return {};
    }
    return Insert(data);
}

rmpaManager::Handle rmpaManager::Add(void* blob, size_t size) {
    Handle data(new MapMissionData());
    // Conversion happens inside the caller's blob, so it must be writable. A null blob is turned
    // away before Parse sees it.
    if (!blob || !data->Parse(static_cast<uint8_t*>(blob), size, 0)) return {};
    return Insert(data);
}

void rmpaManager::Remove(Handle& handle) {
    if (handle) {
        // Entries are matched by data address, not by handle, so two entries made from the same
        // blob are both removed. The handle is reset afterwards because the comparison still reads
        // through it.
        std::erase_if(m_entries, [&](const Handle& entry) { return entry->m_data == handle->m_data; });
    }
    handle.Reset();
}

void rmpaManager::Clear() {
    m_entries.clear();
    // Entries still held from outside keep their old base, but the index lookups search the list
    // and no longer find them.
    m_nextRouteIndex = 0;
}

namespace {

// Calls visit(item) for each item of the table's groups over all entries in
// order, until it returns true; returns that item or null.
template <typename Visit>
const uint8_t* FindItem(const std::vector<rmpaManager::Handle>& entries, rmpaManager::MapMissionData::Table table,
                        Visit visit) {
    for (const rmpaManager::Handle& entry : entries) {
        for (int32_t g = 0; g < entry->GroupCount(table); ++g) {
            for (int32_t i = 0; i < entry->ItemCount(table, g); ++i) {
                // The indices come from the counts of an entry that passed Parse, so `item` is not
                // null and the visitors may read it unchecked.
                const uint8_t* item = entry->Item(table, g, i);
                if (visit(item)) return item;
            }
        }
    }
    return nullptr;
}

}  // namespace

rmpa::Route rmpaManager::FindRoute(std::u16string_view name) const {
    return rmpa::Route(FindItem(m_entries, MapMissionData::kRoutes,
                                [&](const uint8_t* item) { return rmpa::Route(item).Name().Equals(name); }));
}

rmpaManager::RoutePointRef rmpaManager::FindRoutePoint(std::u16string_view name) const {
    RoutePointRef found;
    // The item returned is ignored, since a route alone would not tell which point matched. The
    // visitor stores both parts itself; without a match `found` stays empty with index -1.
    FindItem(m_entries, MapMissionData::kRoutes, [&](const uint8_t* item) {
        const rmpa::Route route(item);
        for (int32_t i = 0; i < route.PointCount(); ++i) {
            if (route.Point(i).Name().Equals(name)) {
                found = {route, i};
                return true;
            }
        }
        return false;
    });
    return found;
}

rmpa::AreaSet rmpaManager::FindAreaSet(std::u16string_view name) const {
    return rmpa::AreaSet(FindItem(m_entries, MapMissionData::kAreas,
                                  [&](const uint8_t* item) { return rmpa::AreaSet(item).Name().Equals(name); }));
}

rmpa::Area rmpaManager::FindArea(std::u16string_view name) const {
    rmpa::Area found;
    // Compares the names of the single areas, not of the sets around them, which are FindAreaSet's
    // business.
    FindItem(m_entries, MapMissionData::kAreas, [&](const uint8_t* item) {
        const rmpa::AreaSet set(item);
        for (int32_t i = 0; i < set.AreaCount(); ++i) {
            if (set.GetArea(i).Name().Equals(name)) {
                found = set.GetArea(i);
                return true;
            }
        }
        return false;
    });
    return found;
}

rmpa::Point rmpaManager::FindPoint(std::u16string_view name) const {
    rmpa::Point found;
    // The name of the point set plays no part here; two sets may hold points of the same name, and
    // the one met first is returned.
    FindItem(m_entries, MapMissionData::kPoints, [&](const uint8_t* item) {
        const rmpa::PointSet set(item);
        for (int32_t i = 0; i < set.PointCount(); ++i) {
            if (set.GetPoint(i).Name().Equals(name)) {
                found = set.GetPoint(i);
                return true;
            }
        }
        return false;
    });
    return found;
}

rmpa::CameraPath rmpaManager::FindCameraPath(std::u16string_view name) const {
    // For this table Item returns the camera record itself, so it can be viewed as a CameraPath
    // directly.
    return rmpa::CameraPath(FindItem(m_entries, MapMissionData::kCameras, [&](const uint8_t* item) {
        return rmpa::CameraPath(item).Name().Equals(name);
    }));
}

bool rmpaManager::GetPointMatrix(std::u16string_view name, tpk::mt::Matrix& matrix) const {
    const rmpa::Point point = FindPoint(name);
    if (!point) return false;
    const tpk::mt::Vector p = point.Position();
    const tpk::mt::Vector a = point.AimPoint();
    const float dx = a.x - p.x;
    const float dz = a.z - p.z;
    // The angle is measured from +Z toward +X. An aim point straight along +X gives dx > 0 and dz
    // = 0, so yaw is 90 degrees, c = 0 and s = 1, and row 2 becomes (1, 0, 0): the Z axis points
    // at the aim.
    const float yaw = dx == 0.0f && dz == 0.0f ? 0.0f : std::atan2(dx, dz);
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    matrix.m[0][0] = c;
    matrix.m[0][1] = 0.0f;
    matrix.m[0][2] = -s;
    matrix.m[1][0] = 0.0f;
    matrix.m[1][1] = 1.0f;
    matrix.m[1][2] = 0.0f;
    matrix.m[2][0] = s;
    matrix.m[2][1] = 0.0f;
    matrix.m[2][2] = c;
    matrix.SetRow(3, {p.x, p.y, p.z, 1.0f});
    return true;
}

bool rmpaManager::GetPointLookAtMatrix(std::u16string_view name, tpk::mt::Matrix& matrix) const {
    const rmpa::Point point = FindPoint(name);
    if (!point) return false;
    const tpk::mt::Vector p = point.Position();
    // The height difference is kept here, so the frame also pitches, unlike that of
    // GetPointMatrix. The position goes in afterwards because FromDirection is given a direction
    // alone.
    tpk::mt::Matrix::FromDirection(matrix, tpk::mt::Vec3Sub(point.AimPoint(), p));
    matrix.SetRow(3, {p.x, p.y, p.z, 1.0f});
    return true;
}

rmpaManager::Handle rmpaManager::EntryHolding(const void* address) const {
    // std::less orders pointers into unrelated buffers consistently, which the built-in < does not
    // promise.
    const std::less<const uint8_t*> before;
    const auto* at = static_cast<const uint8_t*>(address);
    for (const Handle& entry : m_entries) {
        // The range is half open: with 0x100 bytes, data + 0xFF belongs to the entry and data +
        // 0x100 does not.
        if (!entry->m_data || before(at, entry->m_data) || !before(at, entry->m_data + entry->m_size)) continue;
        return entry;
    }
    return {};
}

int32_t rmpaManager::RouteIndexOf(const rmpa::Route& route) const {
    if (!route) return -1;
    for (const Handle& entry : m_entries) {
        const std::less<const uint8_t*> before;
        // A cheap address test that skips entries before their routes are walked. It takes an
        // entry's routes to lie at ascending addresses from the first to the last.
        if (!entry->m_firstRoute || before(route.Address(), entry->m_firstRoute.Address()) ||
            before(entry->m_lastRoute.Address(), route.Address()))
            continue;
        int32_t position = 0;
        for (int32_t g = 0; g < entry->GroupCount(MapMissionData::kRoutes); ++g) {
            for (int32_t i = 0; i < entry->ItemCount(MapMissionData::kRoutes, g); ++i, ++position) {
                // `position` runs on across groups. With base 5 and groups of 2 and 4 routes, item
                // 1 of group 1 has index 5 + 2 + 1 = 8.
                if (entry->Item(MapMissionData::kRoutes, g, i) == route.Address()) return entry->m_routeBase + position;
            }
        }
    }
    return -1;
}

rmpa::Route rmpaManager::RouteByIndex(int32_t index) const {
    if (index < 0) return {};
    for (const Handle& entry : m_entries) {
        // Each insertion takes a fresh range, so at most one entry matches. An entry without
        // routes has an empty range, and the indices of a removed entry match nothing and give an
        // empty route.
        if (index < entry->m_routeBase || index >= entry->m_routeBase + entry->m_routeCount) continue;
        int32_t remaining = index - entry->m_routeBase;
        for (int32_t g = 0; g < entry->GroupCount(MapMissionData::kRoutes); ++g) {
            const int32_t routes = entry->ItemCount(MapMissionData::kRoutes, g);
            if (remaining < routes) return rmpa::Route(entry->Item(MapMissionData::kRoutes, g, remaining));
            // Undoes the sum made in RouteIndexOf: index 8 with base 5 leaves 3, the first group
            // of 2 leaves 1, and that is item 1 of the next group.
            remaining -= routes;
        }
    }
    return {};
}
