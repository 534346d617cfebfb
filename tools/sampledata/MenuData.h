#pragma once
// The sample menu data: the global menu resource group (the parameter file
// whose "resource" list the loader preloads for every menu), the textures
// it names, the scroll indicator's icons and the menu bars' models. Our own procedurally drawn images; pure functions; any thread.
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// "Menu/MenuResourceGroup_Global.tpo".
std::vector<datakit::CpkFileSpec> MenuEntries();
// The textures the group names and the scroll indicator's icons, as DDS
// files in "Menu/".
std::vector<datakit::CpkFileSpec> MenuTextureEntries();
// The menu bars: "Menu/Header01.tpo" and "Menu/Footer01.tpo" with their
// model archives (anchor nodes "LT", "RB" and "Center").
std::vector<datakit::CpkFileSpec> MenuBarEntries();

}  // namespace sampledata
