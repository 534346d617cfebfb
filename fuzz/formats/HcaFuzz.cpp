// HCA streams from arbitrary bytes, two ways: the bytes as a whole stream
// through the codec (header, blocks, trims, loops), and the bytes as block
// payloads behind a header whose fields the first bytes choose, each block
// given a valid sync word and CRC so that the bit-stream decoder itself is
// reached.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/Hca.h"
#include "formats/HcaDecoder.h"
#include "tools/datakit/hca/HcaWriter.h"
#include "fuzz/SeedFiles.h"
#include <cmath>

namespace {

void DecodeStream(const uint8_t* data, size_t size, int64_t startSample) {
    std::unique_ptr<audio::HcaCodec> codec = audio::HcaCodec::Create(16);
    codec->SetStartSample(startSample);
    std::vector<float> storage(16 * 1024);
    float* planes[16];
    for (int c = 0; c < 16; ++c) planes[c] = storage.data() + c * 1024;
    size_t position = 0;
    uint32_t headerSize = 0, blockSize = 0;
    for (int step = 0; step < 400 && position < size; ++step) {
        // Split the rest in two pieces to reach the joined paths.
        const size_t rest = size - position;
        const size_t first = rest / 2 + 1 < rest ? rest / 2 + 1 : rest;
        const audio::HcaCodec::Step s =
            codec->Decode(data + position, first, data + position + first, rest - first, planes, 16, 1024);
        if (s.result != 0) return;
        if (codec->HasHeader()) {
            headerSize = codec->Header().headerSize;
            blockSize = codec->Header().blockSize;
        }
        position += s.consumed;
        if (s.feedFromBlock >= 0) position = headerSize + static_cast<uint64_t>(s.feedFromBlock) * blockSize;
        if (s.consumed == 0 && s.produced == 0 && s.feedFromBlock < 0) return;
    }
}

}  // namespace

// The first corpus entries: a mono tone, a looping stereo chord with a
// comment, and a 16-block stream in small blocks.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto tone = [](size_t frames, uint32_t channels) {
        std::vector<int16_t> samples(frames * channels);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(8000.0 * std::sin(0.05 * static_cast<double>(i / channels) * (1 + i % channels)));
        return samples;
    };
    datakit::HcaEncodeOptions mono;
    fuzzseeds::WriteSeed("mono.hca", datakit::EncodeHca(tone(2048, 1), mono));
    datakit::HcaEncodeOptions stereo;
    stereo.channels = 2;
    stereo.loop = true;
    stereo.loopStart = 256;
    stereo.loopEnd = 2048;
    stereo.comment = "seed";
    fuzzseeds::WriteSeed("stereo_loop.hca", datakit::EncodeHca(tone(3000, 2), stereo));
    datakit::HcaEncodeOptions small;
    small.blockSize = 96;
    small.sampleRate = 22050;
    fuzzseeds::WriteSeed("small_blocks.hca", datakit::EncodeHca(tone(1024 * 16, 1), small));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    audio::HcaHeader header;
    audio::ParseHeader(data, size, &header);
    audio::HcaStreamInfo info;
    uint32_t headerSize = 0;
    audio::Probe(data, size, &info, &headerSize);
    DecodeStream(data, size, size > 0 ? data[0] * 97 : 0);

    if (size < 8) return 0;
    datakit::HcaHeaderSpec spec;
    audio::HcaHeader& f = spec.fields;
    f.channels = 1 + data[0] % 4;
    f.sampleRate = 48000;
    f.blockSize = 16 + data[1] % 200;
    f.minResolution = 1;
    f.maxResolution = 15;
    f.totalBands = 1 + data[2] % 128;
    f.baseBands = 1 + data[3] % f.totalBands;
    f.stereoBands = data[4] % (f.totalBands - f.baseBands + 1);
    f.bandsPerHfrGroup = data[5] % 9;
    f.trackCount = 1 + data[6] % 2;
    f.channelConfig = data[7] % 4;
    const uint8_t* payload = data + 8;
    const size_t payloadSize = size - 8;
    const size_t perBlock = f.blockSize - 4;
    f.blockCount = static_cast<uint32_t>(payloadSize / perBlock);
    if (f.blockCount == 0) return 0;
    std::vector<uint8_t> stream = datakit::WriteHcaHeader(spec);
    for (uint32_t b = 0; b < f.blockCount; ++b) {
        datakit::HcaBitWriter bits;
        for (size_t i = 0; i < perBlock; ++i) bits.Put(payload[b * perBlock + i], 8);
        const std::vector<uint8_t> block = bits.FinishBlock(f.blockSize);
        stream.insert(stream.end(), block.begin(), block.end());
    }
    DecodeStream(stream.data(), stream.size(), 0);
    return 0;
}
