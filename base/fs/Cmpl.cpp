#include "base/fs/Cmpl.h"

#include <cstring>

#include "base/text/DebugPrint.h"

namespace tpk::fs {

namespace {

// Upper bound of the bytes a stream of inSize bytes can produce: a group of
// 17 bytes (flag + eight references) yields 8 x 18 = 144 bytes, less than 9
// per input byte. A header asking for more cannot be satisfied, so the
// expansion fails before allocating what a forged header asks for.
constexpr uint64_t kMaxExpansionPerInputByte = 9;

// Copies n bytes of a reference to window position p while the output is at
// o. Position p holds the byte written d = (r - p) mod 4096 steps back (4096
// when p == r), so the copy reads out[o + k - d]; indices before the start of
// the output are the window's initial zeros.
inline void CopyReference(uint8_t* out, size_t o, uint32_t p, size_t n) {
    uint32_t r = static_cast<uint32_t>((kLzssWindowStart + o) & (kLzssWindowSize - 1));
    size_t d = ((r - p - 1) & (kLzssWindowSize - 1)) + 1;
    uint8_t* dst = out + o;
    if (d > o) {
        size_t zeros = d - o < n ? d - o : n;
        std::memset(dst, 0, zeros);
        dst += zeros;
        n -= zeros;
        if (n == 0) return;
    }
    const uint8_t* src = dst - d;
    if (d >= n) {
        std::memcpy(dst, src, n);
    } else if (d == 1) {
        std::memset(dst, *src, n);
    } else {
        // Overlapping copy: later bytes repeat ones this copy has just written.
        for (size_t k = 0; k < n; ++k) dst[k] = src[k];
    }
}

uint32_t ReadBigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Checks the header and the stream's reach; on success expandedSize is the
// size to allocate.
bool CheckCmplImage(const void* data, size_t size, uint32_t* expandedSize) {
    if (!data || size < kCmplHeaderSize) {
        DebugPrint("ExpandCmpl(short header : %zu bytes)\n", data ? size : size_t(0));
        return false;
    }
    if (!ReadCmplSize(data, size, expandedSize)) {
        DebugPrint("ExpandCmpl(no CMPL magic)\n");
        return false;
    }
    uint64_t streamSize = size - kCmplHeaderSize;
    if (*expandedSize > streamSize * kMaxExpansionPerInputByte) {
        DebugPrint("ExpandCmpl(stream ends early : %llu stream bytes cannot give %u bytes)\n",
                   static_cast<unsigned long long>(streamSize), *expandedSize);
        return false;
    }
    return true;
}

bool DecodeCmplStream(const void* data, size_t size, uint8_t* out, uint32_t expandedSize) {
    const uint8_t* stream = static_cast<const uint8_t*>(data) + kCmplHeaderSize;
    size_t produced = 0;
    switch (LzssDecode(stream, size - kCmplHeaderSize, out, expandedSize, &produced)) {
    case LzssResult::Complete:
        return true;
    case LzssResult::Overflow:
        DebugPrint("ExpandCmpl(stream overruns its size : %u bytes)\n", expandedSize);
        return false;
    case LzssResult::ShortStream:
        break;
    }
    DebugPrint("ExpandCmpl(stream ends early : %zu of %u bytes)\n", produced, expandedSize);
    return false;
}

}  // namespace

bool IsCmpl(const void* data, size_t size) {
    if (!data || size < kCmplHeaderSize) return false;
    return ReadBigEndian32(static_cast<const uint8_t*>(data)) == kCmplMagic;
}

bool ReadCmplSize(const void* data, size_t size, uint32_t* expandedSize) {
    if (!IsCmpl(data, size)) return false;
    if (expandedSize) *expandedSize = ReadBigEndian32(static_cast<const uint8_t*>(data) + 4);
    return true;
}

LzssResult LzssDecode(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, size_t* produced) {
    const uint8_t* ip = in;
    const uint8_t* const end = in + inSize;
    size_t o = 0;
    LzssResult result = LzssResult::ShortStream;
    while (ip < end) {
        uint32_t flags = *ip++;
        for (int item = 0; item < 8; ++item, flags >>= 1) {
            if (flags & 1) {
                if (ip >= end) goto finished;
                if (o >= outSize) {
                    result = LzssResult::Overflow;
                    goto finished;
                }
                out[o++] = *ip++;
            } else {
                if (end - ip < 2) goto finished;
                uint32_t b0 = ip[0];
                uint32_t b1 = ip[1];
                ip += 2;
                size_t n = (b1 & 15) + kLzssMinMatch;
                if (n > outSize - o) {
                    result = LzssResult::Overflow;
                    goto finished;
                }
                CopyReference(out, o, (b0 << 4) | (b1 >> 4), n);
                o += n;
            }
        }
    }
finished:
    if (produced) *produced = o;
    if (result == LzssResult::Overflow) return result;
    return o == outSize ? LzssResult::Complete : LzssResult::ShortStream;
}

bool ExpandCmpl(const void* data, size_t size, std::vector<uint8_t>& out) {
    out.clear();
    uint32_t expandedSize = 0;
    if (!CheckCmplImage(data, size, &expandedSize)) return false;
    out.resize(expandedSize);
    if (DecodeCmplStream(data, size, out.data(), expandedSize)) return true;
    out.clear();
    return false;
}

bool ExpandCmpl(const void* data, size_t size, ut::Buffer<uint8_t>& out) {
    out.Clear();
    uint32_t expandedSize = 0;
    if (!CheckCmplImage(data, size, &expandedSize)) return false;
    out.Resize(expandedSize);
    if (DecodeCmplStream(data, size, out.Data(), expandedSize)) return true;
    out.Clear();
    return false;
}

}  // namespace tpk::fs
