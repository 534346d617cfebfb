#pragma once
// The key of every map-resource table: the CRC-32 of the name's UTF-16 units
// taken as little-endian byte pairs, the name's length in bytes and the name
// itself (case kept). Keys order by crc, then length, then the name unit by
// unit. Immutable values; any thread.
#include <cstdint>
#include <string>

namespace map {

struct ResourceKey {
    uint32_t crc = 0;
    uint64_t byteLength = 0;
    std::u16string name;

    // A null name gives crc 0, length 0 and an empty name.
    static ResourceKey Make(const char16_t* name);

    bool operator<(const ResourceKey& other) const {
        if (crc != other.crc) return crc < other.crc;
        if (byteLength != other.byteLength) return byteLength < other.byteLength;
        return name < other.name;
    }
    bool operator==(const ResourceKey& other) const {
        return crc == other.crc && byteLength == other.byteLength && name == other.name;
    }
};

}  // namespace map
