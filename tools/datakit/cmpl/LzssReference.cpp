/*
 * Decodes an LZSS stream by passing literals and referenced bytes alike through one lambda, put,
 * which appends to the output and to the ring window. Running out of input ends decoding quietly,
 * even in the middle of a reference, and keeps what was decoded.
 */
#include "tools/datakit/cmpl/LzssReference.h"

#include "base/fs/Cmpl.h"

namespace datakit {

std::vector<uint8_t> LzssDecodeReference(const uint8_t* in, size_t inSize, size_t limit, bool* overflowed) {
    using namespace tpk::fs;
    std::vector<uint8_t> out;
    out.reserve(limit);
    std::vector<uint8_t> window(kLzssWindowSize, 0);
    uint32_t r = kLzssWindowStart;
    size_t i = 0;
    uint32_t flags = 0;
    *overflowed = false;
    auto put = [&](uint8_t c) {
        if (out.size() >= limit) {
            *overflowed = true;
            return false;
        }
        out.push_back(c);
        window[r] = c;
        r = (r + 1) & (kLzssWindowSize - 1);
        return true;
    };
    for (;;) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            if (i >= inSize) break;
            // The set high bits count items: after eight shifts bit 8 is clear and a new flag byte
            // is loaded.
            flags = in[i++] | 0xFF00u;
        }
        if (flags & 1) {
            if (i >= inSize) break;
            if (!put(in[i++])) break;
        } else {
            if (inSize - i < 2) break;
            uint32_t b0 = in[i++];
            uint32_t b1 = in[i++];
            uint32_t p = (b0 << 4) | (b1 >> 4);
            uint32_t n = (b1 & 15) + kLzssMinMatch;
            bool ok = true;
            // Each byte is stored before the next is read, so overlapping references repeat fresh
            // output.
            for (uint32_t k = 0; k < n && ok; ++k) ok = put(window[(p + k) & (kLzssWindowSize - 1)]);
            if (!ok) break;
        }
    }
    return out;
}

}  // namespace datakit
