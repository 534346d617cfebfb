#pragma once
// Damage-detection checksums of packed archives: h starts at a seed, takes
// h * 769 + byte per byte (mod 2^32); the checksum is the complement of h,
// with h = 0 taken as 1. Tables use fixed seeds; files use their stored size.
// Pure functions, any thread.
#include <cstddef>
#include <cstdint>

namespace audio {

constexpr uint32_t kCpkTocCrcSeed = 0xDEADBEEF;
constexpr uint32_t kCpkItocCrcSeed = 0xBEEFDEAD;
constexpr uint32_t kCpkGtocCrcSeed = 0x00BEEF00;

uint32_t CpkChecksum(const uint8_t* data, size_t size, uint32_t seed);
inline uint32_t CpkFileChecksum(const uint8_t* data, size_t size) {
    return CpkChecksum(data, size, static_cast<uint32_t>(size));
}

// Compares a wanted path with an entry's directory and name the way the
// archive sorts them: a-z fold to upper case, '\' to '/', signed 8-bit
// order with the terminating zero compared as a character (so a byte of 0x80
// or more after a common prefix sorts before the prefix's end); one leading
// separator of the path and one leading '/' of the directory are skipped; an
// empty directory means the path is the name. 0 when equal, negative when the
// path sorts first, positive otherwise. The archive writer sorts with it.
int CpkComparePath(const char* path, const char* directory, const char* name);

// Rounds a size or position up to a multiple of `align` (0 and 1: as is).
inline uint64_t CpkAlignUp(uint64_t v, uint64_t align) { return align > 1 ? (v + align - 1) / align * align : v; }

// Folds one character for archive comparisons.
inline int CpkFoldChar(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '\\') c = '/';
    return static_cast<signed char>(c);
}

}  // namespace audio
