#pragma once
// Writer of "CRILAYLA" compressed entries. CrilaylaStream lays down literals,
// back-references or raw bit fields in decoding order (the output's last byte
// first), for hand-made test streams; CrilaylaCompress picks them itself with
// a hash-chain match finder. Single-threaded.
#include <cstdint>
#include <vector>

namespace datakit {

class CrilaylaStream {
public:
    void Bits(uint32_t value, int count);
    void Literal(uint8_t byte);
    // A copy of `count` (>= 3) bytes from `distance` + 3 bytes above.
    void Copy(uint32_t distance, uint32_t count);
    // The entry: header, the stream reversed into reading order, and the
    // 256 raw bytes of `prefix` (zeros past its end). `decodedSize` is the
    // stream's output size (the expanded file minus 256 bytes).
    std::vector<uint8_t> Finish(const std::vector<uint8_t>& prefix, uint32_t decodedSize) const;

private:
    std::vector<uint8_t> m_bytes;
    int m_used = 8;  // bits used in the last byte
};

// Compressed form of `data`, or empty when it would not be smaller, the data
// are 256 bytes or less, or the stream could not expand in place.
std::vector<uint8_t> CrilaylaCompress(const std::vector<uint8_t>& data);

}  // namespace datakit
