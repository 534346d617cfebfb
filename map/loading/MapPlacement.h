#pragma once
// A map's placement file "map.mapb" ("MAPB" version 2): a 140-byte header,
// a 16-bit table, a pair table, 56-byte class records, 68-byte placement
// entries (with their lists of linked placement indices), ten environment
// tables (tpo blobs), the shared environment blob, grass and cable data.
// Header offsets count from the file start, offsets inside records (signed)
// from the field that holds them; 0 means absent. Strings are UTF-16 and are not part
// of the byte-order conversion.
//
// Read in place. Before anything is read or converted every offset, count
// and name is checked against the file's size; a file that fails, or one
// stored reversed with another version, is refused with one trace line and
// left untouched. A class offset must name one of the class records. Any
// thread, on data the caller owns. Positions in world units, angles in
// degrees.
#include <cstddef>
#include <cstdint>

#include "base/math/Matrix.h"

namespace map {

class MapPlacement {
public:
    static constexpr uint32_t kVersion = 2;
    static constexpr size_t kHeaderSize = 140;
    static constexpr size_t kClassRecordSize = 56;
    static constexpr size_t kEntrySize = 68;
    static constexpr size_t kEnvironmentTables = 10;
    static constexpr size_t kWeatherTables = 9;
    static constexpr size_t kEnvironmentField = 40;
    static constexpr size_t kSharedEnvironmentField = 136;
    // The class record's three LOD pairs {name offset, switch distance}
    // and the entry's four unique-key words.
    static constexpr size_t kLodField = 32;
    static constexpr size_t kLodPairs = 3;
    static constexpr size_t kEntryKeyField = 52;
    // Longer names (terminator included) are refused.
    static constexpr size_t kMaxNameUnits = 1024;

    // Checks the file and converts it to native order when it is stored
    // reversed (word 136 with the header). False with one trace line naming
    // `what` when it is refused.
    static bool ConvertByteOrder(uint8_t* data, size_t size, const char16_t* what);
    static bool IsValid(const uint8_t* data, size_t size);

    // Views of a converted, valid file.
    static uint32_t EntryCount(const uint8_t* data);
    static const uint8_t* Entry(const uint8_t* data, uint32_t index);
    // The class record of an entry; null when absent.
    static const uint8_t* ClassRecord(const uint8_t* entry);
    // The class record's resource name and parameter blob; null when absent.
    static const char16_t* ClassName(const uint8_t* record);
    static const uint8_t* ClassParameters(const uint8_t* record);
    // The class record's kind, collision flag (the model has a collision
    // resource), radius (its view distance) and LOD pair `level` (0-2): the
    // model name (null when absent) and the switch distance. A null record
    // gives 0, false and null.
    static int32_t ClassKind(const uint8_t* record);
    static bool ClassHasCollision(const uint8_t* record);
    static float ClassRadius(const uint8_t* record);
    static const char16_t* ClassLodName(const uint8_t* record, uint32_t level);
    static float ClassLodDistance(const uint8_t* record, uint32_t level);
    // The class record's durability; 0 for a null record.
    static float ClassDurability(const uint8_t* record);
    // The sum of the low 16 bits of the entry's four unique-key words.
    static uint32_t EntryKeySum(const uint8_t* entry);
    // The entry's seed word and unique-key word k (0-3).
    static uint32_t EntrySeed(const uint8_t* entry);
    static uint32_t EntryKey(const uint8_t* entry, uint32_t k);
    // The entry's list of linked placement indices; null (count 0) when it
    // has none.
    static const uint32_t* EntryLinks(const uint8_t* entry, uint32_t* count);
    // Environment table i (0-9) or the shared one; null when absent. The
    // blob runs to the end of the file at most: `size` is the file's.
    static const uint8_t* EnvironmentTable(const uint8_t* data, size_t index);
    static const uint8_t* SharedEnvironment(const uint8_t* data);

    // The world matrix of an entry: rotation Rx(a) Ry(b) Rz(c) of the angles
    // (degrees x 3.1415927 / 180) in row-vector form, row 4 = (x, y, z, 1).
    static tpk::mt::Matrix EntryMatrix(const uint8_t* entry);
    static tpk::mt::Matrix PlacementMatrix(const float position[3], const float degrees[3]);
};

// A map's object table "map.mapo" ("MAPO" version 0): an 88-byte header of
// twenty-two words naming nine tables; mapo record i (28 bytes) belongs to
// placement entry i. Checked and converted like MapPlacement.
class MapObjectTable {
public:
    static constexpr uint32_t kVersion = 0;
    static constexpr size_t kHeaderSize = 88;
    static constexpr size_t kRecordSize = 28;

    static bool ConvertByteOrder(uint8_t* data, size_t size, const char16_t* what);
    static bool IsValid(const uint8_t* data, size_t size);
    static uint32_t RecordCount(const uint8_t* data);
    // Mapo record i; null past the table.
    static const uint8_t* Record(const uint8_t* data, uint32_t index);
};

}  // namespace map
