#pragma once
// The sample logo movie, "Menu/K9LOGO.mp4": two seconds of generated frames
// (a colour ramp with a bright square that crosses it) and a tone, encoded
// with FFmpeg's own MPEG-4 and AAC encoders into an MP4 file, bit-exact so
// that the same bytes come out every time. Pure functions; any thread.
#include <cstdint>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

constexpr int32_t kLogoWidth = 128;
constexpr int32_t kLogoHeight = 72;
constexpr int32_t kLogoFramesPerSecond = 15;
constexpr int32_t kLogoFrames = 30;

// Frame `index` as it is encoded: RGBA rows top-down.
std::vector<uint8_t> LogoFrame(int32_t index);
// The MP4 file; empty (with a trace line) when an encoder is missing.
std::vector<uint8_t> LogoMovie();
// The movie for the main archive.
std::vector<datakit::CpkFileSpec> MovieEntries();

}  // namespace sampledata
