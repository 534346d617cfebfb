#pragma once
// In-place byte-order conversion of binary data files. Every data format
// starts with a 32-bit magic and a 32-bit version and may be stored in either
// byte order; a reader checks the header with CheckFileHeader and, when it
// must, walks its own tables through a ByteSwapContext, swapping every word
// and every distinct UTF-16 string exactly once.
#include <cstring>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <set>

namespace tpk {

// Reads and writes a word at any address (data blobs carry words that need
// not be aligned); the bytes are taken as they are, in host order.
template <typename T>
inline T LoadUnaligned(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}
template <typename T>
inline void StoreUnaligned(void* p, T v) {
    std::memcpy(p, &v, sizeof(T));
}

// The host's byte order; every converter asks for it as the wanted order.
constexpr bool kHostBigEndian = (std::endian::native == std::endian::big);

constexpr uint16_t ByteSwap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
constexpr uint32_t ByteSwap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}
constexpr uint64_t ByteSwap64(uint64_t v) {
    return (static_cast<uint64_t>(ByteSwap32(static_cast<uint32_t>(v))) << 32) |
           ByteSwap32(static_cast<uint32_t>(v >> 32));
}

// The 32-bit magic whose bytes, stored in host order, read a, b, c, d
// (a three-letter name ends with a zero byte: MakeMagic('T', 'P', 'O', 0)).
constexpr uint32_t MakeMagic(char a, char b, char c, char d) {
    const uint32_t bytes = static_cast<uint8_t>(a) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
                           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
                           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
    return kHostBigEndian ? ByteSwap32(bytes) : bytes;
}

// The {magic, version} pair a format expects at the start of its blobs.
struct FileHeaderId {
    uint32_t magic;
    uint32_t version;
};

// Results of CheckFileHeader.
enum : int {
    kHeaderSwap = 0,     // valid, stored in the other order: the caller converts
    kHeaderNative = 1,   // valid and already in the wanted order: nothing to do
    kHeaderInvalid = 2,  // not this format (magic or version differ, or too short)
};

// State of one conversion run: whether the stored words are in host order,
// whether they are to be swapped in place, and the addresses of the strings
// already converted (writers pool identical strings). Lives on the
// converter's stack for one run; one thread. Words may sit at any address.
class ByteSwapContext {
public:
    void Reset();

    bool IsStoredNative() const { return m_storedNative; }
    bool IsSwapping() const { return m_swap; }
    // For tests and converters that set the state themselves.
    void SetState(bool storedNative, bool swap);

    // The host-order value of the word at `word`; when swapping, the swapped
    // word is also written back.
    uint16_t Swap16(void* word);
    uint32_t Swap32(void* word);
    uint64_t Swap64(void* word);
    // The host-order value of a word without writing anything.
    uint32_t Read32(const void* word) const;

    // Swaps the UTF-16 units of a zero-ended string in place, once per
    // address per run; stops after maxUnits units when no zero unit comes
    // first. Does nothing when not swapping.
    void SwapString(void* text, size_t maxUnits = SIZE_MAX);
    // The unit swap of SwapString without the once-per-address guard, for
    // converters that already know their strings are distinct.
    static void SwapStringUnits(void* text, size_t maxUnits = SIZE_MAX);

private:
    std::set<const void*> m_converted;
    bool m_storedNative = false;
    bool m_swap = false;
};

// Decides whether and how a blob of `size` bytes is converted to the wanted
// order (true: big-endian). Clears the context first. Returns kHeaderNative,
// kHeaderSwap or kHeaderInvalid; a blob shorter than 8 bytes is invalid.
int CheckFileHeader(ByteSwapContext& context, const FileHeaderId& expected, const void* blob, size_t size,
                    bool wantBigEndian = kHostBigEndian);

// Converts one 32-byte directory entry of a stream archive: the words at 0, 4
// and 8, the 64-bit word at 16, then the name string at entry + word 0. With
// a blob end given, a name that starts outside [blobBegin, blobEnd) is left
// alone and false is returned; the name's swap stops at blobEnd.
bool SwapSsaEntry(void* entry, ByteSwapContext& context, const void* blobBegin = nullptr,
                  const void* blobEnd = nullptr);

}  // namespace tpk
