#pragma once
// The online test games of two programs with a walker: "bat/network_tank_host.bat"
// and "_join.bat" (the four-legged tank), "bat/network_rarari_host.bat" and
// "_join.bat" (the Rarari, hit by the host), and "bat/network_walk_traced_host.bat"
// and "_join.bat" (the soldier's walk of network_walk_host.bat), each with the
// objects' positions traced every frame. Pure functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The objects of a walker's online test game: the test scene in mode 2, the
// Vuduvi in the players' team (so that the walker goes for him) and
// `walker` ("NAME.tpo") facing him 60 units beyond, then `more` (batch
// lines).
std::string NetworkWalkerBatch(const std::string& walker, const std::string& more);

std::vector<datakit::CpkFileSpec> OnlineWalkerEntries();

}  // namespace sampledata
