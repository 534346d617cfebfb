#pragma once
// Writes MARC containers (a map's ".mac" main file or ".mad" collision file)
// in either byte order: the 36-byte header, 24-byte entries with UTF-16
// names (little-endian in both orders), an optional table of 16-bit values,
// names and data. Entries keep
// the order given; duplicate names and entries without data are allowed.
// Pure; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datakit/common/ByteWriter.h"

namespace datakit {

struct MarcEntrySpec {
    std::u16string name;
    std::optional<std::vector<uint8_t>> data;  // none: data offset 0
    uint64_t value = 0;                        // the entry's 64-bit word
};

struct MarcSpec {
    std::vector<MarcEntrySpec> entries;
    std::vector<uint16_t> halfWords;
    uint32_t headerWords[3] = {0, 0, 0};
    uint32_t version = 5;
};

// Layout: header, entry table at 36, 16-bit table, names, then every data
// block on a 16-byte boundary.
std::vector<uint8_t> WriteMarc(const MarcSpec& spec, Endian endian = Endian::Little);

// One entry with data.
inline MarcEntrySpec MarcEntry(std::u16string name, std::vector<uint8_t> data) {
    return MarcEntrySpec{std::move(name), std::move(data), 0};
}

}  // namespace datakit
