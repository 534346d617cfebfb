// The mixing variant: configuration checks, voice starts and their refusals,
// the spectral mix against the plain decoder's output, the tail, the band
// range, the alternating slot order, loops, and the output buffers.
#include "formats/HcaMx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/KitMessage.h"
#include "tests/formats/FormatsTestSupport.h"
#include "tools/datakit/hca/HcaWriter.h"

using audio::HcaMxConfig;
using audio::HcaMxMixer;
using audio::HcaMxSystem;
using audio::HcaMxVoice;

namespace {

std::vector<float> MxTone(uint32_t channels, size_t frames, std::initializer_list<double> hz, double amplitude = 0.5) {
    std::vector<float> out(frames * channels);
    const std::vector<double> f(hz);
    for (size_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < channels; ++c) {
            out[i * channels + c] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * f[c] * i / 48000.0));
        }
    }
    return out;
}

std::vector<uint8_t> MxStream(const std::vector<float>& pcm, uint32_t channels, datakit::HcaEncodeOptions options = {}) {
    options.channels = channels;
    return datakit::EncodeHca(pcm.data(), pcm.size() / channels, options);
}

// Takes every full buffer, keeps its samples per channel, and gives the
// buffers back after each block (or keeps them, to fill the mixer up).
class Recorder final : public audio::HcaMxOutput {
public:
    explicit Recorder(uint32_t channels) : planes(channels) {}
    bool Submit(HcaMxMixer& mixer, uint32_t buffer, const float* const* p, uint32_t frames) override {
        if (refuse) return false;
        for (size_t c = 0; c < planes.size(); ++c) planes[c].insert(planes[c].end(), p[c], p[c] + frames);
        held.push_back({&mixer, buffer});
        ++submitted;
        return true;
    }
    void ReleaseAll() {
        const auto taken = held;
        held.clear();
        for (const auto& [mixer, buffer] : taken) mixer->ReleaseBuffer(buffer);
    }
    std::vector<std::vector<float>> planes;
    std::vector<std::pair<HcaMxMixer*, uint32_t>> held;
    bool refuse = false;
    int submitted = 0;
};

// A system of one mixer that hands on every block at once (one buffer of
// 128 samples), with two output channels unless said otherwise.
struct MxRig {
    explicit MxRig(HcaMxConfig c = {}, bool blockBuffers = true) : config(c), recorder(static_cast<uint32_t>(c.outputChannels)) {
        if (blockBuffers) config.soundRendererType = 1;
        recorder = Recorder(static_cast<uint32_t>(config.outputChannels));
        EXPECT_TRUE(system.Initialize(config, config.serverFrequency, &recorder));
    }
    static HcaMxConfig Stereo() {
        HcaMxConfig c;
        c.outputChannels = 2;
        return c;
    }
    HcaMxMixer& Mixer() { return *system.Mixer(0); }
    // Runs blocks, giving the buffers back after each.
    void Blocks(int count) {
        for (int i = 0; i < count; ++i) {
            Mixer().RunBlock();
            recorder.ReleaseAll();
        }
    }
    // A voice playing the whole stream (queued at once).
    std::unique_ptr<HcaMxVoice> Play(const std::vector<uint8_t>& stream, uint32_t channels, std::vector<float> gains) {
        std::unique_ptr<HcaMxVoice> voice = HcaMxVoice::Create(system, channels);
        audio::HcaHeader h;
        EXPECT_EQ(audio::ParseHeader(stream.data(), stream.size(), &h), 0);
        EXPECT_TRUE(voice->Start(stream.data(), h.headerSize, 0));
        voice->Queue(stream.data() + h.headerSize, stream.size() - h.headerSize);
        voice->EndOfData();
        if (!gains.empty()) voice->SetLevels(gains.data(), channels, static_cast<uint32_t>(config.outputChannels));
        return voice;
    }
    HcaMxConfig config;
    Recorder recorder;
    HcaMxSystem system;
};

}  // namespace

