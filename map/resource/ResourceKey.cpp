/*
 * Builds the lookup key of a resource from its name, using a CRC table shared by all calls.
 */
#include "map/resource/ResourceKey.h"

#include "base/data/Crc32.h"

namespace map {

namespace {

const uint32_t* KeyCrcTable() {
    static uint32_t table[256];
    // A function-local static is initialised once, even when threads arrive together.
    static const uint32_t* built = tpk::BuildCrc32Table(table);
    return built;
}

}  // namespace

ResourceKey ResourceKey::Make(const char16_t* name) {
    ResourceKey key;
    if (!name) return key;
    key.name = name;
    key.byteLength = key.name.size() * 2;
    const uint32_t* table = KeyCrcTable();
    uint32_t crc = 0xFFFFFFFFu;
    for (char16_t unit : key.name) {
        // Low byte first, so 'A' feeds 0x41 and then 0x00.
        for (uint8_t b : {static_cast<uint8_t>(unit & 0xFF), static_cast<uint8_t>(unit >> 8)})
            crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    }
    key.crc = ~crc;
    return key;
}

}  // namespace map
