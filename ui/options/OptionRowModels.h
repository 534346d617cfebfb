#pragma once
// The models every option screen draws its rows with: label panels
// ("app:/Menu/SelectBase.tpo", lit on the current row through the material
// "SelectBase"'s "prog_control_color"), value panels
// ("app:/Menu/PanelButton01.tpo", normal and selected), arrows
// ("app:/Menu/Arrow01.tpo", normal and lit, the right one turned by half a
// turn) and buttons ("app:/Menu/Button01.tpo", normal and selected). A
// file that is missing or unusable is traced by the file and leaves its
// models empty (nothing drawn for them).
//
// Threads: Load, Update and RestartArrow on the main thread; the Draw calls
// on the render thread after the frame's updates. A member of its screen.
// Units: frame pixels, seconds.
#include <cstdint>

#include "ui/framework/UiCursorSlot.h"

namespace xgl::gs {
class Context;
}

class OptionRowModels {
public:
    static constexpr float kPanelScale = 25.0f;
    static constexpr float kButtonScale = 20.0f;
    static constexpr float kArrowSize = 35.0f;
    // Label panel from x 10 to 300, value panel from 300 to 590; arrows at
    // 350 and 550.
    static constexpr float kLabelLeft = 10.0f;
    static constexpr float kValueLeft = 300.0f;
    static constexpr float kValueRight = 590.0f;
    static constexpr float kLeftArrowX = 350.0f;
    static constexpr float kRightArrowX = 550.0f;
    // Which arrow the last step pressed.
    enum Side : int32_t { kNoSide = 0, kRight = 1, kLeft = 2 };

    // Opens the four files (traced under `owner`) and starts every track.
    void Load(const char* owner);
    bool HasModels() const;
    void Update(float elapsed);
    // A step: the lit arrow's track from its start.
    void RestartArrow();
    void DrawLabelPanel(xgl::gs::Context& context, float top, float bottom, bool current);
    void DrawValuePanel(xgl::gs::Context& context, float top, float bottom, bool current);
    void DrawButton(xgl::gs::Context& context, float x, float y, float width, bool current);
    // The arrows of the row's flags (bit 0 left, bit 1 right) centred on y,
    // the pressed side's lit while its track plays.
    void DrawArrows(xgl::gs::Context& context, uint64_t flags, float y, int32_t pressedSide);

private:
    UiCursor_File m_selectBaseFile;
    UiCursor_File m_panelFile;
    UiCursor_File m_arrowFile;
    UiCursor_File m_buttonFile;
    UiCursor_ModelSlot m_selectBase;
    UiCursor_ModelSlot m_panelNormal;
    UiCursor_ModelSlot m_panelSelected;
    UiCursor_ModelSlot m_arrowNormal;
    UiCursor_ModelSlot m_arrowFlash;
    UiCursor_ModelSlot m_buttonNormal;
    UiCursor_ModelSlot m_buttonSelected;
};
