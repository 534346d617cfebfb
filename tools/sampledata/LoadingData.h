#pragma once
// The loading screen's and the pause menu's sample data:
// - "Menu/LoadingImageSetting.tpo": "LoadingTipsNum" 3;
// - four backgrounds "Menu/LoadingLarge_BGImage01.tpo" to "04.tpo": a dark
//   plate (blue, green, amber, red) with a grid and "VEXARA" at the top
//   left, a light band that sweeps across on "LoadingLarge_Default" of the
//   set "main" ("Menu/LoadingLarge.cas"), a breathing grid (first material
//   track) and a fade to nothing (second track, 30 frames);
// - "Menu/LoadingLarge.tpo": "LOADING" in block letters at the bottom
//   right with three pulsing dots, fading out on its second track;
// - "Menu/SyncMini.tpo": the online sync indicator's small pulsing square;
// - the tip pictures "Menu/LoadingImage01.dds" to "03.dds" (320 x 180):
//   a giant ant under "ANTS", a pause sign under "PAUSE" with the keys that
//   pause, a tank under "VEHICLES"; each belongs to the tip texts
//   "Loading_Title_00N" / "Loading_Desc_00N" of LoadingTexts;
// - "bat/loading_tips.bat": the console's "loading_tips 2".
#include <utility>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// Root.cpk's share.
std::vector<datakit::CpkFileSpec> LoadingEntries();
// The tip pictures (DX11.cpk, beside the menus' other textures).
std::vector<datakit::CpkFileSpec> LoadingTextureEntries();
// The text keys of the tips, the pause menus and the sync indicator.
std::vector<std::pair<const char16_t*, const char16_t*>> LoadingTexts();

}  // namespace sampledata
