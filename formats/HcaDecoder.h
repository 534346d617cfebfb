#pragma once
// Decoder of HCA streams (see Hca.h for the container). A block of 1024
// samples per channel is taken whole (AcceptBlock copies it), its header of
// scale factors, intensity and high-frequency data is unpacked before its
// first subframe, and each of its eight subframes gives 128 samples per
// channel: coefficients dequantised, high frequencies rebuilt, intensity
// stereo applied, then a 128-point DCT-IV with a windowed overlap. A decoder
// made for spectra only (the mixing variant) stops before the transform and
// hands out each channel's spectrum instead. Start and end trimming count
// samples exactly; HcaCodec adds looping and header detection on top.
//
// One decoder serves one voice (or one mixer) at a time on one thread; all
// decoders share only constant tables. It keeps no pointer to the caller's
// input. Samples are 32-bit floats, one plane per channel.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/Hca.h"

namespace audio {

namespace hca {
struct Tables;
}

// Results of HcaDecoder::DecodeHeader.
enum HcaDecoderHeaderResult : int32_t {
    kHcaDecoderHeaderOk = 0,
    kHcaDecoderNeedMore = 9,
    kHcaDecoderNotHeader = 10,   // `consumed` is the resynchronisation offset
    kHcaDecoderUnsupported = 11,
};

class HcaDecoder {
public:
    static constexpr uint32_t kSubframes = 8;
    static constexpr uint32_t kCoefficients = 128;

    // Null (with a trace line) for a channel capacity outside 1..16.
    static std::unique_ptr<HcaDecoder> Create(uint32_t channels, bool spectraOnly);

    // Clears the transform memories, the header and block state and the skip
    // count; the samples to produce become unlimited.
    void Reset();

    // Parses the stream header from one or two pieces and sets the decoder up
    // for it. On kHcaDecoderHeaderOk `consumed` is the header size.
    int32_t DecodeHeader(const uint8_t* piece1, size_t length1, const uint8_t* piece2, size_t length2,
                         size_t* consumed);
    // Checks and copies the next block (HcaBlockResult codes).
    int32_t AcceptBlock(const uint8_t* piece1, size_t length1, const uint8_t* piece2, size_t length2,
                        size_t* consumed);
    // Decodes the next subframe and returns the samples it produced (0 to
    // 128) into `planes` (one per channel, room for 128 each), or -1 when
    // refused: fewer planes than channels, room below 128, no block, or
    // planes asked of a spectra-only decoder. Null planes decode without the
    // transform (the mixer's form of the trimming rules).
    int32_t DecodeSubframe(float* const* planes, uint32_t planeCount, uint32_t room);
    // Samples to drop before output and samples still to produce; false (and
    // nothing changed) when either is negative.
    bool SetTrim(int64_t skip, int64_t remaining);
    // A 256-entry substitution for every block byte (see
    // IsValidHcaCipherTable); null removes it. False for an unusable table.
    bool SetCipherTable(const uint8_t* table, size_t size);

    uint32_t ChannelCapacity() const { return m_capacity; }
    bool IsSpectraOnly() const { return m_spectraOnly; }
    bool HasHeader() const { return m_hasHeader; }
    const HcaHeader& Header() const { return m_header; }
    bool NeedsBlock() const { return m_blockState < 1 || m_blockState > 10; }
    // No samples left to produce and the block finished.
    bool HasEnded() const { return m_remaining <= 0 && NeedsBlock(); }
    int64_t SamplesToSkip() const { return m_skip; }
    int64_t SamplesRemaining() const { return m_remaining; }
    // True when the current block's declared data did not fit in it: its
    // subframes are silent.
    bool BlockFailed() const { return m_blockFailed; }
    // The channel's spectrum of the last decoded subframe (128 floats).
    const float* Spectrum(uint32_t channel) const;
    // Channel kind: 0 discrete, 1 stereo primary, 2 stereo secondary.
    int32_t ChannelType(uint32_t channel) const;

    ~HcaDecoder();
    HcaDecoder(const HcaDecoder&) = delete;
    HcaDecoder& operator=(const HcaDecoder&) = delete;

private:
    struct Channel;

    HcaDecoder(uint32_t capacity, bool spectraOnly);
    bool SetUp(const HcaHeader& header);
    void UnpackBlockHeader();
    void ReadCoefficients();
    void RebuildHighFrequencies();
    void ApplyIntensity();
    void Transform(Channel& channel, float* out);

