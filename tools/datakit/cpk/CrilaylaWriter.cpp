/*
 * Packs data into an entry from its last byte backwards, because the decoder also produces the end
 * first. CrilaylaCompress searches the part after the first 256 bytes for repeats, sends literals
 * and copies to a CrilaylaStream, and Finish turns the packed bytes around behind a header. The
 * entry is then expanded over itself with the program's decoder, and a result that differs from
 * the input gives an empty vector.
 */
#include "tools/datakit/cpk/CrilaylaWriter.h"

#include <algorithm>
#include <cstring>

#include "formats/CrilaylaDecoder.h"
#include "tools/datakit/common/ByteWriter.h"

namespace datakit {

void CrilaylaStream::Bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        // m_used starts at 8 with no bytes stored, so the first bit opens a byte before back() is
        // used.
        if (m_used == 8) {
            m_bytes.push_back(0);
            m_used = 0;
        }
        if ((value >> i) & 1) m_bytes.back() |= static_cast<uint8_t>(0x80 >> m_used);
        ++m_used;
    }
}

void CrilaylaStream::Literal(uint8_t byte) {
    Bits(0, 1);
    Bits(byte, 8);
}

void CrilaylaStream::Copy(uint32_t distance, uint32_t count) {
    Bits(1, 1);
    Bits(distance, 13);
    // The all-ones value of a field says that the length goes on in the next one, hence the limits
    // 3, 3 + 7 = 10 and 10 + 31 = 41. A count of 50 gives extra 47, written as 3, 7, 31 and the
    // byte 6. A count below 3 would wrap around here.
    uint32_t extra = count - 3;
    if (extra < 3) return Bits(extra, 2);
    Bits(3, 2);
    if (extra < 10) return Bits(extra - 3, 3);
    Bits(7, 3);
    if (extra < 41) return Bits(extra - 10, 5);
    Bits(31, 5);
    extra -= 41;
    for (;;) {
        const uint32_t v = std::min<uint32_t>(extra, 255);
        Bits(v, 8);
        extra -= v;
        // A remainder of exactly 255 is followed by a zero byte, since 255 alone means that more
        // follows.
        if (v < 255) break;
    }
}

std::vector<uint8_t> CrilaylaStream::Finish(const std::vector<uint8_t>& prefix, uint32_t decodedSize) const {
    ByteWriter out(Endian::Little);
    out.Raw("CRILAYLA", 8);
    out.U32(decodedSize);
    out.U32(static_cast<uint32_t>(m_bytes.size()));
    std::vector<uint8_t> stream(m_bytes.rbegin(), m_bytes.rend());
    out.Raw(stream.data(), stream.size());
    std::vector<uint8_t> raw(256, 0);
    std::copy_n(prefix.begin(), std::min<size_t>(256, prefix.size()), raw.begin());
    out.Raw(raw.data(), raw.size());
    return out.Bytes();
}

std::vector<uint8_t> CrilaylaCompress(const std::vector<uint8_t>& data) {
    if (data.size() <= 256) return {};
    const uint8_t* region = data.data() + 256;
    const int64_t n = static_cast<int64_t>(data.size() - 256);
    // The 13-bit distance field holds up to 8191, and Copy stores the offset less 3.
    constexpr int64_t kMaxOffset = 8191 + 3;
    constexpr int64_t kMaxLength = 4096;
    constexpr int kChainDepth = 48;
    constexpr int kHashBits = 15;
    // Positions are visited from the end downwards; a match at p reads
    // region[q - i] for a q above p, the bytes the decoder has already made.
    std::vector<int64_t> head(size_t{1} << kHashBits, -1), prev(static_cast<size_t>(n), -1);
    const auto hash = [&](int64_t q) {
        const uint32_t v = (uint32_t{region[q]} << 16) | (uint32_t{region[q - 1]} << 8) | region[q - 2];
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    const auto insert = [&](int64_t q) {
        // The hash reads q, q - 1 and q - 2, so the two lowest positions cannot be entered.
        if (q < 2) return;
        const uint32_t h = hash(q);
        prev[static_cast<size_t>(q)] = head[h];
        head[h] = q;
    };
    CrilaylaStream stream;
    int64_t p = n - 1;
    while (p >= 0) {
        int64_t bestLength = 0, bestOffset = 0;
        if (p >= 2) {
            const int64_t limit = std::min(kMaxLength, p + 1);
            int depth = 0;
            for (int64_t q = head[hash(p)]; q >= 0 && depth < kChainDepth; q = prev[static_cast<size_t>(q)], ++depth) {
                const int64_t offset = q - p;
                // Positions are inserted in falling order, so a chain runs from near to far and
                // the rest of it is out of reach too. Offsets under 3 are only skipped, because
                // later entries are farther away.
                if (offset > kMaxOffset) break;
                if (offset < 3) continue;
                int64_t length = 0;
                while (length < limit && region[q - length] == region[p - length]) ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestOffset = offset;
                    if (length == limit) break;
                }
            }
        }
        const int64_t step = bestLength >= 3 ? bestLength : 1;
        if (bestLength >= 3) stream.Copy(static_cast<uint32_t>(bestOffset - 3), static_cast<uint32_t>(bestLength));
        else stream.Literal(region[p]);
        // Inserting after the search keeps p from matching itself; positions inside a copy are
        // entered too, so later matches can start there.
        for (int64_t i = 0; i < step; ++i) insert(p - i);
        p -= step;
    }
    std::vector<uint8_t> entry = stream.Finish(data, static_cast<uint32_t>(n));
    if (entry.size() >= data.size()) return {};
    // The loader expands in place; keep the entry only if that works.
    std::vector<uint8_t> check(data.size());
    std::memcpy(check.data(), entry.data(), entry.size());
    if (audio::CrilaylaDecoder::Decode(check.data(), entry.size(), check.data(), check.size()) != check.size() ||
        check != data)
        return {};
    return entry;
}

}  // namespace datakit