TEST(HcaMxConfiguration, RefusedConfigurationsAndSizes) {
    formatstest::KitMessageCapture messages;
    struct Case {
        const char* name;
        void (*edit)(HcaMxConfig&);
        const char* message;
    } const kCases[] = {
        {"any renderer", [](HcaMxConfig& c) { c.soundRendererType = 0; },
         "E2014033102:CRIATOM_SOUND_RENDERER_ANY is not available."},
        {"negative voices", [](HcaMxConfig& c) { c.maxVoices = -1; }, "E2010021561:Invalid parameter."},
        {"no output channels", [](HcaMxConfig& c) { c.outputChannels = 0; }, "E2010021561:Invalid parameter."},
        {"no server frames", [](HcaMxConfig& c) { c.serverFrequency = 0.5f; }, "E2010021561:Invalid parameter."},
        {"nine mixers", [](HcaMxConfig& c) { c.numMixers = 9; },
         "E2011013101:Too many mixers. (num_mixers needs to be 8 or less.)"},
        {"nine outputs", [](HcaMxConfig& c) { c.outputChannels = 9; },
         "E2010020550:The number of output channels need to be 8 and below."},
        {"nine inputs", [](HcaMxConfig& c) { c.maxInputChannels = 9; },
         "E2012032391:The number of input channels need to be 8 and below."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        HcaMxConfig config;
        c.edit(config);
        EXPECT_EQ(audio::HcaMxWorkSize(config), -1);
        EXPECT_EQ(messages.Messages(), std::vector<std::string>{c.message});
        Recorder recorder(2);
        HcaMxSystem system;
        EXPECT_FALSE(system.Initialize(config, config.serverFrequency, &recorder));
        EXPECT_TRUE(messages.Has("E2011042803:Failed to create HCA mixer."));
        EXPECT_FALSE(system.IsInitialized());
    }
    HcaMxConfig none;
    none.maxVoices = 0;
    EXPECT_EQ(audio::HcaMxWorkSize(none), 8);
    EXPECT_GT(audio::HcaMxWorkSize(HcaMxConfig{}), 8);

    messages.Clear();
    Recorder recorder(6);
    HcaMxSystem system;
    EXPECT_FALSE(system.Initialize(HcaMxConfig{}, 30.0f, &recorder));
    EXPECT_TRUE(messages.Has("E2010061032:Invalid HCA-MX server frequency. Set same frequency as Atom library's."));
    system.Finalize();
    EXPECT_TRUE(messages.Has("E2011013104:HCA Mixer has been finalized before initialization."));
    // The defaults: ten blocks a frame into four buffers of a frame and a
    // half (1,200 bytes a channel, in 512-byte units: 384 samples).
    ASSERT_TRUE(system.Initialize(HcaMxConfig{}, 60.0f, &recorder));
    EXPECT_EQ(system.MixerCount(), 1);
    EXPECT_EQ(system.Mixer(0)->BlocksPerFrame(), 10u);
    EXPECT_EQ(system.Mixer(0)->BufferCount(), 4u);
    EXPECT_EQ(system.Mixer(0)->BufferFrames(), 384u);
    EXPECT_FALSE(system.Initialize(HcaMxConfig{}, 60.0f, &recorder));
    EXPECT_TRUE(messages.Has("E2011013103:HCA Mixer has been initialized twice."));
    MxRig other;
    EXPECT_EQ(other.Mixer().BufferCount(), 1u);
    EXPECT_EQ(other.Mixer().BufferFrames(), 128u);
}

TEST(HcaMxVoiceStart, StreamsTheMixerCannotTakeAreRefused) {
    formatstest::KitMessageCapture messages;
    const std::vector<float> mono = MxTone(1, 4096, {440});
    const std::vector<float> three = MxTone(3, 4096, {440, 550, 660});
    datakit::HcaEncodeOptions at44k;
    at44k.sampleRate = 44100;
    struct Case {
        const char* name;
        uint32_t voiceChannels;
        std::vector<uint8_t> stream;
        int32_t mixer;
        const char* message;  // "" accepted
    } const kCases[] = {
        {"mono on a stereo mixer", 1, MxStream(mono, 1), 0, ""},
        {"another rate", 1, MxStream(mono, 1, at44k), 0,
         "E2010031002:The sampling rate of audio data (44100 Hz) is not same as mixer's (48000 Hz)."},
        {"three channels", 2, MxStream(three, 3), 0,
         "E2010031001:The number of audio channels (3 ch) is not same as mixer's (2 ch)."},
        {"a voice wider than the mixer", 3, MxStream(mono, 1), 0,
         "E2010062910:The number of voice's channels is greater than mixer's."},
        {"no such mixer", 1, MxStream(mono, 1), 4, "E2011020410:Invalid parameter."},
        {"not a header", 1, std::vector<uint8_t>(96, 0x11), 0, "E2010020850:Failed to decode HCA-MX header. (err = 10)"},
        {"no buffer", 1, {}, 0, "E2012031301:Invalid parameter."},
    };
    MxRig rig;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        std::unique_ptr<HcaMxVoice> voice = HcaMxVoice::Create(rig.system, c.voiceChannels);
        ASSERT_NE(voice, nullptr);
        const bool started = voice->Start(c.stream.empty() ? nullptr : c.stream.data(), c.stream.size(), c.mixer);
        EXPECT_EQ(started, !*c.message);
        EXPECT_EQ(voice->HasError(), !!*c.message);
        EXPECT_EQ(voice->IsPlaying(), started);
        if (*c.message) {
            EXPECT_TRUE(messages.Has(c.message)) << testing::PrintToString(messages.Messages());
        }
    }
    // Slots run out; a voice not connected cannot be paused or levelled.
    messages.Clear();
    HcaMxConfig one;
    one.maxVoices = 1;
    MxRig small(one);
    const std::vector<uint8_t> stream = MxStream(mono, 1);
    auto first = HcaMxVoice::Create(small.system, 1);
    auto second = HcaMxVoice::Create(small.system, 1);
    EXPECT_TRUE(first->Start(stream.data(), stream.size(), 0));
    EXPECT_FALSE(second->Start(stream.data(), stream.size(), 0));
    EXPECT_TRUE(messages.Has("E2010020413:Failed to connect to mixer. (Increase max_players of CriAtomHcaMxConfig)"));
    auto loose = HcaMxVoice::Create(small.system, 1);
    loose->Pause(true);
    EXPECT_TRUE(messages.Has("E2011020421:Specified voice is not connected to mixer."));
    const float gain = 1.0f;
    loose->SetLevels(&gain, 1, 1);
    EXPECT_TRUE(messages.Has("E2011020422:Specified voice is not connected to mixer."));
    EXPECT_TRUE(loose->HasError());
    // A voice that goes frees its slot.
    first.reset();
    EXPECT_TRUE(second->Start(stream.data(), stream.size(), 0));

    HcaMxSystem uninitialised;
    messages.Clear();
    EXPECT_EQ(HcaMxVoice::Create(uninitialised, 1), nullptr);
    EXPECT_TRUE(messages.Has("E2010042011:Need to initialize HCA-MX."));
}

