#include "formats/CrilaylaDecoder.h"

#include <cstring>

#include "formats/ByteOrder.h"

namespace audio {

namespace {

// Bits are taken from the stream's last byte towards its first, most
// significant bit first, through a 32-bit register refilled a byte at a time.
class BackwardBits {
public:
    BackwardBits(const uint8_t* begin, const uint8_t* end) : m_begin(begin), m_next(end) {}

    // False when the stream is exhausted before `count` bits were read.
    bool Get(int count, uint32_t* out) {
        while (m_bits < count) {
            if (m_next == m_begin) return false;
            m_reg = (m_reg << 8) | *--m_next;
            m_bits += 8;
        }
        m_bits -= count;
        *out = static_cast<uint32_t>(m_reg >> m_bits) & ((1u << count) - 1);
        return true;
    }
    // Lowest input byte loaded so far; bytes below it are still to be read.
    const uint8_t* Position() const { return m_next; }

private:
    const uint8_t* m_begin;
    const uint8_t* m_next;
    uint64_t m_reg = 0;
    int m_bits = 0;
};

}  // namespace

bool CrilaylaDecoder::IsCompressed(const uint8_t* data, size_t length) {
    return data && length >= 8 && std::memcmp(data, "CRILAYLA", 8) == 0;
}

int64_t CrilaylaDecoder::DecodedSize(const uint8_t* data, size_t length) {
    if (!data || length < 12) return -1;
    return int64_t{bytes::LoadLE32(data + 8)} + static_cast<int64_t>(kRawPrefix);
}

size_t CrilaylaDecoder::Decode(const uint8_t* input, size_t length, uint8_t* output, size_t capacity) {
    if (!input || !output || length < kHeaderBytes + kRawPrefix || capacity <= kRawPrefix) return 0;
    uint8_t save[kRawPrefix];
    std::memcpy(save, input + length - kRawPrefix, kRawPrefix);

    BackwardBits bits(input + kHeaderBytes, input + length - kRawPrefix);
    uint8_t* const region = output + kRawPrefix;
    const size_t n = capacity - kRawPrefix;
    // Address comparisons decide whether writes could catch up with the
    // input still to be read; they only matter when the output overlays it.
    const auto inputStart = reinterpret_cast<uintptr_t>(input);
    const auto inputEnd = inputStart + length;
    const auto outputStart = reinterpret_cast<uintptr_t>(output);
    const bool inPlace = outputStart >= inputStart && outputStart < inputEnd;
    size_t left = n;  // bytes still to write; the next one goes to region[left - 1]
    while (left > 0) {
        uint32_t flag;
        if (!bits.Get(1, &flag)) return 0;
        if (flag == 0) {
            uint32_t byte;
            if (!bits.Get(8, &byte)) return 0;
            if (inPlace && reinterpret_cast<uintptr_t>(region + left - 1) <
                               reinterpret_cast<uintptr_t>(bits.Position()))
                return 0;
            region[--left] = static_cast<uint8_t>(byte);
            continue;
        }
        uint32_t distance, v;
        if (!bits.Get(13, &distance) || !bits.Get(2, &v)) return 0;
        size_t extra = v;
        if (v == 3) {
            if (!bits.Get(3, &v)) return 0;
            extra = 3 + v;
            if (v == 7) {
                if (!bits.Get(5, &v)) return 0;
                extra = 10 + v;
                if (v == 31) {
                    extra = 41;
                    do {
                        if (!bits.Get(8, &v)) return 0;
                        extra += v;
                    } while (v == 255);
                }
            }
        }
        const size_t count = extra + 3;
        const size_t offset = size_t{distance} + 3;
        // The source must already be produced and the copy must stay inside
        // the region.
        if (count > left || left - 1 + offset >= n) return 0;
        if (inPlace && reinterpret_cast<uintptr_t>(region + left - count) <
                           reinterpret_cast<uintptr_t>(bits.Position()))
            return 0;
        for (size_t i = 0; i < count; ++i) {
            --left;
            region[left] = region[left + offset];
        }
    }
    std::memcpy(output, save, kRawPrefix);
    return capacity;
}

}  // namespace audio
