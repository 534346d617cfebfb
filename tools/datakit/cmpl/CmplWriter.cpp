/*
 * Turns a byte buffer into LZSS literals and window references, then puts a tag and the expanded
 * size in front. LzssCompress finds matches through the head and prev chains and hands each choice
 * to GroupWriter, which packs it behind flag bytes. Positions must enter the chains in rising
 * order, because the search relies on meeting nearer candidates first.
 */
#include "tools/datakit/cmpl/CmplWriter.h"

#include "base/fs/Cmpl.h"
#include "tools/datakit/common/ByteWriter.h"

namespace datakit {

namespace {

constexpr int kHashBits = 14;
constexpr int kMaxChain = 64;

// Reads three bytes, so callers check that they exist. Different prefixes can share a slot; the
// byte comparison in the match loop sorts that out.
uint32_t Hash3(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
}

// Appends items in groups of eight behind a flag byte (set bit = literal).
class GroupWriter {
public:
    explicit GroupWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void Literal(uint8_t byte) {
        BeginItem(true);
        m_out.push_back(byte);
    }
    // The 12-bit position is split 8 and 4. With a minimum match of 3, position 0xFEE and length 5
    // give 0xFE 0xE2.
    void Reference(uint32_t windowPos, uint32_t length) {
        BeginItem(false);
        m_out.push_back(static_cast<uint8_t>(windowPos >> 4));
        m_out.push_back(static_cast<uint8_t>(((windowPos & 15) << 4) | (length - tpk::fs::kLzssMinMatch)));
    }

private:
    void BeginItem(bool literal) {
        if (m_bit == 8) {
            // An index, not a pointer, because m_out may reallocate before the group is full.
            m_flagAt = m_out.size();
            m_out.push_back(0);
            m_bit = 0;
        }
        if (literal) m_out[m_flagAt] |= static_cast<uint8_t>(1u << m_bit);
        ++m_bit;
    }

    std::vector<uint8_t>& m_out;
    size_t m_flagAt = 0;
    // Starts as a full group, so the first item opens a flag byte.
    int m_bit = 8;
};

}  // namespace

std::vector<uint8_t> LzssCompress(const void* data, size_t size) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> out;
    GroupWriter writer(out);
    std::vector<int64_t> head(size_t(1) << kHashBits, -1);
    std::vector<int64_t> prev(size, -1);
    auto insert = [&](size_t i) {
        if (i + tpk::fs::kLzssMinMatch > size) return;
        uint32_t h = Hash3(in + i);
        prev[i] = head[h];
        head[h] = static_cast<int64_t>(i);
    };

    size_t i = 0;
    while (i < size) {
        size_t bestLength = 0;
        size_t bestDistance = 0;
        if (i + tpk::fs::kLzssMinMatch <= size) {
            size_t limit = size - i < tpk::fs::kLzssMaxMatch ? size - i : tpk::fs::kLzssMaxMatch;
            int64_t candidate = head[Hash3(in + i)];
            for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
                size_t distance = i - static_cast<size_t>(candidate);
                // Candidates run from newest to oldest, so the rest are farther still.
                if (distance > tpk::fs::kLzssWindowSize) break;
                size_t length = 0;
                // The source may run into the bytes being encoded: the decoder
                // copies byte by byte from its own output.
                while (length < limit && in[candidate + length] == in[i + length]) ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = distance;
                    if (length == limit) break;
                }
                candidate = prev[static_cast<size_t>(candidate)];
            }
        }
        if (bestLength >= tpk::fs::kLzssMinMatch) {
            // Distances become absolute window slots: with a start of 4078, i = 20 and distance 1
            // give 4097, which wraps to 1.
            uint32_t windowPos = static_cast<uint32_t>((tpk::fs::kLzssWindowStart + i - bestDistance) &
                                                       (tpk::fs::kLzssWindowSize - 1));
            writer.Reference(windowPos, static_cast<uint32_t>(bestLength));
            // Covered positions are indexed too, so later matches can start inside this one.
            for (size_t k = 0; k < bestLength; ++k) insert(i + k);
            i += bestLength;
        } else {
            writer.Literal(in[i]);
            insert(i);
            ++i;
        }
    }
    return out;
}

std::vector<uint8_t> WriteCmpl(const void* data, size_t size) {
    ByteWriter writer(Endian::Big);
    writer.Raw("CMPL", 4);
    writer.U32(static_cast<uint32_t>(size));
    std::vector<uint8_t> stream = LzssCompress(data, size);
    writer.Raw(stream.data(), stream.size());
    return std::move(writer.Bytes());
}

}  // namespace datakit
