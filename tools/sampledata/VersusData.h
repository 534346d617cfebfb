#pragma once
// The sample data of the local versus mode: the mode row of the base
// package (kind 2, naming the map table at its value 10), the map table
// "ETC/VersusMap.tpo" (one map, "VsMap_Sample", allowing clear and rain;
// the weathers clear, rain and snow), the map pictures of
// "Menu/VsMapImage.rab" (the sample map under a clear sky, and the same
// under rain), "bat/versus.bat" (the menu of that mode for two players)
// and the versus menus' texts. Pure functions; any thread.
#include <utility>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace sampledata {

inline constexpr const char16_t* kVersusMapTableFile = u"app:/ETC/VersusMap.tpo";

// The versus mode row of the base package.
datakit::TpoNode VersusMode();
std::vector<datakit::CpkFileSpec> VersusEntries();
const std::vector<std::pair<const char16_t*, const char16_t*>>& VersusTexts();

}  // namespace sampledata
