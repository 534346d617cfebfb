#pragma once
// The sample menu data: the global menu resource group (the parameter file
// whose "resource" list the loader preloads for every menu) and the textures
// it names; the window files "Menu/Window01.tpo" to "Window05.tpo" and
// "Window07.tpo" with their flat panel models ("Menu/Window.rab") and the
// windows' shader; the scroll indicator's icons and the menu bars' models;
// the cursor files "Menu/Button01.tpo" and "PanelButton01.tpo" (flat models
// in "Menu/Button.rab" with four looks as material animation), the cursor
// icons, the menu voices "Menu/MenuVoice.tpo" and the headquarters' medal
// files "Menu/Medal.tpo" and "Medal_Box.tpo" ("Menu/Medal.rab"). Our own procedurally
// drawn images; pure functions; any thread.
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// "Menu/MenuResourceGroup_Global.tpo", the window and cursor files, their
// model archives, the menu voices, "Shader/DX11/ui_window.tpo" and
// "bat/safearea.bat" and "bat/cursor.bat".
std::vector<datakit::CpkFileSpec> MenuEntries();
// The textures the group names, the scroll indicator's icons, the cursor
// icons and the saving notice's picture ("NowSavingImage.dds"), as DDS files
// in "Menu/".
std::vector<datakit::CpkFileSpec> MenuTextureEntries();
// The menu bars: "Menu/Header01.tpo" and "Menu/Footer01.tpo" with their
// model archives (anchor nodes "LT", "RB" and "Center", drawn with the
// windows' shader), "bat/menu_bars.bat", "bat/text_window.bat" and
// "bat/softkeyboard.bat". The title bar's band is 2 x kHeaderBandHalf
// anchor units high, the description bar's 2 x kFooterBandHalf, both centred
// on their bar: the footer's band holds its one line of text and leaves the
// rest of its frame to the windows above it.
constexpr float kHeaderBandHalf = 3.5f;
constexpr float kFooterBandHalf = 1.4f;
std::vector<datakit::CpkFileSpec> MenuBarEntries();

}  // namespace sampledata