    uint32_t m_capacity;
    bool m_spectraOnly;
    const hca::Tables* m_tables = nullptr;  // the shared constant tables
    bool m_hasHeader = false;
    HcaHeader m_header;
    uint32_t m_channels = 0;
    uint32_t m_hfrGroups = 0;
    const uint8_t* m_cipher = nullptr;
    uint8_t m_cipherTable[256];
    std::vector<uint8_t> m_block;  // block size plus zero padding for peeks
    uint64_t m_bitLimit = 0;       // bits of the block
    uint64_t m_bitPos = 0;
    uint32_t m_noiseLevel = 0;
    uint32_t m_boundary = 0;
    int32_t m_blockState = 0;      // 0 none, 1 accepted, 2 unpacked, 3..10 after subframes, 11 finished
    bool m_blockFailed = false;
    bool m_headerUnpacked = false;
    int64_t m_skip = 0;
    int64_t m_remaining = 0;
    std::unique_ptr<Channel[]> m_channelData;
    std::vector<float> m_scratch;  // output of primed subframes
};

// The codec as a voice calls it: a header, then blocks, with the start
// trim, the end trim and looping. Each Decode call takes at most one header
// or one block from the caller's bytes (in one or two pieces) and decodes
// whole subframes while room is left.
class HcaCodec {
public:
    struct Step {
        int32_t result = 0;        // 0, or -2 when the header failed
        size_t consumed = 0;       // bytes the caller may drop
        uint32_t produced = 0;     // samples written to each plane
        int64_t feedFromBlock = -1;  // >= 0: the next bytes must be this block's
    };

    static std::unique_ptr<HcaCodec> Create(uint32_t maxChannels);

    // Back to "no header", clearing the start sample and the loop stop.
    void Reset();
    // The sample the next stream starts at (taken when its header is decoded).
    void SetStartSample(int64_t sample) { m_startSample = sample < 0 ? 0 : sample; }
    // Streams whose header is decoded from now on play through their loop end.
    void StopLooping() { m_stopLooping = true; }

    // Room below 128 does nothing. Planes: one per channel of the stream.
    Step Decode(const uint8_t* piece1, size_t length1, const uint8_t* piece2, size_t length2, float* const* planes,
                uint32_t planeCount, uint32_t room);

    bool HasHeader() const { return m_headerDecoded; }
    const HcaHeader& Header() const { return m_decoder->Header(); }
    // The stream has ended and will not loop.
    bool HasEnded() const;
    // Loop length in samples (0: the stream does not loop).
    int64_t LoopLength() const { return m_loopLength; }
    HcaDecoder& Decoder() { return *m_decoder; }

private:
    explicit HcaCodec(std::unique_ptr<HcaDecoder> decoder) : m_decoder(std::move(decoder)) {}

    std::unique_ptr<HcaDecoder> m_decoder;
    bool m_headerDecoded = false;
    bool m_stopLooping = false;
    int64_t m_startSample = 0;
    int64_t m_loopLength = 0;
};

namespace hca {

// The dequantisation and transform tables, exposed for tests and encoders.
float ScaleFactorGain(int32_t scaleFactor);   // SCALE[0..63]
float ResolutionStep(int32_t resolution);     // STEP[0..15]
uint32_t ResolutionMaxBits(int32_t resolution);  // MAXBITS[0..15]
// Resolution of a coefficient from the block's noise level and evaluation
// boundary and the coefficient's index and scale factor.
int32_t CoefficientResolution(uint32_t noiseLevel, uint32_t boundary, uint32_t index, uint32_t scaleFactor);
// The quantised value and the bits used by the code `peeked` (MAXBITS bits)
// at a resolution.
void DecodeQuantized(int32_t resolution, uint32_t peeked, int32_t* value, uint32_t* bits);
float HfrScale(int32_t delta);                // HFRSCALE[-63..63]
float IntensityRatio(uint32_t value);         // INTENSITY[0..15]
const float* Window();                        // 128 entries
// D[n] = 1/8 x sum X[k] cos(pi (n + 1/2)(k + 1/2) / 128), by the butterflies.
void Dct4(const float* in, float* out);
// One subframe's inverse transform and windowed overlap: 128 samples of a
// spectrum into `out`, with the channel's previous half-window (128 floats,
// zero at the start of a stream), which it replaces.
void InverseTransform(const float* spectrum, float* previous, float* out);

}  // namespace hca

}  // namespace audio
