#pragma once
// Decoder of "CRILAYLA" compressed entries: a 16-byte header, a bit stream of
// literals and back-references decoded from its end towards its start, and
// the expanded file's first 256 bytes stored raw at the end. Expansion may run
// in place (output starting at the input's start); a stream that would read
// before its start, copy from outside what it produced, write outside the
// output or overwrite input it has not read yet fails with 0. Stateless apart
// from a 256-byte save area on the stack: any thread.
#include <cstddef>
#include <cstdint>

namespace audio {

class CrilaylaDecoder {
public:
    static constexpr size_t kHeaderBytes = 16;
    static constexpr size_t kRawPrefix = 256;

    // True when the data begin with the 8 bytes "CRILAYLA".
    static bool IsCompressed(const uint8_t* data, size_t length);
    // Expanded size (the stream's size + 256), or -1 when fewer than 12
    // bytes are given.
    static int64_t DecodedSize(const uint8_t* data, size_t length);
    // Expands `length` input bytes into `capacity` output bytes and returns
    // `capacity`, or 0 on failure. `capacity` must be the expanded size.
    static size_t Decode(const uint8_t* input, size_t length, uint8_t* output, size_t capacity);
};

}  // namespace audio
