#pragma once
// The map's sample data: the map-wide parameter file "Map/MAP_PARAMS.TPO"
// with its "Havok", "Effect" and "Sound" nodes; the sample map
// "Map/Sample.mac" (a MARC container with a flag-waving hierarchy animation,
// a material animation and locator data) and its archive "Map/Sample.rab"
// (a house of boxes: walls and a roof, a low wall, a glass pane drawn
// translucent, and a concrete texture); its collision container
// "Map/Sample.mad" (one "collision.hkt": the house's walls and marked roof,
// the low wall, the pane and a ground slab, keyed "house.hkt" and so on);
// the batch "bat/map.bat". Pure
// functions; any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The bytes of "MAP_PARAMS.TPO".
std::vector<uint8_t> MapParamsFile();

// The text of "bat/map.bat": reload the map parameters, then load the
// sample map in clear weather.
std::string MapBatch();

// The bytes of "Sample.mac" and "Sample.rab".
std::vector<uint8_t> SampleMapFile();
std::vector<uint8_t> SampleMapArchive();
std::vector<uint8_t> SampleCollisionFile();

std::vector<datakit::CpkFileSpec> MapEntries();

}  // namespace sampledata
