/*
 * Encodes PCM samples into HCA streams, writes headers from explicit fields and decodes streams
 * for comparison. EncodeHca first settles the timeline of added samples, blocks and loop, writes
 * the header, and then handles block after block: transform, scale factors, search for a noise
 * level that fits, bit packing. The size estimate and the packing must derive resolutions, steps
 * and codes in the same way, or a block would not have the size the search found. Window,
 * transform and quantiser tables come from the decoder's own functions, so that both directions
 * share them.
 */
#include "tools/datakit/hca/HcaWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/HcaDecoder.h"

namespace datakit {

namespace {

// Coefficients per subframe. A frame for the transform spans two of these, and a block holds eight
// subframes.
constexpr uint32_t kN = 128;
constexpr uint32_t kBlockSamples = audio::kHcaSamplesPerBlock;

void PutTag(std::vector<uint8_t>& out, const char* tag, bool high) {
    // The high bit is set on the zero padding of short tags as well, so "fmt" ends in 0x80 then.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]) | (high ? 0x80 : 0));
}
// Multi-byte header fields are big-endian; Put32 builds on this by writing its upper half first.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

// The code of a value at one of the resolutions 1 to 7: the first of the
// peeked bit patterns, in their order, that the decoder reads as the value.
bool SearchSmallCode(int32_t resolution, int32_t value, uint32_t* code, uint32_t* bits) {
    const uint32_t maxBits = audio::hca::ResolutionMaxBits(resolution);
    for (uint32_t v = 0; v < (1u << maxBits); ++v) {
        int32_t decoded;
        uint32_t used;
        // The decoder gets a pattern of full width but may use only its leading bits, so the
        // unused low bits are shifted out of the code. With 3 bits peeked and 2 used, 100 becomes
        // 10.
        audio::hca::DecodeQuantized(resolution, v, &decoded, &used);
        if (decoded == value) {
            *code = v >> (maxBits - used);
            *bits = used;
            return true;
        }
    }
    return false;
}

// Those codes for every value a small resolution can hold, searched once:
// the encoder asks for one per coefficient at each noise level it tries.
struct SmallCodes {
    static constexpr int32_t kReach = 7;  // values -7..7, the range of resolution 7
    // Indexed by resolution and by value + 7, so -7 is column 0 and 0 is column 7. Row 0 stays
    // unfilled, and CodeFor does not read it.
    bool found[8][2 * kReach + 1] = {};
    uint8_t code[8][2 * kReach + 1] = {};
    uint8_t bits[8][2 * kReach + 1] = {};
};

const SmallCodes& SmallCodeTable() {
    // Built on the first call; later calls return the same table. Values that a resolution cannot
    // hold keep found as false.
    static const SmallCodes table = [] {
        SmallCodes t;
        for (int32_t r = 1; r <= 7; ++r) {
            for (int32_t value = -SmallCodes::kReach; value <= SmallCodes::kReach; ++value) {
                uint32_t code = 0, bits = 0;
                const size_t i = static_cast<size_t>(value + SmallCodes::kReach);
                t.found[r][i] = SearchSmallCode(r, value, &code, &bits);
                t.code[r][i] = static_cast<uint8_t>(code);
                t.bits[r][i] = static_cast<uint8_t>(bits);
            }
        }
        return t;
    }();
    return table;
}

// Code of a quantised value at a resolution: the bits and their count, or
// false when the value is out of the resolution's range.
bool CodeFor(int32_t resolution, int32_t value, uint32_t* code, uint32_t* bits) {
    const uint32_t maxBits = audio::hca::ResolutionMaxBits(resolution);
    if (resolution <= 7) {
        // Arguments outside the table go to the direct search, which keeps the indexes below
        // within bounds.
        if (resolution < 1 || value < -SmallCodes::kReach || value > SmallCodes::kReach)
            return SearchSmallCode(resolution, value, code, bits);
        const SmallCodes& table = SmallCodeTable();
        const size_t i = static_cast<size_t>(value + SmallCodes::kReach);
        if (!table.found[resolution][i]) return false;
        *code = table.code[resolution][i];
        *bits = table.bits[resolution][i];
        return true;
    }
    // From resolution 8 on a code is the magnitude followed by a sign bit. With 5 bits the limit
    // is 15 and -3 becomes 3 * 2 + 1 = 7. Zero needs no sign and is one bit shorter; no other code
    // begins with that many zero bits, so the decoder can tell them apart.
    const uint32_t limit = (1u << (maxBits - 1)) - 1;
    const uint32_t magnitude = static_cast<uint32_t>(value < 0 ? -value : value);
    if (magnitude > limit) return false;
    if (value == 0) {
        *code = 0;
        *bits = maxBits - 1;
    } else {
        *code = magnitude * 2 + (value < 0 ? 1 : 0);
        *bits = maxBits;
    }
    return true;
}

int32_t MaxQuantized(int32_t resolution) {
    if (resolution <= 0) return 0;
    if (resolution <= 7) return resolution;
    // The same limit as in CodeFor, so that a value clamped by Quantize has a code there.
    return static_cast<int32_t>((1u << (audio::hca::ResolutionMaxBits(resolution) - 1)) - 1);
}

int32_t Quantize(float x, float multiplier, int32_t resolution) {
    // A zero multiplier would make the division below infinite or NaN.
    if (resolution == 0 || multiplier == 0.0f) return 0;
    const int32_t limit = MaxQuantized(resolution);
    const float q = std::nearbyint(x / multiplier);
    // Clamped while still a float, because converting an oversized quotient to an integer is
    // undefined.
    return static_cast<int32_t>(std::clamp(q, static_cast<float>(-limit), static_cast<float>(limit)));
}

// The block's scale factors of one channel and the cheapest way to write
// them: {width, bits}.
struct ScaleFactorCode {
    uint32_t width = 0;
    uint32_t bits = 3;
};

ScaleFactorCode ChooseScaleFactorCode(const uint8_t* sf) {
    bool any = false;
    for (uint32_t i = 0; i < kN; ++i) any = any || sf[i] != 0;
    // An all-zero channel needs just the 3-bit width field.
    if (!any) return {0, 3};
    // Width 6 stores each factor as it is, 3 + 6 * 128 = 771 bits, and is the cost that the delta
    // forms have to beat.
    ScaleFactorCode best{6, 3 + 6 * kN};
    for (uint32_t w = 1; w < 6; ++w) {
        const int32_t escape = (1 << w) - 1;
        uint32_t bits = 3 + 6;
        for (uint32_t i = 1; i < kN; ++i) {
            // Deltas are biased to be non-negative, and the highest code is kept as an escape. At
            // width 3 the escape is 7 and the bias 3, so -3..3 become 0..6, and any other step
            // costs the escape plus 6 raw bits. At width 1 only an unchanged factor is short.
            const int32_t d = sf[i] - sf[i - 1] + (escape >> 1);
            bits += (d >= 0 && d < escape) ? w : w + 6;
        }
        if (bits < best.bits) best = {w, bits};
    }
    return best;
}

// Has to spend exactly the bits that ChooseScaleFactorCode counted, as the block budget was worked
// out from them.
void WriteScaleFactors(HcaBitWriter& out, const uint8_t* sf, const ScaleFactorCode& code) {
    out.Put(code.width, 3);
    if (code.width == 0) return;
    out.Put(sf[0], 6);
    const int32_t escape = (1 << code.width) - 1;
    for (uint32_t i = 1; i < kN; ++i) {
        // Width 6 has no escape code; its values are the factors themselves.
        if (code.width >= 6) {
            out.Put(sf[i], 6);
            continue;
        }
        const int32_t d = sf[i] - sf[i - 1] + (escape >> 1);
        if (d >= 0 && d < escape) {
            out.Put(static_cast<uint32_t>(d), code.width);
        } else {
            out.Put(static_cast<uint32_t>(escape), code.width);
            out.Put(sf[i], 6);
        }
    }
}

// Analysis of one 256-sample frame into 128 coefficients: the transpose of
// the decoder's windowed unfolding, so that overlapping frames add up to
// their input.
void Analyze(const float* frame, float* coefficients) {
    const float* w = audio::hca::Window();
    float folded[kN] = {};
    // Each 64-sample quarter of the frame is folded onto half of the 128 inputs, the first two
    // onto the upper half and the last two onto the lower. Input 64 thus takes samples 0 and 127,
    // and input 0 takes sample 191 minus sample 192. The window runs backwards over the second
    // half, with w[0] on sample 255.
    for (uint32_t i = 0; i < 64; ++i) {
        folded[64 + i] += w[i] * frame[i];
        folded[127 - i] += w[64 + i] * frame[64 + i];
        folded[63 - i] += w[127 - i] * frame[128 + i];
        folded[i] -= w[63 - i] * frame[192 + i];
    }
    audio::hca::Dct4(folded, coefficients);
}

// One scale factor covers a coefficient in all eight subframes, so it has to suit the loudest of
// them.
struct ChannelBlock {
    float coefficients[8][kN];
    uint8_t scaleFactors[kN];
};

// Bits of the block's coefficients at a noise level, or UINT64_MAX when a
// value has no code.
uint64_t CoefficientBits(const std::vector<ChannelBlock>& channels, uint32_t noise) {
    uint64_t bits = 0;
    for (const ChannelBlock& ch : channels) {
        for (uint32_t i = 0; i < kN; ++i) {
            const int32_t r = audio::hca::CoefficientResolution(noise, 0, i, ch.scaleFactors[i]);
            // Coefficients without resolution take no bits, and the packing loop leaves them out
            // in the same way.
            if (r == 0) continue;
            const float multiplier =
                audio::hca::ScaleFactorGain(ch.scaleFactors[i]) * audio::hca::ResolutionStep(r);
            for (uint32_t s = 0; s < 8; ++s) {
                uint32_t code, used;
                if (!CodeFor(r, Quantize(ch.coefficients[s][i], multiplier, r), &code, &used)) return UINT64_MAX;
                bits += used;
            }
        }
    }
    return bits;
}

}  // namespace

// The block opens with this sync word, so the writer is never empty and EncodeHca takes 16 bits
// off its budget for it.
HcaBitWriter::HcaBitWriter() { Put(0xFFFF, 16); }

void HcaBitWriter::Put(uint32_t value, uint32_t bits) {
    for (uint32_t i = 0; i < bits; ++i) {
        const uint32_t bit = (value >> (bits - 1 - i)) & 1;
        // A new byte begins at each multiple of 8 bits and is zeroed, so only set bits need
        // writing. Bits go in from the top: 5 in 4 bits is 0101.
        if ((m_bits & 7) == 0) m_bytes.push_back(0);
        if (bit) m_bytes.back() |= static_cast<uint8_t>(0x80 >> (m_bits & 7));
        ++m_bits;
    }
}

std::vector<uint8_t> HcaBitWriter::FinishBlock(uint32_t blockSize) const {
    // The last two bytes are kept for the checksum. Contents that do not fit give an empty vector
    // instead of a cut block.
    if (blockSize < 4 || m_bytes.size() > blockSize - 2) return {};
    std::vector<uint8_t> block(m_bytes);
    // Zero padding comes before the checksum, which covers it.
    block.resize(blockSize - 2, 0);
    const uint16_t crc = audio::HcaCrc16(block.data(), block.size());
    Put16(block, crc);
    return block;
}

std::vector<uint8_t> WriteHcaHeader(const HcaHeaderSpec& spec) {
    const audio::HcaHeader& f = spec.fields;
    const bool high = spec.highTagBits;
    std::vector<uint8_t> out;
    PutTag(out, "HCA\0", high);
    Put16(out, spec.version);
    // The tag and the version take 6 bytes, which puts this field at bytes 6 and 7.
    Put16(out, 0);  // size, patched below
    PutTag(out, "fmt\0", high);
    out.push_back(static_cast<uint8_t>(f.channels));
    // The rate is a 24-bit field: 48000 is written as 00 BB 80.
    out.push_back(static_cast<uint8_t>(f.sampleRate >> 16));
    Put16(out, f.sampleRate & 0xFFFF);
    Put32(out, f.blockCount);
    Put16(out, f.samplesAddedAtStart);
    Put16(out, f.samplesAddedAtEnd);
    if (spec.dec) {
        PutTag(out, "dec\0", high);
        Put16(out, f.blockSize);
        out.push_back(static_cast<uint8_t>(f.minResolution));
        out.push_back(static_cast<uint8_t>(f.maxResolution));
        // This chunk stores band counts less one, so 128 becomes 127, and packs two fields into
        // one byte; the "comp" chunk stores them plainly.
        out.push_back(static_cast<uint8_t>(f.totalBands - 1));
        out.push_back(static_cast<uint8_t>(f.baseBands - 1));
        out.push_back(static_cast<uint8_t>((f.trackCount << 4) | (f.channelConfig & 0x0F)));
        out.push_back(spec.decStereoType);
    } else {
        PutTag(out, "comp", high);
        Put16(out, f.blockSize);
        out.push_back(static_cast<uint8_t>(f.minResolution));
        out.push_back(static_cast<uint8_t>(f.maxResolution));
        out.push_back(static_cast<uint8_t>(f.trackCount));
        out.push_back(static_cast<uint8_t>(f.channelConfig));
        out.push_back(static_cast<uint8_t>(f.totalBands));
        out.push_back(static_cast<uint8_t>(f.baseBands));
        out.push_back(static_cast<uint8_t>(f.stereoBands));
        out.push_back(static_cast<uint8_t>(f.bandsPerHfrGroup));
        Put16(out, 0);
    }
    // Kept as a lambda because the spec can ask for the chunk on either side of the comment.
    auto loop = [&] {
        if (!f.hasLoop) return;
        PutTag(out, "loop", high);
        Put32(out, f.loopStartBlock);
        Put32(out, f.loopEndBlock);
        Put16(out, f.loopStartOffset);
        Put16(out, f.loopEndPadding);
    };
    if (spec.ath) {
        PutTag(out, "ath\0", high);
        Put16(out, f.athType);
    }
    if (!spec.loopAfterComment) loop();
    // A nonzero cipher type forces the chunk even when the spec does not ask for it, so the value
    // is not lost. The volume below is treated alike when it is not 1.
    if (spec.ciph || f.cipherType != 0) {
        PutTag(out, "ciph", high);
        Put16(out, f.cipherType);
    }
    if (spec.rva || f.volume != 1.0f) {
        PutTag(out, "rva\0", high);
        uint32_t bits;
        std::memcpy(&bits, &f.volume, sizeof(bits));
        Put32(out, bits);
    }
    if (!spec.comment.empty()) {
        PutTag(out, "comm", high);
        out.push_back(0);
        out.insert(out.end(), spec.comment.begin(), spec.comment.end());
        out.push_back(0);
    }
    if (spec.loopAfterComment) loop();
    out.insert(out.end(), spec.padding, 0);
    // The size counts the two checksum bytes still to come. It must be patched before the checksum
    // is taken, because the checksum covers it.
    const uint32_t size = static_cast<uint32_t>(out.size() + 2);
    out[6] = static_cast<uint8_t>(size >> 8);
    out[7] = static_cast<uint8_t>(size);
    Put16(out, audio::HcaCrc16(out.data(), out.size()));
    return out;
}

std::vector<uint8_t> EncodeHca(const float* interleaved, size_t frames, const HcaEncodeOptions& options) {
    const uint32_t channels = options.channels;
    // Without a given size a block gets 512 bytes per channel, 1024 for stereo. The upper limit
    // below is that of the 16-bit header field.
    const uint32_t blockSize = options.blockSize ? options.blockSize : 0x200 * channels;
    if (channels < 1 || channels > audio::kHcaMaxChannels || options.sampleRate < 1 ||
        options.sampleRate > 0x7FFFFF || blockSize < 64 || blockSize > 0xFFFF) {
        return {};
    }
    // loopEnd is exclusive and may equal the frame count.
    if (options.loop && (options.loopStart >= options.loopEnd || options.loopEnd > frames)) return {};
    uint64_t delay = options.samplesAddedAtStart;
    if (options.loop) {
        // A loop restarts at its start offset without decoding the subframe
        // before it. From 128 samples into a block on, the decoder primes the
        // overlap with that subframe, so a wrap plays exactly the samples of
        // the first pass; below 128 the first samples after each wrap would
        // differ. The block boundary moves (more samples added at the start)
        // to put the loop start exactly 128 samples into its block, which is
        // also where the mixing variant restarts its loops.
        const uint64_t offset = (options.loopStart + delay) % kBlockSamples;
        // Adding a whole block keeps the unsigned difference from wrapping when the offset is past
        // 128. With blocks of 1024 samples, a loop start of 1000 and no delay, 1024 + 128 - 1000 =
        // 152 samples are added, and the start moves to 1152, which is 128 into block 1.
        delay += (kBlockSamples + kN - offset) % kBlockSamples;
    }
    const uint64_t blocks = (delay + frames + kBlockSamples - 1) / kBlockSamples;
    // The delay has to fit its 16-bit header field. No blocks at all means no input and no added
    // samples.
    if (blocks == 0 || blocks > 0x7FFFFFFF || delay > 0xFFFF) return {};

    HcaHeaderSpec spec;
    audio::HcaHeader& f = spec.fields;
    spec.version = options.version;
    f.channels = channels;
    f.sampleRate = options.sampleRate;
    f.blockCount = static_cast<uint32_t>(blocks);
    f.samplesAddedAtStart = static_cast<uint32_t>(delay);
    // What is left of the last block: 1000 frames without delay in a 1024-sample block leave 24.
    f.samplesAddedAtEnd = static_cast<uint32_t>(blocks * kBlockSamples - delay - frames);
    f.blockSize = blockSize;
    f.minResolution = 1;
    f.maxResolution = 15;
    f.trackCount = 1;
    f.channelConfig = 0;
    f.totalBands = kN;
    // All bands are base bands, so the channels are coded independently, with no stereo or
    // high-frequency groups to write.
    f.baseBands = kN;
    f.stereoBands = 0;
    f.bandsPerHfrGroup = 0;
    f.volume = options.volume;
    spec.comment = options.comment;
    if (options.loop) {
        const uint64_t start = options.loopStart + delay;
        const uint64_t end = options.loopEnd + delay;
        f.hasLoop = true;
        f.loopStartBlock = static_cast<uint32_t>(start / kBlockSamples);
        f.loopStartOffset = static_cast<uint32_t>(start % kBlockSamples);
        // The end is exclusive, so the block of the last played sample counts: with 1024-sample
        // blocks an end of 2048 gives block 1 with padding 0, not block 2.
        f.loopEndBlock = static_cast<uint32_t>((end - 1) / kBlockSamples);
        f.loopEndPadding = static_cast<uint32_t>((uint64_t{f.loopEndBlock} + 1) * kBlockSamples - end);
    }
    std::vector<uint8_t> out = WriteHcaHeader(spec);

    // The input on the stream's timeline: the added samples first, zeros
    // after the end (the last frame reaches 128 samples past its block).
    auto sample = [&](uint32_t c, int64_t t) -> float {
        const int64_t i = t - static_cast<int64_t>(delay);
        if (i < 0 || i >= static_cast<int64_t>(frames)) return 0.0f;
        return std::clamp(interleaved[static_cast<size_t>(i) * channels + c], -1.0f, 1.0f);
    };
    // Takes off the sync word and the checksum. A 512-byte block leaves 4096 - 32 = 4064 bits for
    // the noise level, scale factors and coefficients.
    const uint64_t budget = uint64_t{blockSize} * 8 - 16 - 16;
    std::vector<ChannelBlock> data(channels);
    float frame[2 * kN];
    for (uint64_t b = 0; b < blocks; ++b) {
        for (uint32_t c = 0; c < channels; ++c) {
            ChannelBlock& ch = data[c];
            for (uint32_t s = 0; s < 8; ++s) {
                // Frames advance by 128 samples but span 256, so neighbours share half their
                // input, also across block boundaries.
                const int64_t start = static_cast<int64_t>(b * kBlockSamples + s * kN);
                for (uint32_t t = 0; t < 2 * kN; ++t) frame[t] = sample(c, start + t);
                Analyze(frame, ch.coefficients[s]);
            }
            for (uint32_t i = 0; i < kN; ++i) {
                float peak = 0.0f;
                for (uint32_t s = 0; s < 8; ++s) peak = std::max(peak, std::fabs(ch.coefficients[s][i]));
                uint8_t sf = 0;
                // Takes the smallest factor whose gain reaches the peak, up to 63. A smaller gain
                // would make Quantize clip the loudest subframe, a larger one would waste
                // precision. Peaks up to 1e-7 count as silence.
                if (peak > 1e-7f) {
                    sf = 1;
                    while (sf < 63 && audio::hca::ScaleFactorGain(sf) < peak) ++sf;
                }
                ch.scaleFactors[i] = sf;
            }
        }
        // The 9-bit noise level and the 7 bits after it.
        uint64_t headerBits = 16;
        std::vector<ScaleFactorCode> sfCodes(channels);
        for (uint32_t c = 0; c < channels; ++c) {
            sfCodes[c] = ChooseScaleFactorCode(data[c].scaleFactors);
            headerBits += sfCodes[c].bits;
        }
        // The lowest noise level (the finest resolutions) whose block fits.
        uint32_t noise = 0;
        uint64_t used = CoefficientBits(data, 0);
        if (headerBits + used > budget) {
            // The field has 9 bits, so 511 is the coarsest level. Level 0 was tried above and need
            // not be searched again.
            uint32_t lo = 1, hi = 511;
            while (lo < hi) {
                const uint32_t mid = (lo + hi) / 2;
                if (headerBits + CoefficientBits(data, mid) <= budget) {
                    hi = mid;
                } else {
                    lo = mid + 1;
                }
            }
            // Halving the range assumes that a higher level takes fewer bits. Code lengths vary
            // with the value, so that need not hold at each step, and the loop below measures the
            // found level again and moves up until one fits.
            noise = lo;
            while (noise < 511 && headerBits + CoefficientBits(data, noise) > budget) ++noise;
            if (headerBits + CoefficientBits(data, noise) > budget) {
                // Too small a block even at the coarsest level: the block is
                // written silent.
                for (ChannelBlock& ch : data) std::memset(ch.scaleFactors, 0, kN);
                // The widths were chosen for the old factors and must be chosen again to match the
                // cleared ones.
                for (uint32_t c = 0; c < channels; ++c) sfCodes[c] = ChooseScaleFactorCode(data[c].scaleFactors);
            }
        }
        HcaBitWriter bits;
        bits.Put(noise, 9);
        bits.Put(0, 7);
        for (uint32_t c = 0; c < channels; ++c) WriteScaleFactors(bits, data[c].scaleFactors, sfCodes[c]);
        // Coefficients go subframe by subframe, with the channels in turn inside each, while the
        // scale factors of all channels come before them.
        for (uint32_t s = 0; s < 8; ++s) {
            for (uint32_t c = 0; c < channels; ++c) {
                const ChannelBlock& ch = data[c];
                for (uint32_t i = 0; i < kN; ++i) {
                    const int32_t r = audio::hca::CoefficientResolution(noise, 0, i, ch.scaleFactors[i]);
                    if (r == 0) continue;
                    // Resolution and step must be formed as in CoefficientBits, which measured the
                    // block.
                    const float multiplier =
                        audio::hca::ScaleFactorGain(ch.scaleFactors[i]) * audio::hca::ResolutionStep(r);
                    uint32_t code = 0, used = 0;
                    CodeFor(r, Quantize(ch.coefficients[s][i], multiplier, r), &code, &used);
                    bits.Put(code, used);
                }
            }
        }
        const std::vector<uint8_t> block = bits.FinishBlock(blockSize);
        // One block that cannot be finished drops the whole stream, since the header already
        // states the block count.
        if (block.empty()) return {};
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

std::vector<uint8_t> EncodeHca(const std::vector<int16_t>& interleaved, const HcaEncodeOptions& options) {
    std::vector<float> samples(interleaved.size());
    // Maps -32768 to exactly -1 and 32767 to just under 1.
    for (size_t i = 0; i < interleaved.size(); ++i) samples[i] = interleaved[i] / 32768.0f;
    // Zero channels must not reach the division; the call below then rejects them. Samples after
    // the last whole frame are left out.
    const size_t frames = options.channels ? samples.size() / options.channels : 0;
    return EncodeHca(samples.data(), frames, options);
}

std::vector<float> DecodeHcaForCheck(const std::vector<uint8_t>& stream, uint32_t* channelsOut) {
    audio::HcaHeader header;
    if (audio::ParseHeader(stream.data(), stream.size(), &header) != audio::kHcaHeaderParsed) return {};
    std::unique_ptr<audio::HcaCodec> codec = audio::HcaCodec::Create(header.channels);
    if (!codec) return {};
    // The loop below runs until the codec reports its end, so a looping stream must not keep
    // wrapping.
    codec->StopLooping();
    const uint32_t channels = header.channels;
    std::vector<std::vector<float>> planes(channels, std::vector<float>(kBlockSamples));
    std::vector<float*> pointers(channels);
    // The planes are not resized afterwards, so these pointers stay valid for every Decode call.
    for (uint32_t c = 0; c < channels; ++c) pointers[c] = planes[c].data();
    std::vector<float> out;
    size_t position = 0;
    for (;;) {
        const audio::HcaCodec::Step step =
            codec->Decode(stream.data() + position, stream.size() - position, nullptr, 0, pointers.data(), channels,
                          kBlockSamples);
        if (step.result != 0) return {};
        position += step.consumed;
        if (step.feedFromBlock >= 0) {
            // A block request overrides the position just advanced. With a 96-byte header and
            // 512-byte blocks, block 2 starts at 96 + 1024 = 1120.
            position = header.headerSize + static_cast<size_t>(step.feedFromBlock) * header.blockSize;
        }
        for (uint32_t i = 0; i < step.produced; ++i) {
            for (uint32_t c = 0; c < channels; ++c) out.push_back(planes[c][i]);
        }
        if (codec->HasEnded()) break;
        // A step that neither reads, produces nor seeks would repeat forever.
        if (step.consumed == 0 && step.produced == 0 && step.feedFromBlock < 0) return {};
        // Past the end, the remaining size passed to Decode would wrap around.
        if (position > stream.size()) return {};
    }
    // Set only on success; the caller's value is left alone when decoding fails.
    if (channelsOut) *channelsOut = channels;
    return out;
}

}  // namespace datakit
