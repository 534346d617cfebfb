#pragma once
// Writer of SSA stream archives: the 40-byte header, the entry table, the
// name records sorted by name, the group-name table, a pool of UTF-16
// strings (identical strings stored once) and the entries' data in order,
// each stored as a CMPL image or as is. Either byte order. Stateless; any
// thread.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/common/ByteWriter.h"

namespace datakit {

struct SsaEntrySpec {
    std::u16string name;
    std::vector<uint8_t> data;
    uint32_t group = 0;
    uint8_t flags = 0;  // bit 0: passed over by stream readers
    bool compress = true;
    uint64_t value = 0;
};

struct SsaArchiveSpec {
    std::vector<std::u16string> groups;
    std::vector<SsaEntrySpec> entries;
    Endian endian = Endian::Little;
    uint32_t version = 0x110;
};

// Byte offsets of the parts of a written archive, for tests that damage one.
struct SsaLayout {
    uint32_t headerBlockSize = 0;
    std::vector<uint32_t> entryDataOffsets;
};

std::vector<uint8_t> WriteSsa(const SsaArchiveSpec& spec, SsaLayout* layout = nullptr);

}  // namespace datakit