// One voice: its spectra, mixed and transformed once, are the plain
// decoder's samples times the gains, after the first subframe (which the
// mixer cannot prime) and for exactly the stream's length in whole
// subframes; then the voice finishes.
TEST(HcaMxMixing, OneVoiceIsTheDecodedStreamTimesItsGains) {
    const std::vector<float> pcm = MxTone(1, 9000, {523});
    const std::vector<uint8_t> stream = MxStream(pcm, 1);
    const std::vector<float> decoded = datakit::DecodeHcaForCheck(stream);
    ASSERT_EQ(decoded.size(), 9000u);
    struct Case {
        const char* name;
        std::vector<float> gains;
        float left, right;
    } const kCases[] = {
        {"half and a quarter", {0.5f, 0.25f}, 0.5f, 0.25f},
        {"gains of 1 and more add unscaled", {2.0f, 1.0f}, 1.0f, 1.0f},
        {"gains never set", {}, 0.0f, 0.0f},
        // 2^-24 adds nothing audible and is skipped; twice that is mixed.
        {"negligible gains", {1.0f / 16777216.0f, 1.0f / 8388608.0f}, 0.0f, 1.0f / 8388608.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MxRig rig(MxRig::Stereo());
        auto voice = rig.Play(stream, 1, c.gains);
        int blocks = 0;
        while (voice->GetState() != HcaMxVoice::State::Finished && blocks < 200) {
            rig.Blocks(1);
            ++blocks;
        }
        EXPECT_EQ(voice->GetState(), HcaMxVoice::State::Finished);
        // 9,000 samples are 71 whole subframes.
        EXPECT_EQ(voice->Time(), 8 * 1024);
        const std::vector<float>& left = rig.recorder.planes[0];
        const std::vector<float>& right = rig.recorder.planes[1];
        ASSERT_GE(left.size(), 71u * 128u);
        float rightPeak = 0.0f;
        for (size_t i = 128; i < 9000; ++i) {
            ASSERT_NEAR(left[i], c.left * decoded[i], 2e-6) << i;
            ASSERT_NEAR(right[i], c.right * decoded[i], 2e-6) << i;
            if (c.left == 0.0f) {
                ASSERT_EQ(left[i], 0.0f) << i;
            }
            rightPeak = std::max(rightPeak, std::fabs(right[i]));
        }
        EXPECT_EQ(rightPeak > 0.0f, c.right > 0.0f);
    }
}

TEST(HcaMxMixing, TwoVoicesAddUp) {
    const std::vector<uint8_t> a = MxStream(MxTone(1, 6000, {440}), 1);
    const std::vector<uint8_t> b = MxStream(MxTone(2, 6000, {1250, 300}, 0.3), 2);
    const std::vector<float> da = datakit::DecodeHcaForCheck(a);
    const std::vector<float> db = datakit::DecodeHcaForCheck(b);
    MxRig rig(MxRig::Stereo());
    auto va = rig.Play(a, 1, {0.5f, 0.5f});
    auto vb = rig.Play(b, 2, {0.75f, 0.0f, 0.0f, 0.75f});
    rig.Blocks(50);
    const auto& out = rig.recorder.planes;
    ASSERT_GE(out[0].size(), 6000u);
    for (size_t i = 128; i < 6000; ++i) {
        ASSERT_NEAR(out[0][i], 0.5f * da[i] + 0.75f * db[2 * i], 2e-6) << i;
        ASSERT_NEAR(out[1][i], 0.5f * da[i] + 0.75f * db[2 * i + 1], 2e-6) << i;
    }
}

// After the last active voice the mixer decodes and mixes nine more blocks
// (the overlap dies out), then hands on nothing until a voice plays again.
TEST(HcaMxMixing, NineBlocksOfTailAfterTheLastVoice) {
    MxRig rig(MxRig::Stereo());
    rig.Blocks(5);
    EXPECT_EQ(rig.recorder.submitted, 0);
    auto voice = rig.Play(MxStream(MxTone(1, 1024, {440}), 1), 1, {1.0f, 1.0f});
    int activeBlocks = 0;
    while (voice->GetState() != HcaMxVoice::State::Finished) {
        rig.Blocks(1);
        ++activeBlocks;
        ASSERT_LT(activeBlocks, 100);
    }
    EXPECT_EQ(rig.recorder.submitted, activeBlocks);
    EXPECT_EQ(rig.Mixer().TailCounter(), audio::kHcaMxTailBlocks);
    rig.Blocks(30);
    EXPECT_EQ(rig.recorder.submitted, activeBlocks + 9);
    EXPECT_EQ(rig.Mixer().TailCounter(), 0);
}

// With the band-pass at 0 to 12 kHz on a 48 kHz mixer only bins 0 to 63
// are mixed: a 3 kHz tone passes, an 18 kHz one is gone.
TEST(HcaMxMixing, BandPassMixesOnlyItsBins) {
    struct Case {
        const char* name;
        double hz;
        bool passes;
    } const kCases[] = {{"3 kHz", 3000, true}, {"18 kHz", 18000, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MxRig rig(MxRig::Stereo());
        auto voice = rig.Play(MxStream(MxTone(1, 8192, {c.hz}), 1), 1, {1.0f, 1.0f});
        voice->SetBandPass(true, 0.0f, 12000.0f);
        const audio::HcaMxDecoder::Slot* slot = rig.Mixer().Decoder().GetSlot(voice->Slot());
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->startBin, 0u);
        EXPECT_EQ(slot->binCount, 64u);
        rig.Blocks(40);
        double energy = 0;
        for (size_t i = 1024; i < 4096; ++i) energy += rig.recorder.planes[0][i] * double(rig.recorder.planes[0][i]);
        const double rms = std::sqrt(energy / 3072);
        if (c.passes) {
            EXPECT_GT(rms, 0.3);
        } else {
            EXPECT_LT(rms, 1e-3);
        }
        voice->SetBandPass(false, 0.0f, 0.0f);
        EXPECT_EQ(slot->startBin, 0u);
        EXPECT_GE(slot->binCount, 128u);
    }
}

// Cut-offs become bins at 128 / (rate / 2) bins a hertz, rounded half up;
// without the band-pass every coded bin is mixed.
TEST(HcaMxMixing, BandRangeRoundsTheCutOffs) {
    struct Case {
        const char* name;
        bool enabled;
        float lowHz, highHz;
        uint32_t startBin, binCount;
    } const kCases[] = {
        {"just over half a bin rounds up", true, 94.0f, 12000.0f, 1, 63},
        {"just under half a bin rounds down", true, 93.0f, 5000.0f, 0, 27},
        {"both ends rounded", true, 100.0f, 5000.0f, 1, 26},
        {"high below low mixes nothing", true, 8000.0f, 4000.0f, 43, 0},
        {"cut-offs that are not numbers", true, NAN, NAN, 0, 0},
        {"disabled: 0 to the output rate", false, 5000.0f, 6000.0f, 0, 256},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MxRig rig(MxRig::Stereo());
        auto voice = rig.Play(MxStream(MxTone(1, 2048, {440}), 1), 1, {1.0f, 1.0f});
        voice->SetBandPass(c.enabled, c.lowHz, c.highHz);
        const audio::HcaMxDecoder::Slot* slot = rig.Mixer().Decoder().GetSlot(voice->Slot());
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->startBin, c.startBin);
        EXPECT_EQ(slot->binCount, c.binCount);
    }
}

