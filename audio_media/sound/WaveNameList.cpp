#include "audio_media/sound/WaveNameList.h"

#include <cstring>

#include "base/data/ByteOrder.h"
#include "base/text/DebugPrint.h"

namespace audio {

namespace {

int32_t LoadI32(const uint8_t* p) { return tpk::LoadUnaligned<int32_t>(p); }
uint32_t LoadU32(const uint8_t* p) { return tpk::LoadUnaligned<uint32_t>(p); }

// Byte-wise order of two zero-ended names (unsigned bytes, a prefix first).
int Compare(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    return static_cast<int>(*x) - static_cast<int>(*y);
}

// Swaps the header words and both tables in place. With the tables apart
// from each other (and from the header) every byte moves exactly once, so a
// second call restores the stored order.
void SwapInPlace(tpk::ByteSwapContext& context, uint8_t* p, uint64_t count, int64_t names, int64_t ids) {
    context.Swap32(p);
    context.Swap32(p + 4);
    context.Swap32(p + 8);
    context.Swap32(p + 16);
    context.Swap32(p + 12);
    for (uint64_t i = 0; i < count; ++i) {
        context.Swap32(p + names + 4 * i);
        context.Swap16(p + ids + 2 * i);
    }
}

}  // namespace

bool WaveNameList::Prepare(void* bytes, size_t size, bool wantBigEndian) {
    tpk::ByteSwapContext context;
    const int header = bytes ? tpk::CheckFileHeader(context, {kMagic, kVersion}, bytes, size, wantBigEndian)
                             : tpk::kHeaderInvalid;
    if (header == tpk::kHeaderInvalid || size < kHeaderSize) {
        tpk::DebugPrint("WaveNameList::Prepare: not a wave-name list (%zu bytes)\n", size);
        return false;
    }
    uint8_t* p = static_cast<uint8_t*>(bytes);
    const bool swap = header == tpk::kHeaderSwap;
    auto word = [&](const uint8_t* at) { return swap ? tpk::ByteSwap32(LoadU32(at)) : LoadU32(at); };
    // The tables are placed in the stored order, before a byte changes.
    const uint64_t count = word(p + 8);
    const int64_t names = static_cast<int32_t>(word(p + 12));
    const int64_t ids = static_cast<int32_t>(word(p + 16));
    if (names < static_cast<int64_t>(kHeaderSize) || ids < static_cast<int64_t>(kHeaderSize) ||
        static_cast<uint64_t>(names) + 4 * count > size || static_cast<uint64_t>(ids) + 2 * count > size) {
        tpk::DebugPrint("WaveNameList::Prepare: tables of %llu entries lie outside the %zu-byte list\n",
                        static_cast<unsigned long long>(count), size);
        return false;
    }
    // Overlapping tables would have the swap of one rewrite words of the
    // other, offsets included.
    if (count > 0 && names < ids + static_cast<int64_t>(2 * count) && ids < names + static_cast<int64_t>(4 * count)) {
        tpk::DebugPrint("WaveNameList::Prepare: the name table (at %lld) and the id table (at %lld) overlap\n",
                        static_cast<long long>(names), static_cast<long long>(ids));
        return false;
    }
    if (swap) SwapInPlace(context, p, count, names, ids);
    // Names are checked in the host order: the swap may have moved bytes of
    // a name that lies inside a table. A name ends inside the list exactly
    // when it starts at or before the list's last zero byte, so one look for
    // that byte serves every name.
    const uint8_t* lastZero = static_cast<const uint8_t*>(memrchr(p, 0, size));
    const int64_t lastEnd = lastZero ? lastZero - p : -1;
    for (uint64_t i = 0; i < count; ++i) {
        const int64_t slot = names + static_cast<int64_t>(4 * i);
        const int64_t at = slot + LoadI32(p + slot);
        if (at < 0 || at > lastEnd) {
            tpk::DebugPrint("WaveNameList::Prepare: name %llu lies outside the list\n",
                            static_cast<unsigned long long>(i));
            if (swap) SwapInPlace(context, p, count, names, ids);
            return false;
        }
    }
    return true;
}

uint32_t WaveNameList::Count() const { return m_bytes && m_size >= kHeaderSize ? LoadU32(m_bytes + 8) : 0; }

const char* WaveNameList::Name(uint32_t index) const {
    if (index >= Count()) return nullptr;
    const uint8_t* slot = m_bytes + LoadI32(m_bytes + 12) + 4 * static_cast<size_t>(index);
    return reinterpret_cast<const char*>(slot + LoadI32(slot));
}

uint16_t WaveNameList::WaveId(uint32_t index) const {
    if (index >= Count()) return 0xFFFF;
    return tpk::LoadUnaligned<uint16_t>(m_bytes + LoadI32(m_bytes + 16) + 2 * static_cast<size_t>(index));
}

int32_t WaveNameList::Find(const char* name) const {
    if (!name) return -1;
    uint32_t first = 0;
    uint32_t count = Count();
    while (count > 0) {
        const uint32_t half = count / 2;
        if (Compare(Name(first + half), name) < 0) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    if (first >= Count() || Compare(Name(first), name) != 0) return -1;
    return static_cast<int32_t>(first);
}

}  // namespace audio
