#pragma once
// A plain byte-at-a-time LZSS decoder that keeps the 4,096-byte window the
// format describes (zeroed, write index from 4,078). The benchmark measures
// the engine's decoder against it and the fuzz target compares their outputs.
// Stateless; any thread.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace datakit {

// Decodes the whole stream, keeping at most limit bytes of output; overflowed
// is set when the stream would produce more.
std::vector<uint8_t> LzssDecodeReference(const uint8_t* in, size_t inSize, size_t limit, bool* overflowed);

}  // namespace datakit
