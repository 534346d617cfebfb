#pragma once
// Writer of animation bundles ("MAB" blobs) as stored: header, group table,
// each group's 32-byte items, chain table, lists K, L and M, the float block,
// the 16-bit block and the UTF-16 item names, with every offset counted from
// the blob start. The values of unnamed offsets are written as given. Either
// byte order for the converted words; names and the words the format never
// converts are written little-endian in both. Stateless; any
// thread.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/common/ByteWriter.h"

namespace datakit {

struct MabItemSpec {
    std::u16string name;
    uint32_t type = 1;
    // Words 4, 12, 16, 20, 24 and 28 as stored.
    uint32_t words[6] = {};
};

struct MabGroupSpec {
    uint16_t id = 0;
    std::vector<MabItemSpec> items;
};

struct MabListLSpec {
    uint32_t word0 = 0, word4 = 0, word16 = 0;
    uint16_t pad = 0;
    std::vector<std::vector<uint32_t>> listM;  // five words each
};

struct MabChainSpec {
    uint32_t word8 = 0;
    std::vector<std::vector<uint32_t>> listK;  // four words each
    std::vector<MabListLSpec> listL;
};

struct MabSpec {
    uint32_t value = 0;
    uint8_t flags = 0;  // bit 0 and bit 1 as the format defines; bit 7 prepared
    std::vector<MabGroupSpec> groups;
    std::vector<MabChainSpec> chains;
    std::vector<float> floats;     // element count x 3 or 4 values
    std::vector<uint16_t> shorts;  // the 16-bit block
    // Bytes appended as they are at the next multiple of 16 after the names
    // (strings and blobs that words of the lists point to).
    std::vector<uint8_t> tail;
    Endian endian = Endian::Little;
};

std::vector<uint8_t> WriteMab(const MabSpec& spec);

}  // namespace datakit
