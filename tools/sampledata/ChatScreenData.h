#pragma once
// The sample textures of the chat screens: the chat wheel's sector, its
// selected sector and its pointer ("Menu/ChatShortCut_Default.dds",
// "_Focus.dds", "_Cursor.dds") and the chat list's lead-on triangle
// ("Menu/Chat_Triangle.dds"). Our own shapes; pure; any thread.
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

std::vector<datakit::CpkFileSpec> ChatScreenEntries();

}  // namespace sampledata
