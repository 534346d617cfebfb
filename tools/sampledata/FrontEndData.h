#pragma once
// The sample front end: the title model "Menu/Title.tpo" (the name VEXARA in
// gold block letters on a dark plate, glowing once every two seconds), the
// mode pictures "Menu/GameModeImage.rab" (the campaign: ants on a meadow
// under a day sky, its name across the top; the online play: four
// soldiers under lights of their own at dusk, "ONLINE" across the top; one
// picture per language suffix), the player-number panels
// "Menu/NumberOfPlayerWindow.tpo" (a framed panel with its seven nodes, a
// plain, a pressed and a lit look) and their pictures
// "Menu/PlayerNumberImage.rab" (one soldier or two, "1 PLAYER" or
// "2 PLAYERS"), with the models in "Menu/FrontEnd.rab". The mode list's
// description window is the slot list's side panel (MenuData). Pure
// functions; any thread. Our own procedurally drawn images.
#include <cstdint>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The title's letters.
inline constexpr const char16_t* kTitleText = u"VEXARA";

std::vector<datakit::CpkFileSpec> FrontEndEntries();
// The picture of the add-on's mode (an add-on file, named by its virtual
// path in the add-on's mode row): a night sky with a moon over the meadow,
// "NIGHT RAID" across the top.
std::vector<uint8_t> NightRaidPicture();

}  // namespace sampledata
