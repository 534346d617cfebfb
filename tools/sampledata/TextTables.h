#pragma once
// The sample text tables: one parameter file per text language whose names
// are text keys and whose values are the texts. Our own English texts stand
// in for every language until translations exist. Pure functions; any thread.
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// One archive entry per language: "etc/TextTable_steam.txt_tpo" (0),
// "etc/TextTable_steam_en.txt_tpo" (1), "etc/TextTable_steam_cn.txt_tpo" (2).
std::vector<datakit::CpkFileSpec> TextTableEntries();

}  // namespace sampledata
