#pragma once
// What every option and key-configuration screen shares:
// - OptionScreenParam: the creation record of those screens {player index,
//   header flag}; the screens also read it when they are made by factory
//   name, and a plain record reads as {0, no header}.
// - UiHQ_OptionBase: the panel layout mix-in: the rows' top (0, or 28 with
//   two local players to make room for the title), the row height (34), the
//   title ("%ls%ls" of "PlayerPanel_1P" or "PlayerPanel_2P" and
//   "Option_TitleBar" with two local players, else empty), the horizontal
//   offset (-400 for player 0 and +400 for the other with two players, else
//   0) and the text scale (0.8; a screen may lower it after Initialize).
// - StepOptionPercent and OptionPercentText: the 0.01 step of the percent
//   values and their whole-percent text.
//
// Main thread (the screens' construction and Update). Units: frame pixels;
// percent values are fractions 0 to 1.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "ui/framework/Object.h"

class UiCursor_File;
class UiCursor_ModelSlot;
class UiTransition_Transform;
namespace ui {
class FrameBase;
}
namespace xgl::gs {
class Context;
}

struct OptionScreenParam : xgs::ui::ObjectInitParamBase {
    int32_t player = 0;
    bool header = false;
};

// The record an option screen was made from: its own fields, or the
// defaults for a record of another type.
OptionScreenParam ReadOptionScreenParam(const xgs::ui::ObjectInitParamBase& param);

class UiHQ_OptionBase {
public:
    static constexpr float kRowHeight = 34.0f;
    static constexpr float kTextScale = 0.8f;
    static constexpr float kTwoPlayerTop = 28.0f;
    static constexpr float kTwoPlayerOffset = 400.0f;

    // The layout for the player from the game data's local player count
    // (one player without game data).
    void Initialize(int32_t player);

    float GetTop() const { return m_top; }
    float GetRowHeight() const { return m_rowHeight; }
    const std::u16string& GetTitle() const { return m_title; }
    float GetOffsetX() const { return m_offsetX; }
    float GetTextScale() const { return m_textScale; }

protected:
    float m_top = 0.0f;
    float m_rowHeight = kRowHeight;
    std::u16string m_title;
    float m_offsetX = 0.0f;
    float m_textScale = kTextScale;
};

// One step of a percent value: ceil((value +- 0.01) x 100 - 0.5) x 0.01,
// a result above 0.999 exactly 1 and one below 0.001 exactly 0, so a step
// past an end gives the end again. "カーソル移動" plays when the value
// changed. A value that is no number steps from 0.
float StepOptionPercent(float value, bool up);
// ceil(value x 100 - 0.5) as a whole number ("50" for 0.5), kept within 0
// to 100 (a stored value out of range, or no number, shows its nearest end).
std::u16string OptionPercentText(float value);

// The option screens' models: opens a parameter file and loads its models
// into the slots (the slots stay empty, traced by the file, when it is
// unusable); and the alpha of the "SelectBase" material's
// "prog_control_color" (1 lights the current row's label panel).
void LoadOptionSlots(UiCursor_File& file, const char16_t* path, const char16_t* const* anchors, int32_t count,
                     std::initializer_list<UiCursor_ModelSlot*> slots);
void SetOptionControlColour(UiCursor_ModelSlot& slot, float alpha);
// The option windows' place: kind 2 on layer 3, the rectangle, the
// layout's horizontal offset at depth -800, the player's input, and the
// transition's poses (beside the middle by ∓400 with two local players,
// else slideY below or above).
void PlaceOptionWindow(ui::FrameBase& frame, UiTransition_Transform& transition, int32_t player, float offsetX,
                       float slideY, int32_t x, int32_t y, int32_t width, int32_t height);
// The title's green line across the window, 5 below the rows' top.
void DrawOptionTitleLine(xgl::gs::Context& context, float width, float top);
// Each shown row's label panel (lit on the current row) from x 10 to 300
// and value panel (the selected look on the current row) from 300 to 590.
void DrawOptionRowPanels(xgl::gs::Context& context, UiCursor_ModelSlot& labels, UiCursor_ModelSlot& values,
                         UiCursor_ModelSlot& currentValue, float top, float rowHeight, int32_t rows, int32_t current,
                         const uint8_t* shown);