// Slots are visited upwards on even frames and downwards on odd ones. Three
// spectra whose float sum depends on the order show it: 1e-10 + 11 - 11 is 0
// upwards and 1e-10 downwards.
TEST(HcaMxMixing, SlotOrderAlternatesByFrame) {
    auto block = [](uint32_t scaleFactor, int32_t value) {
        datakit::HcaBitWriter w;
        w.Put(0, 9);
        w.Put(0, 7);
        w.Put(6, 3);
        for (int i = 0; i < 128; ++i) w.Put(i == 0 ? scaleFactor : 0, 6);
        for (int s = 0; s < 8; ++s) w.Put(static_cast<uint32_t>(value < 0 ? -2 * value + 1 : 2 * value), 12);
        return w.FinishBlock(256);
    };
    datakit::HcaHeaderSpec spec;
    audio::HcaHeader& f = spec.fields;
    f.channels = 1;
    f.sampleRate = 48000;
    f.blockCount = 1;
    f.blockSize = 256;
    f.minResolution = 1;
    f.maxResolution = 15;
    f.trackCount = 1;
    f.totalBands = f.baseBands = 128;
    const std::vector<uint8_t> header = datakit::WriteHcaHeader(spec);
    const std::vector<uint8_t> blocks[3] = {block(1, 1), block(63, 2047), block(63, -2047)};
    std::unique_ptr<audio::HcaDecoder> decoders[3];
    auto mx = audio::HcaMxDecoder::Create(1, 1, 3);
    for (int v = 0; v < 3; ++v) {
        decoders[v] = audio::HcaDecoder::Create(1, true);
        size_t consumed = 0;
        ASSERT_EQ(decoders[v]->DecodeHeader(header.data(), header.size(), nullptr, 0, &consumed), 0);
        decoders[v]->SetTrim(0, 1 << 20);
        ASSERT_EQ(decoders[v]->AcceptBlock(blocks[v].data(), blocks[v].size(), nullptr, 0, &consumed), 0);
        ASSERT_EQ(mx->Connect(decoders[v].get()), v);
        mx->GetSlot(v)->gains[0][0] = 1.0f;
    }
    float out[128];
    float* planes[1] = {out};
    ASSERT_EQ(mx->DecodeAndMix(planes), 128u);
    for (float v : out) ASSERT_EQ(v, 0.0f);
    ASSERT_EQ(mx->DecodeAndMix(planes), 128u);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.0f);
    EXPECT_LT(peak, 1e-8f);
    EXPECT_EQ(mx->FrameCounter(), 2u);
}

