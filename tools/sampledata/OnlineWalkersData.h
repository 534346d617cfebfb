#pragma once
// The online test games of two programs with a walker: "bat/network_tank_host.bat"
// and "_join.bat" (the four-legged tank), "bat/network_rarari_host.bat" and
// "_join.bat" (the Rarari, hit by the host), and "bat/network_walk_traced_host.bat"
// and "_join.bat" (the soldier's walk of network_walk_host.bat), each with the
// objects' positions traced every frame; and "bat/network_vehicle_guest_host.bat"
// and "_join.bat" (S01 for two, the guest's soldier in the sample tank's
// driver's seat, firing, until it goes). Pure functions; any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The seed of the test city every online test game builds (`build_test_scene
// SEED` in both programs): unseeded, each program would draw its blocks from
// the shared random state as its frames before left it, and a copy would
// meet blocks its owner never met. This seed's city leaves the street of the
// starts clear: the Vuduvi's run along it and its turn, the walkers' start
// and the Rarari backing off (tests/devtools/TestSceneCommandsTest.cpp
// checks the blocks against those places).
inline constexpr uint32_t kOnlineTestCitySeed = 1769105;

// "build_test_scene SEED" of kOnlineTestCitySeed, a batch line.
std::string OnlineTestCityLine();

// The objects of a walker's online test game: the test scene in mode 2, the
// Vuduvi in the players' team (so that the walker goes for him) and
// `walker` ("NAME.tpo") facing him 60 units beyond, then `more` (batch
// lines).
std::string NetworkWalkerBatch(const std::string& walker, const std::string& more);

std::vector<datakit::CpkFileSpec> OnlineWalkerEntries();

}  // namespace sampledata
