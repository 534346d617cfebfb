/*
 * Converts blobs between byte orders using two separate facts kept in the context: whether stored
 * words are already in host order, and whether they are to be rewritten. CheckFileHeader or
 * SetState must set both before any word is converted. The word calls then return host-order
 * values in either direction, so a caller such as SwapSsaEntry can follow an offset in the same
 * step that converts it.
 */
#include "base/data/ByteOrder.h"

#include <cstring>

namespace tpk {

void ByteSwapContext::Reset() {
    m_converted.clear();
    m_storedNative = false;
    m_swap = false;
}

void ByteSwapContext::SetState(bool storedNative, bool swap) {
    m_storedNative = storedNative;
    m_swap = swap;
}

uint16_t ByteSwapContext::Swap16(void* word) {
    const uint16_t stored = LoadUnaligned<uint16_t>(word);
    const uint16_t swapped = ByteSwap16(stored);
    if (m_swap) StoreUnaligned(word, swapped);
    // Depends on the stored order, not on m_swap: host-order data being converted to the other
    // order is written swapped but still returned usable.
    return m_storedNative ? stored : swapped;
}

uint32_t ByteSwapContext::Swap32(void* word) {
    const uint32_t stored = LoadUnaligned<uint32_t>(word);
    const uint32_t swapped = ByteSwap32(stored);
    if (m_swap) StoreUnaligned(word, swapped);
    return m_storedNative ? stored : swapped;
}

uint64_t ByteSwapContext::Swap64(void* word) {
    const uint64_t stored = LoadUnaligned<uint64_t>(word);
    const uint64_t swapped = ByteSwap64(stored);
    if (m_swap) StoreUnaligned(word, swapped);
    return m_storedNative ? stored : swapped;
}

uint32_t ByteSwapContext::Read32(const void* word) const {
    const uint32_t stored = LoadUnaligned<uint32_t>(word);
    return m_storedNative ? stored : ByteSwap32(stored);
}

void ByteSwapContext::SwapString(void* text, size_t maxUnits) {
    if (!m_swap || text == nullptr) return;
    // Swapping a shared string a second time would restore its old order.
    if (!m_converted.insert(text).second) return;
    SwapStringUnits(text, maxUnits);
}

void ByteSwapContext::SwapStringUnits(void* text, size_t maxUnits) {
    auto* unit = static_cast<uint8_t*>(text);
    for (size_t i = 0; i < maxUnits; ++i, unit += 2) {
        const uint16_t stored = LoadUnaligned<uint16_t>(unit);
        // Zero reads the same in both orders, so the end is found before swapping.
        if (stored == 0) break;
        StoreUnaligned(unit, ByteSwap16(stored));
    }
}

int CheckFileHeader(ByteSwapContext& context, const FileHeaderId& expected, const void* blob, size_t size,
                    bool wantBigEndian) {
    context.Reset();
    if (blob == nullptr || size < 8) return kHeaderInvalid;
    const uint32_t magic = LoadUnaligned<uint32_t>(blob);
    bool storedNative = false;
    bool swap = false;
    if (magic == expected.magic) {
        storedNative = true;
        swap = (wantBigEndian != kHostBigEndian);
    } else if (ByteSwap32(magic) == expected.magic) {
        // A reversed magic means the data is in the order opposite to the host's, so swapping is
        // due exactly when the host's order is wanted.
        swap = (wantBigEndian == kHostBigEndian);
    } else {
        return kHeaderInvalid;
    }
    context.SetState(storedNative, swap);
    // Read32 needs the state set just above, and it writes nothing, so a rejected blob keeps its
    // bytes.
    if (context.Read32(static_cast<const uint8_t*>(blob) + 4) != expected.version) {
        context.Reset();
        return kHeaderInvalid;
    }
    return swap ? kHeaderSwap : kHeaderNative;
}

bool SwapSsaEntry(void* entry, ByteSwapContext& context, const void* blobBegin, const void* blobEnd) {
    auto* bytes = static_cast<uint8_t*>(entry);
    const auto nameOffset = static_cast<int32_t>(context.Swap32(bytes));
    context.Swap32(bytes + 4);
    context.Swap32(bytes + 8);
    context.Swap64(bytes + 16);
    // Pointer arithmetic stays in integers until the name is known to lie
    // inside the blob: an outside offset must not even form a pointer.
    const auto nameAddress = reinterpret_cast<uintptr_t>(bytes) + static_cast<uintptr_t>(static_cast<intptr_t>(nameOffset));
    if (blobEnd == nullptr) {
        context.SwapString(reinterpret_cast<void*>(nameAddress));
        return true;
    }
    const auto begin = reinterpret_cast<uintptr_t>(blobBegin);
    const auto end = reinterpret_cast<uintptr_t>(blobEnd);
    if (nameAddress < begin || nameAddress >= end) return false;
    // Rounds down to whole units: 7 bytes left allow 3 units, so the swap never crosses the end.
    context.SwapString(reinterpret_cast<void*>(nameAddress), (end - nameAddress) / 2);
    return true;
}

}  // namespace tpk
