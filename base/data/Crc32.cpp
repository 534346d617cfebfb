/*
 * Computes a table-driven checksum: the builder runs eight shift-and-xor steps for each byte
 * value, and the checksum loop then replaces those eight steps with a single table lookup per
 * input byte.
 */
#include "base/data/Crc32.h"

namespace tpk {

uint32_t* BuildCrc32Table(uint32_t* table) {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t reg = i;
        for (int step = 0; step < 8; ++step) reg = (reg & 1u) ? (reg >> 1) ^ kCrc32Polynomial : reg >> 1;
        table[i] = reg;
    }
    return table;
}

uint32_t Crc32(const uint32_t* table, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

uint32_t Crc32(const void* data, size_t size) {
    uint32_t table[256];
    return Crc32(BuildCrc32Table(table), data, size);
}

}  // namespace tpk
