#pragma once
// Writer of "CMPL" compressed files: a greedy LZSS compressor (hash chains
// over 3-byte prefixes, references up to 4,096 bytes back and 18 bytes long)
// producing the stream tpk::fs::LzssDecode reads, and the 8-byte header with
// the expanded size big-endian. Stateless; any thread.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace datakit {

// The LZSS stream alone (no header).
std::vector<uint8_t> LzssCompress(const void* data, size_t size);

// A whole CMPL file: "CMPL", the size big-endian, the LZSS stream.
std::vector<uint8_t> WriteCmpl(const void* data, size_t size);
inline std::vector<uint8_t> WriteCmpl(const std::vector<uint8_t>& data) {
    return WriteCmpl(data.data(), data.size());
}

}  // namespace datakit
