#pragma once
// The sample menu data: the global menu resource group (the parameter file
// whose "resource" list the loader preloads for every menu) and the textures
// it names. Our own procedurally drawn images; pure functions; any thread.
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// "Menu/MenuResourceGroup_Global.tpo".
std::vector<datakit::CpkFileSpec> MenuEntries();
// The textures the group names, as DDS files in "Menu/".
std::vector<datakit::CpkFileSpec> MenuTextureEntries();

}  // namespace sampledata
