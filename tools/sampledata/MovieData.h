#pragma once
// The sample logo movie, "Menu/K9LOGO.mp4": two seconds of generated frames
// (a colour ramp with a bright square that crosses it) and a tone. Encoding
// it needs FFmpeg, which lives in the separate library `sampledata_movie`
// (LogoMovie.h) so that the many test programs that build sample data
// without playing movies do not load FFmpeg's hundred-odd shared libraries.
// Whoever wants the movie in the data set installs its encoder first.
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

using LogoMovieEncoder = std::vector<uint8_t> (*)();
// Installs the encoder MovieEntries uses (the builder installs LogoMovie).
void UseLogoMovieEncoder(LogoMovieEncoder encoder);
// The movie for the main archive; none when no encoder is installed, and the
// program then skips the logo as it skips any missing movie.
std::vector<datakit::CpkFileSpec> MovieEntries();

}  // namespace sampledata
