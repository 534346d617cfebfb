#pragma once
// The sample data of the headquarters' status list and the equipment
// menu's colour and armour screens: the colour chip "Menu/ColorChipBox.tpo"
// (nodes "mdl" and "ColorChipBox" to "ColorChipBox_Frame"; a square in
// material "ColorChipBox", which the screen tints through
// "prog_control_color", in a frame that is grey, flashes white when pressed
// and glows gold when highlighted: tracks 0, 1, 2), the editor's stepped
// hue bar "Menu/FreeColorBar_Hue.tpo", its slider bar
// "Menu/FreeColor_HSVGradiant.tpo" (material "ColorBar_HSVGradiant" of the
// effect "Shader/DX11/ui_gradient.tpo": its "prog_control_color_1" at the
// left end blending into "prog_control_color_2" at the right), its
// slider arrow "Menu/FreeColorBarArrow.tpo", its result chip
// "Menu/FreeColorResult.tpo" (material "ResultColor") and focus frame
// "Menu/FreeColorFocusFrame.tpo", their models in "Menu/ColourMenu.rab",
// and the texts of the three screens' keys. Pure functions; any thread.
#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

std::vector<datakit::CpkFileSpec> ColourMenuEntries();
// {key, text} of the status rows and units, the armour window and the
// colour screens.
const std::vector<std::pair<const char16_t*, const char16_t*>>& ColourMenuTexts();

}  // namespace sampledata
