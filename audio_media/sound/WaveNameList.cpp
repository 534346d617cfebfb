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
    // Everything is checked in the stored order first, so a damaged list is
    // refused before a single byte changes.
    const uint64_t count = word(p + 8);
    const int64_t names = static_cast<int32_t>(word(p + 12));
    const int64_t ids = static_cast<int32_t>(word(p + 16));
    if (names < static_cast<int64_t>(kHeaderSize) || ids < static_cast<int64_t>(kHeaderSize) ||
        static_cast<uint64_t>(names) + 4 * count > size || static_cast<uint64_t>(ids) + 2 * count > size) {
        tpk::DebugPrint("WaveNameList::Prepare: tables of %llu entries lie outside the %zu-byte list\n",
                        static_cast<unsigned long long>(count), size);
        return false;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t slot = static_cast<uint64_t>(names) + 4 * i;
        const int64_t at = static_cast<int64_t>(slot) + static_cast<int32_t>(word(p + slot));
        if (at < 0 || static_cast<uint64_t>(at) >= size ||
            !std::memchr(p + at, 0, size - static_cast<size_t>(at))) {
            tpk::DebugPrint("WaveNameList::Prepare: name %llu lies outside the list\n",
                            static_cast<unsigned long long>(i));
            return false;
        }
    }
    if (!swap) return true;
    context.Swap32(p);
    context.Swap32(p + 4);
    context.Swap32(p + 8);
    context.Swap32(p + 16);
    context.Swap32(p + 12);
    for (uint64_t i = 0; i < count; ++i) {
        context.Swap32(p + names + 4 * i);
        context.Swap16(p + ids + 2 * i);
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
