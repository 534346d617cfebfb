#pragma once
// The sample data of the player options panels: "Menu/SelectBase.tpo" (the
// lit panel behind the current row's label: a translucent amber panel with
// a brighter stripe at its left edge on the corner nodes "LT", "RT", "LB",
// "RB", all in material "SelectBase", which the panel shows or hides
// through "prog_control_color"), "Menu/Arrow01.tpo" (a gold arrowhead
// pointing left with a dark rim on node "Arrow01", one unit square; track
// 0 its look, track 1 a white flash that settles back over ten frames),
// their models in "Menu/Options.rab", "bat/options.bat", and the texts of
// the panels' keys. Pure functions; any thread.
#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

std::vector<datakit::CpkFileSpec> OptionsEntries();
// {key, text} of the option rows, their values, the reset question and the
// two players' panel titles.
const std::vector<std::pair<const char16_t*, const char16_t*>>& OptionsTexts();

}  // namespace sampledata
