#pragma once
// Writers of HCA audio streams: headers chunk by chunk (any field, either
// codec chunk, tags with bit 7 set, chunks out of order) and blocks bit by
// bit for hand-made test streams, and an encoder from PCM. The encoder is
// plain: every channel is coded on its own over all 128 bands (no intensity
// stereo, no high-frequency rebuild), scale factors fit each coefficient's
// peak over the block, and the noise level is raised until the block fits.
// It writes what the decoder reads back close to the input, not a small or
// transparent stream. Single-threaded; sizes in bytes, counts in samples.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/Hca.h"

namespace datakit {

// A header as written: `fields` gives every value of the chunks. With
// `dec` the codec chunk is "dec" (total and base band counts stored minus
// one, `decStereoType` as its last byte); otherwise "comp".
struct HcaHeaderSpec {
    audio::HcaHeader fields;
    uint16_t version = 0x0200;
    bool dec = false;
    uint8_t decStereoType = 0;
    bool highTagBits = false;     // set bit 7 of every tag byte
    bool ath = false;
    bool ciph = false;            // also written whenever fields.cipherType is not 0
    bool rva = false;             // also written whenever fields.volume is not 1
    std::string comment;          // non-empty: a "comm" chunk
    bool loopAfterComment = false;  // writes "loop" after "comm" (a misplaced chunk)
    uint32_t padding = 0;         // zero bytes before the CRC
};

std::vector<uint8_t> WriteHcaHeader(const HcaHeaderSpec& spec);

// Bits of one block, most significant first, after the sync word.
class HcaBitWriter {
public:
    HcaBitWriter();
    void Put(uint32_t value, uint32_t bits);
    uint64_t BitCount() const { return m_bits; }
    // The block: the bits padded with zeros to blockSize - 2 bytes, then the
    // CRC-16 that makes the whole block check to 0. Empty when the bits do
    // not fit.
    std::vector<uint8_t> FinishBlock(uint32_t blockSize) const;

private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_bits = 0;
};

struct HcaEncodeOptions {
    uint32_t sampleRate = 48000;
    uint32_t channels = 1;
    uint32_t blockSize = 0;      // 0: 0x200 per channel
    // With a loop, more are added where needed so that the loop start lies
    // 128 samples into its block (every wrap then decodes sample-exactly).
    uint32_t samplesAddedAtStart = 128;
    bool loop = false;
    uint32_t loopStart = 0;      // first sample of the loop
    uint32_t loopEnd = 0;        // one past its last sample
    float volume = 1.0f;
    uint16_t version = 0x0200;
    std::string comment;
};

// Encodes `frames` frames of interleaved samples in -1..1. Empty for
// channels outside 1..16, a rate outside 1..0x7FFFFF, a loop that is not
// inside the samples, or a block size below 64 or above 0xFFFF.
std::vector<uint8_t> EncodeHca(const float* interleaved, size_t frames, const HcaEncodeOptions& options);
std::vector<uint8_t> EncodeHca(const std::vector<int16_t>& interleaved, const HcaEncodeOptions& options);

// Decodes a whole stream into interleaved floats through the engine's codec
// (no loop), for tests and tools that check what they wrote. Empty on failure.
std::vector<float> DecodeHcaForCheck(const std::vector<uint8_t>& stream, uint32_t* channels = nullptr);

}  // namespace datakit
