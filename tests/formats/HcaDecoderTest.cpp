/*
 * Checks the HCA decoder from its transform up to looped playback. The lower tests write a block
 * bit by bit, let a spectra-only decoder accept it and compare single coefficients with values
 * worked out by hand; the upper ones encode tones and run whole streams through the codec. The
 * header must be decoded first, then blocks of 1024 samples follow, each decoded as eight
 * subframes of 128. Whoever feeds the codec advances by the bytes consumed and, for looped or late
 * starts, jumps to the block a step asks for. Recorded digests hold the output to the exact bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "formats/HcaDecoder.h"
#include "formats/KitMessage.h"
#include "tests/formats/FormatsTestSupport.h"
#include "tools/datakit/hca/HcaWriter.h"

using audio::HcaCodec;
using audio::HcaDecoder;
using datakit::HcaBitWriter;
using datakit::HcaHeaderSpec;

namespace {

// Interleaves one 48 kHz sine per channel: sample i of channel c sits at i * channels + c. The
// list must hold a frequency for each channel, since hz[c] is read without a bounds check.
std::vector<float> Tone(uint32_t channels, size_t frames, std::initializer_list<double> hzPerChannel,
                        double amplitude = 0.5) {
    std::vector<float> out(frames * channels);
    std::vector<double> hz(hzPerChannel);
    for (size_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < channels; ++c) {
            out[i * channels + c] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz[c] * i / 48000.0));
        }
    }
    return out;
}

// Signal-to-noise ratio of `test` against `reference` in dB, one channel of
// interleaved data.
double Snr(const std::vector<float>& reference, const std::vector<float>& test, uint32_t channels, uint32_t channel) {
    // The sums run over the shorter of the two inputs, so callers compare lengths themselves. The
    // floor on the noise keeps identical signals from dividing by zero. A result of 60 dB means an
    // error power of one millionth of the signal power.
    double signal = 0, noise = 0;
    for (size_t i = channel; i < reference.size() && i < test.size(); i += channels) {
        signal += reference[i] * double(reference[i]);
        const double d = reference[i] - double(test[i]);
        noise += d * d;
    }
    return 10.0 * std::log10(signal / std::max(noise, 1e-30));
}

// Bands beyond base and stereo are rebuilt from lower ones in groups of `hfr`: 8 total, 4 base, 0
// stereo and groups of 2 leave 4 bands in two groups. Tests that need another block count, version
// or cipher type overwrite the field afterwards.
HcaHeaderSpec SmallSpec(uint32_t channels, uint32_t total, uint32_t base, uint32_t stereo, uint32_t hfr,
                        uint32_t blockSize) {
    HcaHeaderSpec spec;
    audio::HcaHeader& f = spec.fields;
    f.channels = channels;
    f.sampleRate = 48000;
    f.blockCount = 2;
    f.blockSize = blockSize;
    f.minResolution = 1;
    f.maxResolution = 15;
    f.trackCount = 1;
    f.totalBands = total;
    f.baseBands = base;
    f.stereoBands = stereo;
    f.bandsPerHfrGroup = hfr;
    return spec;
}

// A spectra-only decoder over a hand-made header with its block accepted.
std::unique_ptr<HcaDecoder> DecoderWithBlock(const HcaHeaderSpec& spec, const std::vector<uint8_t>& block) {
    // Spectra-only means the tests pass no planes and read Spectrum() instead. The header has to
    // go in before the block, and the decoder comes back with all of the block's subframes still
    // to decode.
    auto decoder = HcaDecoder::Create(spec.fields.channels, true);
    const std::vector<uint8_t> header = datakit::WriteHcaHeader(spec);
    size_t consumed = 0;
    EXPECT_EQ(decoder->DecodeHeader(header.data(), header.size(), nullptr, 0, &consumed), audio::kHcaDecoderHeaderOk);
    EXPECT_EQ(decoder->AcceptBlock(block.data(), block.size(), nullptr, 0, &consumed), audio::kHcaBlockAccepted);
    return decoder;
}

// Writes value `v` at resolution 15 (12 bits).
void PutR15(HcaBitWriter& w, int32_t v) { w.Put(static_cast<uint32_t>(v < 0 ? -2 * v + 1 : 2 * v), 12); }

// The factor from a coded integer to its spectrum value at the finest resolution; a coded 5 under
// scale factor 10 must decode to 5 * Gain15(10).
float Gain15(int32_t sf) { return audio::hca::ScaleFactorGain(sf) * audio::hca::ResolutionStep(15); }

// The stream with its header rewritten to carry the given loop: a stream
// of another encoder, whose loop start may lie anywhere in its block.
std::vector<uint8_t> WithLoopChunk(const std::vector<uint8_t>& stream, uint32_t startBlock, uint32_t startOffset,
                                   uint32_t endBlock, uint32_t endPadding) {
    HcaHeaderSpec spec;
    EXPECT_EQ(audio::ParseHeader(stream.data(), stream.size(), &spec.fields), audio::kHcaHeaderParsed);
    // The blocks are cut from the old stream at the old header's size. The new header carries a
    // loop and may differ in length, so callers parse the result again to find where its blocks
    // start.
    const uint32_t headerSize = spec.fields.headerSize;
    spec.version = spec.fields.version;
    spec.fields.hasLoop = true;
    spec.fields.loopStartBlock = startBlock;
    spec.fields.loopStartOffset = startOffset;
    spec.fields.loopEndBlock = endBlock;
    spec.fields.loopEndPadding = endPadding;
    std::vector<uint8_t> out = datakit::WriteHcaHeader(spec);
    out.insert(out.end(), stream.begin() + headerSize, stream.end());
    return out;
}

// Plays a mono stream through the codec as a voice does (repositioning
// where it is told to) until `frames` samples came out.
std::vector<float> PlayMono(const std::vector<uint8_t>& stream, size_t frames, int64_t startSample = 0) {
    audio::HcaHeader header;
    EXPECT_EQ(audio::ParseHeader(stream.data(), stream.size(), &header), audio::kHcaHeaderParsed);
    auto codec = HcaCodec::Create(1);
    // Set before the first Decode, because that call reads the header and already answers with the
    // block to begin from.
    codec->SetStartSample(startSample);
    float plane[1024];
    float* planes[1] = {plane};
    std::vector<float> out;
    size_t position = 0;
    // The guard ends the loop if the codec neither produces samples nor reports its end, so a
    // fault shows up as a short result instead of a hang.
    for (int guard = 0; guard < 100000 && out.size() < frames && !codec->HasEnded(); ++guard) {
        const HcaCodec::Step step =
            codec->Decode(stream.data() + position, stream.size() - position, nullptr, 0, planes, 1, 1024);
        EXPECT_EQ(step.result, 0);
        if (step.result != 0) break;
        position += step.consumed;
        // A requested block replaces the position just advanced: block 2 continues at headerSize +
        // 2 * blockSize. Doing this before adding step.consumed would land past the start of the
        // block.
        if (step.feedFromBlock >= 0) position = header.headerSize + step.feedFromBlock * header.blockSize;
        out.insert(out.end(), plane, plane + step.produced);
    }
    return out;
}

// The handler is a plain function pointer, so the texts land in a global. It outlives a single
// test, and whoever installs the handler clears it first.
std::vector<std::string> g_kitMessages;
void CaptureKitMessage(const char* text, uint32_t, uint32_t) { g_kitMessages.emplace_back(text); }

}  // namespace

TEST(HcaTransform, Dct4MatchesTheDirectFormula) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    float x[128], d[128];
    for (float& v : x) v = dist(rng);
    // The factor 1/8 in the expected sum is sqrt(2 / 128), which makes the transform orthonormal
    // and so its own inverse. A fast version with another scale would fail here even if its shape
    // were right.
    audio::hca::Dct4(x, d);
    for (int n = 0; n < 128; ++n) {
        double sum = 0;
        for (int k = 0; k < 128; ++k) sum += x[k] * std::cos(M_PI * (n + 0.5) * (k + 0.5) / 128.0);
        EXPECT_NEAR(d[n], sum / 8.0, 1e-5) << n;
    }
}

TEST(HcaTransform, WindowRowsAndPowerComplement) {
    const float* w = audio::hca::Window();
    EXPECT_NEAR(w[0], 0.000690534, 1e-9);
    EXPECT_NEAR(w[63], 0.698838, 1e-6);
    EXPECT_NEAR(w[64], -0.715280, 1e-6);
    EXPECT_NEAR(w[127], -0.99999976, 1e-7);
    for (int i = 0; i < 128; ++i) {
        // Mirrored entries must have squares that add up to 1, or overlapped subframes would not
        // add back to the original level. For the middle pair, 0.698838 squared is 0.48837 and
        // 0.715280 squared is 0.51163. The sign turns negative from entry 64 on, so magnitudes are
        // compared below.
        EXPECT_NEAR(w[i] * w[i] + w[127 - i] * w[127 - i], 1.0f, 2e-7) << i;
        EXPECT_EQ(w[i] > 0, i < 64) << i;
        if (i > 0) {
            EXPECT_GT(std::fabs(w[i]), std::fabs(w[i - 1])) << i;
        }
    }
}

TEST(HcaDecoding, ResolutionOfACoefficient) {
    // With scale 1 and no boundary, the level in these rows is the noise value less one: noise 1
    // is level 0 and gives resolution 14, noise 57 is level 56 and gives 2. Scale 0 wins over
    // everything and gives 0, which takes no bits in the block. The boundary row drops noise 1
    // back to the finest resolution.
    struct Case {
        const char* name;
        uint32_t noise, boundary, index, scale;
        int32_t resolution;
    } const kCases[] = {
        {"scale 0 is silent", 0, 0, 0, 0, 0},
        {"noise 0: finest", 0, 0, 127, 1, 15},
        {"noise 0, scale 63", 0, 0, 0, 63, 15},
        {"noise 1, level 0", 1, 0, 0, 1, 14},
        {"level 56", 57, 0, 0, 1, 2},
        {"level 57 and above", 58, 0, 0, 1, 1},
        {"boundary lowers the level", 1, 1, 0, 1, 15},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(audio::hca::CoefficientResolution(c.noise, c.boundary, c.index, c.scale), c.resolution);
    }
}

TEST(HcaDecoding, ChannelCapacity) {
    // The capacity runs from 1 to 16 channels; outside that range no decoder is made and callers
    // get null.
    EXPECT_EQ(HcaDecoder::Create(0, false), nullptr);
    EXPECT_EQ(HcaDecoder::Create(17, false), nullptr);
    EXPECT_NE(HcaDecoder::Create(1, false), nullptr);
    EXPECT_NE(HcaDecoder::Create(16, true), nullptr);
}

TEST(HcaDecoding, SilentChannelTakesOnlyItsWidthBits) {
    // Two discrete channels: the first with width 0, the second with one
    // coefficient; the second decodes right only if the first took 3 bits.
    const HcaHeaderSpec spec = SmallSpec(2, 128, 128, 0, 0, 128);
    HcaBitWriter w;
    // The block opens with 9 bits of noise level and 7 of boundary, then gives each channel a
    // 3-bit width ahead of its scale factors. Width 0 means that no scale factors follow, and
    // width 6 means one 6-bit value per band. With noise 0, the scale factor 10 leads to a 12-bit
    // coefficient, while the 127 zero scale factors take no coefficient bits.
    w.Put(0, 9);
    w.Put(0, 7);
    w.Put(0, 3);
    w.Put(6, 3);
    for (int i = 0; i < 128; ++i) w.Put(i == 0 ? 10 : 0, 6);
    PutR15(w, 5);
    auto decoder = DecoderWithBlock(spec, w.FinishBlock(128));
    ASSERT_EQ(decoder->DecodeSubframe(nullptr, 0, 0), 128);
    EXPECT_FLOAT_EQ(decoder->Spectrum(1)[0], 5 * Gain15(10));
    // Exact zeros are expected, not small values: a channel without scale factors has nothing to
    // scale.
    for (int i = 0; i < 128; ++i) EXPECT_EQ(decoder->Spectrum(0)[i], 0.0f);
    EXPECT_FALSE(decoder->BlockFailed());
}

TEST(HcaDecoding, IntensityStereoWithEscapeNibble) {
    // Bands: 2 base, 2 stereo. Channel 0 is the primary, 1 the secondary.
    // Noise level 71 with scale factor 10 gives resolution 4 everywhere,
    // whose code of -4 is 1111: read as the escape nibble, it is not taken,
    // and then decodes as the primary's first coefficient.
    const HcaHeaderSpec spec = SmallSpec(2, 4, 2, 2, 0, 64);
    // Codes for -4 to 4 at resolution 4, indexed by v + 4. The 3-bit codes use 0 to 6, which
    // leaves 111 free as the start of the two 4-bit codes, 1110 for 4 and 1111 for -4.
    auto put4 = [](HcaBitWriter& w, int32_t v) {
        static const uint32_t kCodes[9][2] = {{0xF, 4}, {0x6, 3}, {0x4, 3}, {0x2, 3}, {0x0, 3},
                                              {0x1, 3}, {0x3, 3}, {0x5, 3}, {0xE, 4}};
        w.Put(kCodes[v + 4][0], kCodes[v + 4][1]);
    };
    HcaBitWriter w;
    w.Put(71, 9);
    w.Put(0, 7);
    w.Put(6, 3);
    for (int i = 0; i < 4; ++i) w.Put(10, 6);
    // The secondary channel carries scale factors for its 2 base bands only; its stereo bands are
    // made from the primary's coefficients.
    w.Put(6, 3);
    for (int i = 0; i < 2; ++i) w.Put(10, 6);
    // Four coefficients go to the primary and two to the secondary. The leading -4 has to stay
    // first, since its 1111 is what the decoder meets where the intensity nibble would be.
    for (int v : {-4, 2, 3, 4, 1, 2}) put4(w, v);
    for (int v : {1, 1, 1, 1, 0, 0}) put4(w, v);
    auto decoder = DecoderWithBlock(spec, w.FinishBlock(64));
    EXPECT_EQ(decoder->ChannelType(0), 1);
    EXPECT_EQ(decoder->ChannelType(1), 2);
    const float g = audio::hca::ScaleFactorGain(10) * audio::hca::ResolutionStep(4);
    ASSERT_EQ(decoder->DecodeSubframe(nullptr, 0, 0), 128);
    const float* p = decoder->Spectrum(0);
    const float* s = decoder->Spectrum(1);
    EXPECT_FLOAT_EQ(p[0], -4 * g);
    EXPECT_FLOAT_EQ(p[1], 2 * g);
    // The escape gives the whole of the stereo bands to the secondary in this subframe: the
    // primary's coded 3 becomes 0 here and 2 * 3 * g there. The base bands stay in their own
    // channels untouched.
    EXPECT_EQ(p[2], 0.0f);
    EXPECT_EQ(p[3], 0.0f);
    EXPECT_FLOAT_EQ(s[0], 1 * g);
    EXPECT_FLOAT_EQ(s[1], 2 * g);
    EXPECT_FLOAT_EQ(s[2], 2 * 3 * g);
    EXPECT_FLOAT_EQ(s[3], 2 * 4 * g);
    // The second subframe keeps the ratio of a fresh decoder (nibble 0: 2).
    ASSERT_EQ(decoder->DecodeSubframe(nullptr, 0, 0), 128);
    // The split is now the other way round: the primary's coded 1 comes out as 2 * g and the
    // secondary gets 0. The pointers p and s are reused, so they must keep showing the current
    // subframe's spectrum.
    EXPECT_FLOAT_EQ(p[2], 2 * g);
    EXPECT_FLOAT_EQ(p[3], 2 * g);
    EXPECT_EQ(s[2], 0.0f);
}

TEST(HcaDecoding, HighFrequenciesRebuiltDownwards) {
    // 4 coded bands, 4 rebuilt in two groups of 2.
    const HcaHeaderSpec spec = SmallSpec(1, 8, 4, 0, 2, 64);
    HcaBitWriter w;
    w.Put(0, 9);
    w.Put(0, 7);
    w.Put(6, 3);
    const int sf[4] = {20, 21, 22, 23};
    for (int v : sf) w.Put(static_cast<uint32_t>(v), 6);
    // After the scale factors of the coded bands comes one 6-bit scale for each rebuilt group, so
    // 25 serves bands 4 and 5 and 18 serves bands 6 and 7.
    w.Put(25, 6);
    w.Put(18, 6);
    for (int v : {1, 2, 3, 4}) PutR15(w, v);
    auto decoder = DecoderWithBlock(spec, w.FinishBlock(64));
    ASSERT_EQ(decoder->DecodeSubframe(nullptr, 0, 0), 128);
    const float* x = decoder->Spectrum(0);
    // The source walks down from the last coded band while the target walks up: 4 takes 3, 5 takes
    // 2, 6 takes 1 and 7 takes 0. The gain index is the group's scale less the source band's scale
    // factor, here 2, 3, -3 and -2, so negative differences must work as well.
    EXPECT_FLOAT_EQ(x[4], audio::hca::HfrScale(25 - 23) * x[3]);
    EXPECT_FLOAT_EQ(x[5], audio::hca::HfrScale(25 - 22) * x[2]);
    EXPECT_FLOAT_EQ(x[6], audio::hca::HfrScale(18 - 21) * x[1]);
    EXPECT_FLOAT_EQ(x[7], audio::hca::HfrScale(18 - 20) * x[0]);
    EXPECT_FLOAT_EQ(x[3], 4 * Gain15(23));
    // Two 6-bit scales differ by at most 63 either way, and both ends of that range mute the band.
    EXPECT_EQ(audio::hca::HfrScale(63), 0.0f);
    EXPECT_EQ(audio::hca::HfrScale(-63), 0.0f);
}

TEST(HcaDecoding, BlockDeclaringMoreThanItHoldsFailsAlone) {
    // Three channels of 6-bit scale factors need 2,345 bits; a 256-byte
    // block has 2,048. The next block fits and decodes.
    const HcaHeaderSpec spec = SmallSpec(3, 128, 128, 0, 0, 256);
    HcaBitWriter big;
    big.Put(0, 9);
    big.Put(0, 7);
    // The count is 16 sync bits, 16 for noise level and boundary, and 3 * (3 + 128 * 6) = 2,313
    // for the channels, 2,345 in all.
    for (int c = 0; c < 3; ++c) {
        big.Put(6, 3);
        for (int i = 0; i < 128; ++i) big.Put(30, 6);
    }
    std::vector<uint8_t> first(256, 0);
    {
        // The writer refuses what does not fit; keep its first 254 bytes.
        std::vector<uint8_t> all = big.FinishBlock(400);
        std::copy(all.begin(), all.begin() + 254, first.begin());
        // The checksum is made anew over the shortened bytes and stored high byte first. Without
        // it the block would be refused on arrival, and the failure while unpacking would not be
        // reached.
        const uint16_t crc = audio::HcaCrc16(first.data(), 254);
        first[254] = static_cast<uint8_t>(crc >> 8);
        first[255] = static_cast<uint8_t>(crc);
    }
    HcaBitWriter fits;
    fits.Put(59, 9);  // coarse: resolution 1 everywhere
    fits.Put(0, 7);
    // Width 1 sends the first scale factor in 6 bits and the others as 1-bit steps, where 0
    // repeats the previous value. The whole block then needs 174 bits up to the third channel's
    // width and 8 * 129 for the coefficients, 1,206 in all.
    fits.Put(1, 3);
    fits.Put(1, 6);
    for (int i = 1; i < 128; ++i) fits.Put(0, 1);  // every scale factor 1
    fits.Put(0, 3);
    fits.Put(0, 3);
    // Each of the eight subframes has its own coefficients, though the scale factors are sent
    // once. At resolution 1 a zero takes one bit and +1 takes two.
    for (int s = 0; s < 8; ++s) {
        fits.Put(2, 2);  // +1
        for (int i = 1; i < 128; ++i) fits.Put(0, 1);
    }
    const std::vector<uint8_t> second = fits.FinishBlock(256);
    ASSERT_FALSE(second.empty());

    auto decoder = DecoderWithBlock(spec, first);
    ASSERT_EQ(decoder->DecodeSubframe(nullptr, 0, 0), 128);
    // A failed block still gives 128 samples per subframe, all silent, so timing is kept. Its
    // remaining subframes are run off below before the next block is offered.
    EXPECT_TRUE(decoder->BlockFailed());
    for (int i = 0; i < 128; ++i) EXPECT_EQ(decoder->Spectrum(0)[i], 0.0f);
    while (!decoder->NeedsBlock()) decoder->DecodeSubframe(nullptr, 0, 0);
    size_t consumed = 0;
    ASSERT_EQ(decoder->AcceptBlock(second.data(), second.size(), nullptr, 0, &consumed), audio::kHcaBlockAccepted);
    ASSERT_EQ(decoder->DecodeSubframe(nullptr, 0, 0), 128);
    // The failure flag belongs to the current block and must be down again once a good one
    // decodes.
    EXPECT_FALSE(decoder->BlockFailed());
    EXPECT_FLOAT_EQ(decoder->Spectrum(0)[0], audio::hca::ScaleFactorGain(1) * audio::hca::ResolutionStep(1));
    EXPECT_EQ(decoder->Spectrum(0)[1], 0.0f);
}

TEST(HcaDecoding, SampleCountsWithTrims) {
    // In the first row 3 * 1024 - 100 = 2972 samples remain, which is 23 full subframes and 28
    // more. In the second 1024 trimmed samples use up block 0, so block 1 is the first to produce,
    // and 500 cut from the end leave 128 - 116 = 12 in the last subframe that gives sound.
    struct Case {
        const char* name;
        uint32_t blocks, start, end;
        int64_t total;
        uint32_t firstProducingBlock;
        int32_t lastCount;
    } const kCases[] = {
        {"3 blocks, 100 at the end", 3, 0, 100, 2972, 0, 28},
        {"10 blocks, 1024 at the start, 500 at the end", 10, 1024, 500, 8716, 1, 128 - 500 % 128},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const size_t frames = c.blocks * 1024 - c.start - c.end;
        datakit::HcaEncodeOptions options;
        options.samplesAddedAtStart = c.start;
        const std::vector<float> pcm = Tone(1, frames, {440});
        const std::vector<uint8_t> stream = datakit::EncodeHca(pcm.data(), frames, options);
        ASSERT_FALSE(stream.empty());
        auto decoder = HcaDecoder::Create(1, false);
        size_t consumed = 0;
        ASSERT_EQ(decoder->DecodeHeader(stream.data(), stream.size(), nullptr, 0, &consumed), 0);
        ASSERT_EQ(decoder->Header().blockCount, c.blocks);
        const uint32_t headerSize = static_cast<uint32_t>(consumed);
        const uint32_t blockSize = decoder->Header().blockSize;
        // The second argument is the number of samples to keep, not the number to cut: 3072 - 100
        // - 0 for the first row.
        decoder->SetTrim(c.start, int64_t{c.blocks} * 1024 - c.end - c.start);
        float plane[128];
        float* planes[1] = {plane};
        int64_t total = 0;
        int32_t last = 0;
        int32_t firstBlock = -1;
        for (uint32_t b = 0; b < c.blocks; ++b) {
            ASSERT_EQ(decoder->AcceptBlock(stream.data() + headerSize + b * blockSize, blockSize, nullptr, 0,
                                           &consumed),
                      audio::kHcaBlockAccepted);
            while (!decoder->NeedsBlock()) {
                const int32_t n = decoder->DecodeSubframe(planes, 1, 128);
                ASSERT_GE(n, 0);
                // Subframes that are trimmed away entirely return 0, so only counts above zero may
                // set the first block or the last count.
                if (n > 0 && firstBlock < 0) firstBlock = static_cast<int32_t>(b);
                if (n > 0) last = n;
                total += n;
            }
        }
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(last, c.lastCount);
        EXPECT_EQ(firstBlock, static_cast<int32_t>(c.firstProducingBlock));
        EXPECT_TRUE(decoder->HasEnded());
    }
}

TEST(HcaRoundTrip, EncodedStreamsDecodeToTheirInput) {
    struct Case {
        const char* name;
        uint32_t channels;
        std::vector<float> pcm;
        double floorDb;
    } const kCases[] = {
        {"1 kHz sine", 1, Tone(1, 48000, {1000}), 60.0},
        {"two-tone stereo", 2, Tone(2, 48000, {440, 2500}, 0.4), 60.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        datakit::HcaEncodeOptions options;
        options.channels = c.channels;
        const std::vector<uint8_t> stream = datakit::EncodeHca(c.pcm.data(), c.pcm.size() / c.channels, options);
        ASSERT_FALSE(stream.empty());
        uint32_t channels = 0;
        const std::vector<float> decoded = datakit::DecodeHcaForCheck(stream, &channels);
        ASSERT_EQ(channels, c.channels);
        // Equal lengths show that the samples added by the encoder were trimmed; a shift left at
        // the start would also ruin the ratio measured below.
        ASSERT_EQ(decoded.size(), c.pcm.size());
        for (uint32_t ch = 0; ch < c.channels; ++ch) EXPECT_GT(Snr(c.pcm, decoded, c.channels, ch), c.floorDb) << ch;
    }
}

// A stream of `blocks` blocks of random bits (sync word and CRC set) under
// the spec's header: every code, escape and resolution turns up, and blocks
// that declare more than they hold, among them.
std::vector<uint8_t> RandomBlocks(HcaHeaderSpec spec, uint32_t blocks, uint32_t seed) {
    spec.fields.blockCount = blocks;
    std::vector<uint8_t> stream = datakit::WriteHcaHeader(spec);
    // The output of mt19937 is fixed by the C++ standard for a given seed, so these streams are
    // the same on each platform. The standard distributions carry no such promise, which is why
    // the bytes come straight from the generator.
    std::mt19937 random(seed);
    const uint32_t size = spec.fields.blockSize;
    for (uint32_t b = 0; b < blocks; ++b) {
        std::vector<uint8_t> block(size);
        for (uint8_t& byte : block) byte = static_cast<uint8_t>(random() >> 24);
        block[0] = block[1] = 0xFF;
        // The checksum covers everything but its own two bytes and is written last, after the sync
        // word is in place. Blocks therefore pass acceptance and the random bits reach the
        // unpacking code.
        const uint16_t crc = audio::HcaCrc16(block.data(), size - 2);
        block[size - 2] = static_cast<uint8_t>(crc >> 8);
        block[size - 1] = static_cast<uint8_t>(crc);
        stream.insert(stream.end(), block.begin(), block.end());
    }
    return stream;
}

// FNV-1a over the bits of every sample the codec gives, plane after plane
// of each call.
uint64_t DecodedDigest(const std::vector<uint8_t>& stream, size_t* samples, size_t* audible) {
    audio::HcaHeader header;
    EXPECT_EQ(audio::ParseHeader(stream.data(), stream.size(), &header), audio::kHcaHeaderParsed);
    auto codec = HcaCodec::Create(header.channels);
    std::vector<std::vector<float>> planes(header.channels, std::vector<float>(1024));
    std::vector<float*> pointers;
    for (auto& plane : planes) pointers.push_back(plane.data());
    uint64_t digest = 14695981039346656037ull;
    *samples = 0;
    *audible = 0;
    size_t position = 0;
    // This loop follows only the consumed bytes and never jumps to a block, so it suits streams
    // without a loop. A step that fails, or that neither consumes, produces nor asks for a block,
    // ends it early; the caller notices by the sample count.
    for (int guard = 0; guard < 100000 && !codec->HasEnded(); ++guard) {
        const HcaCodec::Step step = codec->Decode(stream.data() + position, stream.size() - position, nullptr, 0,
                                                  pointers.data(), header.channels, 1024);
        if (step.result != 0 || (step.consumed == 0 && step.produced == 0 && step.feedFromBlock < 0)) break;
        position += step.consumed;
        for (const auto& plane : planes) {
            for (uint32_t i = 0; i < step.produced; ++i) {
                uint32_t bits;
                std::memcpy(&bits, &plane[i], 4);
                *audible += plane[i] != 0.0f ? 1 : 0;
                // Bytes are taken lowest first by shifting, so the digest does not depend on the
                // machine's byte order. With several channels it does depend on the call size and
                // the plane order, because each call's planes are mixed in one after another.
                for (int k = 0; k < 4; ++k) digest = (digest ^ ((bits >> (8 * k)) & 0xFF)) * 1099511628211ull;
            }
        }
        *samples += step.produced;
    }
    return digest;
}

// The decoder's output is pinned bit for bit: a faster transform or reader
// must give exactly the samples these digests were recorded from.
TEST(HcaDecoding, OutputMatchesTheRecordedDigestsBitForBit) {
    datakit::HcaEncodeOptions stereo;
    stereo.channels = 2;
    const std::vector<float> tone = Tone(2, 48000, {440, 3100}, 0.4);
    // Each random layout has its own band split. Here 128 - 100 - 20 = 8 bands are rebuilt in
    // groups of 3, which do not divide evenly; the five-channel layout rebuilds 16 in groups of 4,
    // and the mono one 32 in groups of 8.
    HcaHeaderSpec intensity = SmallSpec(2, 128, 100, 20, 3, 0x200);
    HcaHeaderSpec fiveChannels = SmallSpec(5, 120, 80, 24, 4, 0x500);
    fiveChannels.fields.channelConfig = 1;
    const HcaHeaderSpec monoHfr = SmallSpec(1, 128, 96, 0, 8, 0x180);
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        size_t samples;
        uint64_t digest;
    };
    // The first digest also depends on the encoder, so a change there can move it while the
    // decoder stays the same. The random rows do not pass through the encoder.
    const Case kCases[] = {
        {"encoded stereo tone", datakit::EncodeHca(tone.data(), tone.size() / 2, stereo), 48000,
         0x757965540c1d8fadull},
        {"random stereo with intensity and rebuilt highs", RandomBlocks(intensity, 24, 7), 24 * 1024,
         0xd2e276a28b7ebeb8ull},
        {"random five channels, two stereo pairs", RandomBlocks(fiveChannels, 12, 11), 12 * 1024,
         0xeb77cdd541d79bdcull},
        {"random mono with rebuilt highs", RandomBlocks(monoHfr, 24, 13), 24 * 1024, 0x1e82dbf00225ee4full},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.stream.empty());
        size_t samples = 0, audible = 0;
        const uint64_t digest = DecodedDigest(c.stream, &samples, &audible);
        // The full count is expected even for the random streams, since a block that fails still
        // yields its samples as silence.
        EXPECT_EQ(samples, c.samples);
        EXPECT_GT(audible, samples / 2) << "mostly sound, not failed blocks (" << audible << " of " << samples << ")";
        EXPECT_EQ(digest, c.digest) << std::hex << "0x" << digest;
    }
}

TEST(HcaCodecLoop, LoopLengthRestartAndStartFolding) {
    // A stream of another encoder: blocks 2 to 4 loop with no start offset
    // or end padding.
    datakit::HcaEncodeOptions options;
    options.samplesAddedAtStart = 0;
    const std::vector<float> pcm = Tone(1, 6 * 1024, {1000});
    const std::vector<uint8_t> stream = WithLoopChunk(datakit::EncodeHca(pcm.data(), 6 * 1024, options), 2, 0, 4, 0);
    audio::HcaHeader header;
    ASSERT_EQ(audio::ParseHeader(stream.data(), stream.size(), &header), 0);

    // Plays from a start sample and notes two moments: the first call, which reads the header and
    // places the start, and the first call made after the decoder has ended, which restarts the
    // loop.
    auto run = [&](int64_t startSample, std::vector<float>* out, int64_t* firstSkip, int64_t* firstFeed,
                   int32_t* loopFeed, int64_t* loopRemaining) {
        auto codec = HcaCodec::Create(1);
        codec->SetStartSample(startSample);
        float plane[1024];
        float* planes[1] = {plane};
        size_t position = 0;
        *loopFeed = -1;
        for (int guard = 0; guard < 1000 && out->size() < 9000; ++guard) {
            // Both states are read before Decode, because the call itself changes them: the header
            // appears and the ended decoder is wound back.
            const bool hadHeader = codec->HasHeader();
            const bool ended = codec->HasHeader() && codec->Decoder().HasEnded();
            const HcaCodec::Step step =
                codec->Decode(stream.data() + position, stream.size() - position, nullptr, 0, planes, 1, 1024);
            ASSERT_EQ(step.result, 0);
            position += step.consumed;
            if (!hadHeader) {
                *firstSkip = codec->Decoder().SamplesToSkip();
                *firstFeed = step.feedFromBlock;
            } else if (ended && *loopFeed < 0) {
                *loopFeed = static_cast<int32_t>(step.feedFromBlock);
                *loopRemaining = codec->Decoder().SamplesRemaining();
                EXPECT_EQ(codec->Decoder().SamplesToSkip(), 0);
            }
            if (step.feedFromBlock >= 0) position = header.headerSize + step.feedFromBlock * header.blockSize;
            out->insert(out->end(), plane, plane + step.produced);
        }
        EXPECT_EQ(codec->LoopLength(), 3072);
    };
    std::vector<float> whole;
    int64_t skip = 0, feed = 0, remaining = 0;
    int32_t loopFeed = 0;
    run(0, &whole, &skip, &feed, &loopFeed, &remaining);
    // Blocks 2 to 4 inclusive hold 3 * 1024 = 3072 samples, from 2048 up to 5120. The whole loop
    // is still left after the restart call, so that call rewinds without producing anything.
    EXPECT_EQ(loopFeed, 2);
    EXPECT_EQ(remaining, 3072);
    ASSERT_GE(whole.size(), 5120u + 3072u);
    // After the loop end the loop start plays again; restarting at offset 0
    // without the subframe before it, its first subframe differs.
    for (size_t i = 0; i + 128 < 3072; i += 97) EXPECT_NEAR(whole[5120 + 128 + i], whole[2048 + 128 + i], 0.02) << i;

    // A start beyond the loop end folds into the loop: 10000 plays 3856.
    std::vector<float> folded;
    run(10000, &folded, &skip, &feed, &loopFeed, &remaining);
    // 10000 lies 4880 past the loop end; modulo 3072 that is 1808, and 2048 + 1808 = 3856. This
    // falls into block 3, 3856 - 3 * 1024 = 784 samples in.
    EXPECT_EQ(feed, 3);
    EXPECT_EQ(skip, 784);
    ASSERT_GT(folded.size(), 100u);
    // The tolerance can be much tighter than at the loop restart: the 784 skipped samples are
    // decoded first, so the overlap from the preceding subframe is already there.
    for (size_t i = 0; i < 100; ++i) EXPECT_NEAR(folded[i], whole[3856 + i], 1e-4) << i;
}

// Our encoder puts every loop start 128 samples into its block (moving the
// block boundary), so each wrap replays the first pass's loop sample for
// sample; the restart honours the header's start offset.
TEST(HcaCodecLoop, EncodedLoopsWrapSampleExactly) {
    // The added samples bring the loop start to 128 past a block boundary: 900 + 252 = 1152 = 1024
    // + 128, and 2000 + 176 = 2176 = 2048 + 128. The subframe ahead of the start then lies in the
    // same block and fills the overlap on each restart.
    struct Case {
        const char* name;
        uint32_t loopStart, loopEnd;
        uint32_t addedAtStart;  // what the encoder must have written
    } const kCases[] = {
        {"start near a block's end", 900, 7000, 252},
        {"start early in a block", 2000, 6500, 176},
        {"start already past 128", 600, 5000, 552},
        {"start at the first sample", 0, 4096, 128},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The input goes on for 700 samples after the loop end, so a wrap that came too late would
        // play them.
        const size_t frames = c.loopEnd + 700;
        datakit::HcaEncodeOptions options;
        options.loop = true;
        options.loopStart = c.loopStart;
        options.loopEnd = c.loopEnd;
        const std::vector<float> pcm = Tone(1, frames, {733});
        const std::vector<uint8_t> stream = datakit::EncodeHca(pcm.data(), frames, options);
        ASSERT_FALSE(stream.empty());
        audio::HcaHeader h;
        ASSERT_EQ(audio::ParseHeader(stream.data(), stream.size(), &h), 0);
        EXPECT_EQ(h.samplesAddedAtStart, c.addedAtStart);
        EXPECT_EQ(h.loopStartOffset, 128u);
        // Header positions count from the first coded sample, so the added samples are taken off
        // to return to the input's positions.
        EXPECT_EQ(int64_t{h.loopStartBlock} * 1024 + h.loopStartOffset - h.samplesAddedAtStart, c.loopStart);
        // The end block is inclusive, hence the + 1. An end at 7000 with 252 added is coded sample
        // 7252, which is block 7 with a padding of 8192 - 7252 = 940.
        EXPECT_EQ((int64_t{h.loopEndBlock} + 1) * 1024 - h.loopEndPadding - h.samplesAddedAtStart, c.loopEnd);

        const size_t length = c.loopEnd - c.loopStart;
        const std::vector<float> played = PlayMono(stream, c.loopEnd + 3 * length);
        // The size must match exactly, so the call that completes the third wrap has to stop at
        // the loop end and not run on into a fourth.
        ASSERT_EQ(played.size(), c.loopEnd + 3 * length);
        // The first pass is the input, as closely as the codec goes.
        for (size_t i = 0; i < c.loopEnd; i += 61) ASSERT_NEAR(played[i], pcm[i], 0.01) << i;
        for (size_t wrap = 1; wrap <= 3; ++wrap) {
            const size_t at = c.loopEnd + (wrap - 1) * length;
            for (size_t i = 0; i < length; ++i) {
                // Exact float equality is meant: a restart decodes the same blocks with the same
                // overlap, so even rounding must repeat. All wraps are compared with the first
                // pass, so small drift cannot build up unseen.
                ASSERT_EQ(played[at + i], played[c.loopStart + i]) << "wrap " << wrap << ", sample " << i;
            }
        }
    }
}

// The decoded length is what the header says: blocks less the samples added
// at the start and at the end, through the codec as a voice runs it.
TEST(HcaCodecTrim, DecodedLengthFollowsTheHeadersAddedSamples) {
    const std::vector<float> pcm = Tone(1, 5000, {440});
    datakit::HcaEncodeOptions atZero;
    atZero.samplesAddedAtStart = 0;
    std::vector<uint8_t> handMade = datakit::EncodeHca(pcm.data(), 3 * 1024, atZero);
    {
        // Another encoder's header: 3 blocks, 100 samples added at the end.
        HcaHeaderSpec spec;
        ASSERT_EQ(audio::ParseHeader(handMade.data(), handMade.size(), &spec.fields), 0);
        // This is the length of the header being replaced, needed to find the first block in the
        // old bytes. Only the trim at the end changes; the coded blocks are carried over as they
        // are.
        const uint32_t headerSize = spec.fields.headerSize;
        spec.fields.samplesAddedAtEnd = 100;
        std::vector<uint8_t> out = datakit::WriteHcaHeader(spec);
        out.insert(out.end(), handMade.begin() + headerSize, handMade.end());
        handMade = out;
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        int64_t expected;
    } const kCases[] = {
        {"encoded, 1000 samples", datakit::EncodeHca(pcm.data(), 1000, {}), 1000},
        {"encoded, 5000 samples", datakit::EncodeHca(pcm.data(), 5000, {}), 5000},
        {"another encoder's header, 100 at the end", handMade, 2972},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        audio::HcaHeader h;
        ASSERT_EQ(audio::ParseHeader(c.stream.data(), c.stream.size(), &h), 0);
        // Without samples added at the end, the comparison below would hold even if the end trim
        // were ignored.
        ASSERT_GT(h.samplesAddedAtEnd, 0u);
        const int64_t fromHeader = int64_t{h.blockCount} * 1024 - h.samplesAddedAtStart - h.samplesAddedAtEnd;
        EXPECT_EQ(fromHeader, c.expected);
        // The limit of 1 << 20 samples is far beyond the longest row, so playback stops because
        // the codec reports its end, and the size is the true decoded length.
        EXPECT_EQ(static_cast<int64_t>(PlayMono(c.stream, 1 << 20).size()), fromHeader);
    }
}

TEST(HcaCodecErrors, BadHeaderAndUnknownCipherAreRefused) {
    formatstest::FormatTraceCapture trace;
    // Message counts below run on across both parts of the test: one after the bad version, still
    // one after the call with too little room, two after the unknown cipher.
    g_kitMessages.clear();
    const audio::KitMessageFn previous = audio::SetKitMessageHandler(&CaptureKitMessage);
    float plane[128];
    float* planes[1] = {plane};
    {
        HcaHeaderSpec spec = SmallSpec(1, 128, 128, 0, 0, 256);
        spec.version = 0x0300;
        const std::vector<uint8_t> bytes = datakit::WriteHcaHeader(spec);
        auto codec = HcaCodec::Create(1);
        const HcaCodec::Step step = codec->Decode(bytes.data(), bytes.size(), nullptr, 0, planes, 1, 128);
        EXPECT_EQ(step.result, -2);
        ASSERT_EQ(g_kitMessages.size(), 1u);
        EXPECT_EQ(g_kitMessages[0], "E2009100101:Failed to decode HCA header.");
        // Too little room: nothing happens at all.
        EXPECT_EQ(codec->Decode(bytes.data(), bytes.size(), nullptr, 0, planes, 1, 127).result, 0);
        EXPECT_EQ(g_kitMessages.size(), 1u);
    }
    {
        HcaHeaderSpec spec = SmallSpec(1, 128, 128, 0, 0, 256);
        // The header is well formed except for a cipher type the decoder does not know. The result
        // code is the same as for the bad version, so the trace line is what tells the two causes
        // apart.
        spec.fields.cipherType = 56;
        const std::vector<uint8_t> bytes = datakit::WriteHcaHeader(spec);
        auto codec = HcaCodec::Create(1);
        EXPECT_EQ(codec->Decode(bytes.data(), bytes.size(), nullptr, 0, planes, 1, 128).result, -2);
        EXPECT_TRUE(trace.Contains("cipher type 56"));
        EXPECT_EQ(g_kitMessages.size(), 2u);
    }
    audio::SetKitMessageHandler(previous);
}
