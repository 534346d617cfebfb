#pragma once
// "CMPL" compressed files: an 8-byte header {the characters "CMPL", expanded
// size as unsigned 32-bit big-endian} followed by an LZSS stream. The stream is
// groups of one flag byte (bits used from the least significant up; set =
// literal byte, clear = two-byte reference) and up to eight items. A reference
// {b0, b1} copies (b1 & 15) + 3 bytes from window position b0 * 16 + (b1 >> 4)
// of a 4,096-byte window that starts zeroed with its write index at 4,078.
// Stateless functions; any thread.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/handles/Buffer.h"

namespace tpk::fs {

// The four stored bytes "CMPL" read as a big-endian 32-bit number.
constexpr uint32_t kCmplMagic = 0x434D504Cu;
constexpr size_t kCmplHeaderSize = 8;
constexpr uint32_t kLzssWindowSize = 4096;
constexpr uint32_t kLzssMinMatch = 3;
constexpr uint32_t kLzssMaxMatch = 18;
// First write index of the window (4,096 - 18).
constexpr uint32_t kLzssWindowStart = kLzssWindowSize - kLzssMaxMatch;

// True when data holds at least the 8-byte header and begins with the magic.
bool IsCmpl(const void* data, size_t size);

// The expanded size from a header; false when size is below 8 bytes or the
// magic is missing.
bool ReadCmplSize(const void* data, size_t size, uint32_t* expandedSize);

enum class LzssResult {
    Complete,   // the stream filled out exactly
    Overflow,   // the stream would write past outSize (nothing beyond is written)
    ShortStream // the stream ended before outSize bytes were produced
};

// Decodes a whole LZSS stream (no header) into out[0 .. outSize). The window is
// the stream's own output, so no separate state is kept between calls. A
// reference cut short by the end of the input is dropped. produced (optional)
// receives the number of bytes written.
LzssResult LzssDecode(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
                      size_t* produced = nullptr);

// Expands a whole CMPL image (header + LZSS data) into out; false (and a trace
// line) on a short header, a stream that ends early or would write past the
// header's size. On failure out is left empty.
bool ExpandCmpl(const void* data, size_t size, std::vector<uint8_t>& out);
bool ExpandCmpl(const void* data, size_t size, ut::Buffer<uint8_t>& out);

}  // namespace tpk::fs
