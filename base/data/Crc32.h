#pragma once
// The system's one checksum: standard CRC-32 (reflected, polynomial
// 0xEDB88320, initial register 0xFFFFFFFF, result complemented). Users build
// the 1 KiB table into a local array; nothing is shared, so any thread may call.
#include <cstddef>
#include <cstdint>

namespace tpk {

constexpr uint32_t kCrc32Polynomial = 0xEDB88320u;

// Fills the 256 entries and returns the same table.
uint32_t* BuildCrc32Table(uint32_t* table);

// The checksum of `size` bytes with a table from BuildCrc32Table; 0 for no bytes.
uint32_t Crc32(const uint32_t* table, const void* data, size_t size);

// Same, building the table on the stack first.
uint32_t Crc32(const void* data, size_t size);

}  // namespace tpk
