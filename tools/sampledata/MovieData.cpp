/*
 * Paints the logo's frames as raw pixels and wraps the encoded movie as an archive entry. The
 * encoder arrives as a function pointer in a shared atomic, so nothing here calls the encoding
 * library directly. Install it before asking for entries.
 */
#include "tools/sampledata/MovieData.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

std::atomic<LogoMovieEncoder> g_encoder{nullptr};

}  // namespace

void UseLogoMovieEncoder(LogoMovieEncoder encoder) { g_encoder.store(encoder); }

std::vector<uint8_t> LogoFrame(int32_t index) {
    std::vector<uint8_t> rgba(static_cast<size_t>(kLogoWidth) * kLogoHeight * 4);
    const int32_t square = 16;
    // Multiplying before dividing keeps the motion even: frame 14 gives 1568 / 29 = 54, and frame
    // 29 gives 112, flush with the right edge.
    const int32_t sx = (index * (kLogoWidth - square)) / std::max(kLogoFrames - 1, 1);
    const int32_t sy = (kLogoHeight - square) / 2;
    for (int32_t y = 0; y < kLogoHeight; ++y) {
        for (int32_t x = 0; x < kLogoWidth; ++x) {
            uint8_t* p = rgba.data() + (static_cast<size_t>(y) * kLogoWidth + x) * 4;
            const bool inSquare = x >= sx && x < sx + square && y >= sy && y < sy + square;
            p[0] = inSquare ? 240 : static_cast<uint8_t>(40 + 160 * x / kLogoWidth);
            p[1] = inSquare ? 240 : static_cast<uint8_t>(60 + 120 * y / kLogoHeight);
            p[2] = inSquare ? 240 : static_cast<uint8_t>(180 - 100 * x / kLogoWidth);
            p[3] = 255;
        }
    }
    return rgba;
}

std::vector<datakit::CpkFileSpec> MovieEntries() {
    const LogoMovieEncoder encoder = g_encoder.load();
    if (!encoder) return {};
    // Encoding takes a while and its bytes never change: made once a process.
    static std::once_flag once;
    static std::vector<uint8_t> movie;
    // Returning early on a null encoder leaves the flag unused for a later call. Once an encoding
    // completes, installing another encoder changes nothing.
    std::call_once(once, [&] { movie = encoder(); });
    // A compressed stream gains nothing from the archive's compression.
    return {ArchiveEntry("Menu", "K9LOGO.mp4", movie, false)};
}

}  // namespace sampledata