// A looping voice fed its loop's blocks again after the loop end replays the
// loop sample for sample from its second subframe on (the first has no
// overlap of its own in a shared mix).
TEST(HcaMxVoiceLoop, LoopReplaysAfterItsFirstSubframe) {
    constexpr uint32_t kLoopEnd = 5376;  // 42 subframes
    datakit::HcaEncodeOptions options;
    options.loop = true;
    options.loopStart = 0;
    options.loopEnd = kLoopEnd;
    const std::vector<float> pcm = MxTone(1, kLoopEnd + 500, {610});
    const std::vector<uint8_t> stream = MxStream(pcm, 1, options);
    audio::HcaHeader h;
    ASSERT_EQ(audio::ParseHeader(stream.data(), stream.size(), &h), 0);
    ASSERT_EQ(h.samplesAddedAtStart, 128u);
    const size_t loopStart = h.headerSize + size_t{h.loopStartBlock} * h.blockSize;
    const size_t loopEnd = h.headerSize + (size_t{h.loopEndBlock} + 1) * h.blockSize;

    MxRig rig(MxRig::Stereo());
    auto voice = HcaMxVoice::Create(rig.system, 1);
    ASSERT_TRUE(voice->Start(stream.data(), h.headerSize, 0));
    EXPECT_EQ(voice->LoopLength(), kLoopEnd);
    voice->Queue(stream.data() + h.headerSize, loopEnd - h.headerSize);
    for (int wrap = 0; wrap < 3; ++wrap) voice->Queue(stream.data() + loopStart, loopEnd - loopStart);
    const float gains[2] = {1.0f, 0.0f};
    voice->SetLevels(gains, 1, 2);
    rig.Blocks(3 * kLoopEnd / 128);
    EXPECT_TRUE(voice->IsPlaying());
    const std::vector<float>& out = rig.recorder.planes[0];
    ASSERT_GE(out.size(), 3u * kLoopEnd);
    for (size_t i = 128; i < kLoopEnd; i += 7) ASSERT_NEAR(out[i], pcm[i], 0.01) << i;
    for (size_t wrap = 1; wrap <= 2; ++wrap) {
        for (size_t i = 128; i < kLoopEnd; ++i) {
            ASSERT_EQ(out[wrap * kLoopEnd + i], out[i]) << "wrap " << wrap << ", sample " << i;
        }
    }
}

