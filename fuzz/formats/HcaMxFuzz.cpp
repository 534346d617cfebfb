// Arbitrary bytes as HCA-MX streams played through the mixers: the first
// six bytes choose the configuration (mixers, voice slots, input and output
// channels, the renderer's buffering), how many voices play (one to three,
// each on a mixer of its own choosing, looping or not, with its levels) and
// how many server frames run (up to 48); the rest is the stream every voice
// starts with, its header bytes first and the rest queued in pieces whose
// size the input's bytes choose. A configuration is refused or made; a voice
// that cannot start says so with its error flag; the mixers step their
// voices and hand on only whole buffers of as many planes as they have
// output channels, and never more samples than a buffer holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "formats/Hca.h"
#include "formats/HcaMx.h"
#include "fuzz/SeedFiles.h"
#include "tools/datakit/hca/HcaWriter.h"

namespace {

// Takes every buffer and gives them all back after each server frame.
class Output final : public audio::HcaMxOutput {
public:
    bool Submit(audio::HcaMxMixer& mixer, uint32_t buffer, const float* const* planes, uint32_t frames) override {
        if (frames == 0 || frames > mixer.BufferFrames() || !planes) std::abort();
        for (uint32_t c = 0; c < outputs; ++c) {
            if (!planes[c]) std::abort();
            for (uint32_t i = 0; i < frames; ++i) sink += std::isfinite(planes[c][i]) ? 0 : 1;
        }
        held.push_back({&mixer, buffer});
        return true;
    }
    void ReleaseAll() {
        const auto taken = held;
        held.clear();
        for (const auto& [mixer, buffer] : taken) mixer->ReleaseBuffer(buffer);
    }
    uint32_t outputs = 0;
    uint64_t sink = 0;
    std::vector<std::pair<audio::HcaMxMixer*, uint32_t>> held;
};

constexpr size_t kSettings = 6;

void Seed(const char* name, std::vector<uint8_t> settings, const std::vector<uint8_t>& stream) {
    settings.insert(settings.end(), stream.begin(), stream.end());
    fuzzseeds::WriteSeed(name, settings);
}

std::vector<uint8_t> Tone(uint32_t channels, size_t frames, bool loop) {
    std::vector<float> pcm(frames * channels);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<float>(0.4 * std::sin(0.03 * static_cast<double>(i / channels) * (1 + i % channels)));
    datakit::HcaEncodeOptions options;
    options.channels = channels;
    options.loop = loop;
    options.loopStart = loop ? 256 : 0;
    options.loopEnd = loop ? static_cast<uint32_t>(frames) : 0;
    return datakit::EncodeHca(pcm.data(), frames, options);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Seed("mono.bin", {0, 1, 1, 0, 0, 16}, Tone(1, 4096, false));
    Seed("stereo_loop.bin", {1, 3, 5, 1, 0x15, 40}, Tone(2, 3000, true));
    Seed("two_voices.bin", {0, 2, 1, 5, 0x2A, 24}, Tone(2, 2048, false));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSettings) return 0;
    audio::HcaMxConfig config;
    config.numMixers = 1 + data[0] % 2;
    config.maxVoices = 1 + data[1] % 4;
    config.maxInputChannels = 1 + data[2] % 8;
    config.outputChannels = 1 + data[3] % 8;
    config.soundRendererType = 1 + (data[3] >> 7);
    const int32_t voices = 1 + data[4] % 3;
    const int32_t frames = 1 + data[5] % 48;
    const uint8_t* stream = data + kSettings;
    const size_t streamSize = size - kSettings;
    if (audio::HcaMxWorkSize(config) < 0) return 0;
    Output output;
    output.outputs = static_cast<uint32_t>(config.outputChannels);
    audio::HcaMxSystem system;
    if (!system.Initialize(config, config.serverFrequency, &output)) return 0;
    audio::HcaHeader header;
    const bool parsed = audio::ParseHeader(stream, streamSize, &header) == 0 && header.headerSize <= streamSize;
    const size_t headerSize = parsed ? header.headerSize : streamSize;
    std::vector<std::unique_ptr<audio::HcaMxVoice>> playing;
    for (int32_t v = 0; v < voices; ++v) {
        const uint32_t channels = 1 + (data[4] >> (2 + v)) % 2 + (parsed ? header.channels - 1 : 0);
        std::unique_ptr<audio::HcaMxVoice> voice = audio::HcaMxVoice::Create(system, channels > 8 ? 8 : channels);
        if (!voice) continue;
        voice->SetLooping((data[4] >> (5 + v % 3)) & 1);
        if (!voice->Start(stream, headerSize, v % config.numMixers)) {
            if (!voice->HasError()) std::abort();
            continue;
        }
        // The rest in pieces of 1 to 4096 bytes, as a file reader's would come.
        size_t at = headerSize;
        size_t piece = 1 + (data[1] * 61 + v * 17) % 4096;
        while (at < streamSize) {
            const size_t n = streamSize - at < piece ? streamSize - at : piece;
            voice->Queue(stream + at, n);
            at += n;
            piece = 1 + (piece * 31 + stream[at - 1]) % 4096;
        }
        voice->EndOfData();
        float gains[64];
        for (size_t i = 0; i < 64; ++i) gains[i] = static_cast<float>((i * 7 + data[2]) % 5) / 4.0f;
        voice->SetLevels(gains, channels > 8 ? 8 : channels, static_cast<uint32_t>(config.outputChannels));
        playing.push_back(std::move(voice));
    }
    for (int32_t frame = 0; frame < frames; ++frame) {
        system.Step();
        output.ReleaseAll();
        for (const std::unique_ptr<audio::HcaMxVoice>& voice : playing) output.sink += voice->Time() >= -1 ? 0 : 1;
    }
    playing.clear();
    system.Finalize();
    return 0;
}
