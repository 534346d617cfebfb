#pragma once
// The sample logo movie encoded with FFmpeg's own MPEG-4 and AAC encoders
// into an MP4 file, bit-exact so that the same bytes come out every time.
// Library `sampledata_movie`; any thread.
#include <cstdint>
#include <vector>

namespace sampledata {

// The MP4 file of the frames LogoFrame makes; empty (with a trace line) when
// an encoder is missing. Pass it to UseLogoMovieEncoder.
std::vector<uint8_t> LogoMovie();

}  // namespace sampledata