// Full buffers wait while the output refuses them; with every buffer full
// or taken, blocks are skipped (the voices still step), and the order of
// the buffers is kept when the output takes them again.
TEST(HcaMxMixer, BuffersWaitForTheOutputInOrder) {
    HcaMxConfig config = MxRig::Stereo();
    MxRig rig(config, false);
    ASSERT_EQ(rig.Mixer().BufferCount(), 4u);
    const std::vector<float> pcm = MxTone(1, 48000, {700});
    auto voice = rig.Play(MxStream(pcm, 1), 1, {1.0f, 1.0f});
    rig.recorder.refuse = true;
    rig.Mixer().RunFrame();
    rig.Mixer().RunFrame();
    // Four buffers of three blocks hold twelve of the twenty blocks.
    EXPECT_EQ(voice->Time(), 1024);
    rig.recorder.refuse = false;
    rig.Mixer().RunBlock();
    EXPECT_EQ(rig.recorder.submitted, 4);
    rig.recorder.ReleaseAll();
    rig.Mixer().RunFrame();
    rig.recorder.ReleaseAll();
    const std::vector<float> decoded = datakit::DecodeHcaForCheck(MxStream(pcm, 1));
    const std::vector<float>& out = rig.recorder.planes[0];
    ASSERT_GE(out.size(), 12u * 128u);
    for (size_t i = 128; i < out.size(); ++i) ASSERT_NEAR(out[i], decoded[i], 2e-6) << i;
}
