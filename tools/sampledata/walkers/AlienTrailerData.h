#pragma once
// The alien trailer's sample data under "object/": "AlienTrailer.tpo" (class
// "AlienTrailer"; a box-built carrier some 30 units tall and 40 long on four
// jointed legs, a glowing cab in front, its clips on the layer "main" with
// the root motion on "globalSRT" and each leg bent to its foot's override),
// the barrier unit on its back (a pedestal with a turning ring) and its two
// translucent domes with their collision files, and the batch
// "bat/trailer.bat" (the sample map, the Vuduvi, the trailer escorting two
// Rarari 60 units ahead). Our own shapes; pure functions; any thread.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace sampledata {

constexpr float kTrailerDurability = 5000.0f;
// The forward walk: one stride of the loop clip in 60 frames; the start and
// stop clips go half a stride in 30 frames each.
constexpr float kTrailerStride = 14.0f;
constexpr float kTrailerLoopFrames = 60.0f;
constexpr float kTrailerTurn = 0.5235988f;  // 30 degrees a turning clip
// The domes: a sphere round the unit, a capsule along the body round it all.
constexpr float kTrailerSmallDome = 8.0f;
constexpr float kTrailerLargeDome = 24.0f;
constexpr float kTrailerLargeHalfLength = 16.0f;
constexpr float kTrailerBarrierRange = 200.0f;
constexpr float kTrailerApproachMin = 30.0f;
constexpr float kTrailerApproachMax = 45.0f;

std::string AlienTrailerBatch();
// The trailer's parameter file; a key of `replace` takes the place of the
// sample's own value (tests build variants so).
std::vector<uint8_t> AlienTrailerParameters(const std::vector<std::pair<std::u16string, datakit::TpoNode>>& replace = {});
std::vector<datakit::CpkFileSpec> AlienTrailerEntries();

}  // namespace sampledata
