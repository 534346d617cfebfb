// Decodes arbitrary bytes as a CRILAYLA entry, apart and in place.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/CrilaylaDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int64_t decoded = audio::CrilaylaDecoder::DecodedSize(data, size);
    // Besides failures and empty results, this drops claimed sizes above 4 MiB, which bounds the
    // allocation below.
    if (decoded <= 0 || decoded > (1 << 22)) return 0;
    std::vector<uint8_t> apart(static_cast<size_t>(decoded));
    audio::CrilaylaDecoder::Decode(data, size, apart.data(), apart.size());
    // One buffer holds the packed input and then the output, so it takes the larger of both sizes.
    std::vector<uint8_t> inPlace(size > apart.size() ? size : apart.size());
    std::memcpy(inPlace.data(), data, size);
    audio::CrilaylaDecoder::Decode(inPlace.data(), size, inPlace.data(), apart.size());
    return 0;
}
