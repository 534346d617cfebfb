// Arbitrary bytes opened and played as a movie: FFmpeg's demuxers and
// decoders reading through our byte source, every stream given an output,
// the clock moved on until the session says it has ended.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/SeedFiles.h"
#include "platform/movie/Movie.h"
#if VEXARA_FUZZ_SAMPLEDATA
#include "tools/sampledata/LogoMovie.h"
#endif

namespace {

class Bytes final : public pal::movie::ByteSource {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(static_cast<int64_t>(size)) {}
    int64_t Read(void* buffer, int64_t size) override {
        const int64_t n = std::min(size, m_size - m_position);
        if (n <= 0) return 0;
        std::memcpy(buffer, m_data + m_position, static_cast<size_t>(n));
        m_position += n;
        return n;
    }
    int64_t Seek(int64_t offset, int32_t origin) override {
        const int64_t base = origin == 1 ? m_position : (origin == 2 ? m_size : 0);
        m_position = std::clamp<int64_t>(base + offset, 0, m_size);
        return m_position;
    }
    int64_t Size() override { return m_size; }

private:
    const uint8_t* m_data;
    int64_t m_size;
    int64_t m_position = 0;
};

double g_now = 0.0;
double Clock(void*) { return g_now; }

}  // namespace

// The first corpus entries: the sample logo movie (MPEG-4 video and AAC
// sound in MP4), whole and cut after its first quarter and its half, when the build has
// the sample-data builder to encode it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
#if VEXARA_FUZZ_SAMPLEDATA
    const std::vector<uint8_t> movie = sampledata::LogoMovie();
    fuzzseeds::WriteSeed("logo.mp4", movie);
    fuzzseeds::WriteSeed("logo_cut.mp4", std::vector<uint8_t>(movie.begin(), movie.begin() + movie.size() / 4));
    fuzzseeds::WriteSeed("logo_half.mp4", std::vector<uint8_t>(movie.begin(), movie.begin() + movie.size() / 2));
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes bytes(data, size);
    const char* type = size > 0 && (data[0] & 1) ? "video/mp4" : nullptr;
    std::unique_ptr<pal::movie::Session> session = pal::movie::Session::Open(&bytes, type);
    if (!session) return 0;
    for (const pal::movie::StreamDescriptor& stream : session->Streams()) {
        if (stream.type == pal::movie::MediaType::Video) session->AddVideoOutput(stream.index);
        if (stream.type == pal::movie::MediaType::Audio) session->AddAudioOutput(stream.index);
    }
    if (!session->SetTopology()) return 0;
    g_now = 0.0;
    session->SetClock(&Clock, nullptr);
    session->Start();
    pal::movie::EventType event;
    bool ended = false;
    for (int i = 0; i < 64 && !ended; ++i) {
        g_now += 0.5;
        session->Pump();
        std::vector<uint8_t> image;
        int32_t width = 0, height = 0;
        session->CurrentImage(&image, &width, &height);
        while (session->NextEvent(&event)) ended = ended || event == pal::movie::EventType::EndOfPresentation;
    }
    session->Close();
    return 0;
}
