#pragma once
// The menus' 3-D scenes: the mission-end jingles ("Menu/MissionClear.tpo",
// "MissionFailed.tpo", "VS_1PWin.tpo", "VS_2PWin.tpo", "VS_Draw.tpo": a
// banner of block letters that zooms in on the set "main"'s "default" and
// whose letters glow through the first material track), the ending
// ("Menu/Ending01_en.tpo" and "Ending01.tpo": credits rolling up over 600
// frames, "bgm_frame" 600), the staff roll ("Menu/EndCredit.tpo",
// "EndCredit_EU.tpo", "EndCredit_US.tpo") and the online campaign's ending
// ("Menu/OnlineEnding.tpo"), which roll their own lines the same way, and
// the menu soldier
// ("MenuObject/ArmySoldier.tpo": the sample figure with the menu poses
// "assault_menu1" and "assault2_menu2" on its set "main").
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

std::vector<datakit::CpkFileSpec> MenuSceneEntries();

}  // namespace sampledata
