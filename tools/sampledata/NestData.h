#pragma once
// The nests' sample data under "object/": "AntHill.tpo" and "BigNest.tpo"
// (classes "AntHill" and "BigNest" with every key they read), box-built
// model archives, controllers whose layer "main" holds the clips the nests
// play (the big nest's "dead" carries its three collapse events), bundles
// with the spawn, centre and opening points, one-capsule ragdolls in our
// collision-file form; and the batch "bat/nest.bat": the open test grid, the
// camera above it, an ant hill at the origin releasing giant ants, and a big
// nest beside it. Our own shapes; pure functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The text of "bat/nest.bat".
std::string NestBatch();

std::vector<datakit::CpkFileSpec> NestEntries();

}  // namespace sampledata
