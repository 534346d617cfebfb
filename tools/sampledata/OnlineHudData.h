#pragma once
// The sample data of the HUD's online widgets: "Hud/OnlineHudTexture.rab"
// (group "Texture") with the chat balloon frames in the four slot colours
// (a dark box with a rounded border of the colour), the four slot lamps side
// by side, the off-screen arrow, the gauge frame and bar, the down icon (a
// red cross), the pinch icon (a yellow "!") and the voice-chat icon (a
// speaker with sound arcs). Our own shapes; pure
// functions; any thread.
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

std::vector<datakit::CpkFileSpec> OnlineHudEntries();

}  // namespace sampledata
