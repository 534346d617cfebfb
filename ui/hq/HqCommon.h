#pragma once
// What every headquarters screen shares: kind 2 (closed together by the
// group close), space mode 2 and layer 3; a frame turned by a yaw about the
// vertical axis and placed at depth -800; input from player 1's controller
// alone with one local player (group 0) or from all controllers with two
// (group -1); a slide of 0.1 s in and out; a header bar at y -237 and a
// footer bar at y 237 whose control help follows the input scheme; results
// handed to the opener as a record {value, valid 1, pass-through, screen}.
//
// Main thread (the screens' construction and Update). Units: frame pixels,
// radians, frames for delays.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/math/Matrix.h"
#include "framework/input/UiInput.h"
#include "ui/framework/Base.h"
#include "ui/framework/FrameBase.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiTransition.h"

namespace hq {

constexpr float kDepth = -800.0f;
// The window of the framed headquarters screens and its corner scale; the
// button cursor's model scale.
constexpr const char16_t* kWindowFile = u"app:/Menu/Window03.tpo";
constexpr float kWindowBorder = 10.0f;
constexpr float kButtonModelScale = 25.0f;
constexpr float kSlideSeconds = 0.1f;
constexpr float kHeaderY = -237.0f;
constexpr float kFooterY = 237.0f;
// The group close's code when a mission and difficulty are chosen, and when
// the player confirmed the return to the title.
constexpr int32_t kCodeMission = 0;
constexpr int32_t kCodeTitle = 1;

// The record every result callback receives inside a CommonCallbackResult.
struct Result {
    int32_t value = 0;
    uint8_t valid = 1;
    int32_t passThrough = 0;
    ui::Base* screen = nullptr;
};
// (result, the opener's user value). Called on the main thread inside the
// screen's Update; the record lives for the call only.
using ResultCallback = std::function<void(const ui::Base::CommonCallbackResult& result, uint64_t user)>;

// The button list record the menus share: laid out by their rectangles,
// clipped, the selected button sliding out, labels at 0.9 with letter
// spacing 3 and an edge of 3, icons 20 to the left, stopping at the ends;
// the label offset as given, no callbacks.
UiCursor_Model::Param MenuButtonParam(int32_t labelOffsetX, int32_t labelOffsetY);

// Hands {value, 1, passThrough, screen} to the callback (nothing without one).
void Deliver(const ResultCallback& callback, uint64_t user, int32_t value, int32_t passThrough, ui::Base* screen);

// The text of a key in the current language; empty for a missing key.
std::u16string Text(std::u16string_view key);
// "Sys_Control_<name>" while the first player plays with a pad,
// "Sys_Control_Keyboard<name>" otherwise.
std::u16string ControlHelpKey(std::u16string_view name);
// The local players (1 or 2; 1 without game data, anything else clamped).
int32_t PlayerCount();

// Kind 2, mode 2, layer 3; the rectangle; the rotation by yaw about y and
// the translation (x, y, -800).
void PlaceFrame(ui::FrameBase& frame, int32_t x, int32_t y, int32_t width, int32_t height, float yaw, float tx,
                float ty);
// Input group 0 with one player, -1 with two; claim covers the screens below.
void TakeMenuInput(xgs::ui::Object& object, bool claim);
// The three poses translated by (dx, dy), 0.1 s, the open delay in frames.
void AttachSlide(ui::FrameBase& frame, UiTransition_Transform& transition, float dx, float dy, int32_t openDelay);
// Reads input this frame: the transition opening or open and input given.
bool ReadsInput(const ui::FrameBase& frame, const xgs::ui::Object::UpdateParam& param);
// The command words of the screen's input group (player 1's set for group 0,
// all sets merged for -1).
const xgs::UiInput::DeviceSet& MenuSet(const xgs::ui::Object& object, const xgs::UiInput& input);

// The button list of the menus in the left column (the main menu, the
// equipment menu, the soldier select): "Button01.tpo" at the button scale,
// clipped, the selected one sliding, labels 20 in at 0.9 with spacing and
// edge 3, icons 20 to the left, no wrap, no callbacks.
void InitializeListCursor(UiCursor_Model& cursor, ui::FrameBase& frame);

// The title bar (y -237 unless given, scale 1, its text at (64, 24) unless
// given) and the control-help bar (y 237) of a screen.
xgs::ui::ObjectWeak OpenHeader(const std::u16string& title, float barLength, float textX = 64.0f,
                               float textY = 24.0f, float barY = kHeaderY);
xgs::ui::ObjectWeak OpenFooter(const std::u16string& help, float barLength, float textScale, float textX,
                               float textY);
// Sets a living header's title or footer's line (nothing when gone).
void SetHeaderTitle(const xgs::ui::ObjectWeak& header, const std::u16string& title);
void SetFooterLine(const xgs::ui::ObjectWeak& footer, const std::u16string& help);

}  // namespace hq
