/*
 * Gives the headquarters screens one way to place frames, slide them, read input, open header and
 * footer bars and report results. A screen places its frame and attaches a slide while it is
 * built; ReadsInput then looks at that slide's state to decide whether input counts. The helpers
 * keep no state of their own: player count, input scheme and UI system are looked up at each call,
 * and the bars are held by weak handles.
 */
#include "ui/hq/HqCommon.h"

#include <cmath>

#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/InputSettings.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/dialogs/CommonDialog.h"

namespace hq {

void Deliver(const ResultCallback& callback, uint64_t user, int32_t value, int32_t passThrough, ui::Base* screen) {
    if (!callback) return;
    // Both the record and its wrapper are locals, so a callback that needs the values later has to
    // copy them.
    const Result record{value, 1, passThrough, screen};
    const ui::Base::CommonCallbackResultImpl<Result> handed(&record);
    callback(handed, user);
}

UiCursor_Model::Param MenuButtonParam(int32_t labelOffsetX, int32_t labelOffsetY) {
    UiCursor_Model::Param settings;
    settings.scrollList = 0;
    settings.clip = 1;
    settings.slide = 1;
    settings.labelOffsetX = labelOffsetX;
    settings.labelOffsetY = labelOffsetY;
    settings.labelScaleX = settings.labelScaleY = 0.9f;
    settings.letterSpacing = 3.0f;
    settings.edgeWidth = 3.0f;
    settings.iconOffsetX = -20.0f;
    settings.wrapMode = 0;
    return settings;
}

std::u16string Text(std::u16string_view key) { return ui::DialogText(std::u16string(key).c_str()); }

std::u16string ControlHelpKey(std::u16string_view name) {
    // The scheme is read at the moment of the call, so a key built earlier does not follow a later
    // switch between pad and keyboard.
    std::u16string key = xgs::controller::UsePadScheme ? u"Sys_Control_" : u"Sys_Control_Keyboard";
    key += name;
    return key;
}

int32_t PlayerCount() {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    return data && data->GetLocalPlayerCount() >= 2 ? 2 : 1;
}

void PlaceFrame(ui::FrameBase& frame, int32_t x, int32_t y, int32_t width, int32_t height, float yaw, float tx,
                float ty) {
    frame.SetKind(ui::Base::kKindScreen, ui::Base::kSpaceMenuScaledText);
    frame.SetLayer(3);
    frame.SetRect(x, y, width, height);
    tpk::mt::Matrix placement = tpk::mt::kIdentityMatrix;
    const float c = std::cos(yaw), s = std::sin(yaw);
    // Rotation fills rows 0 and 2 and the translation row 3, so row 1, the vertical axis, keeps
    // its identity values. A yaw of a quarter turn gives c 0 and s 1, which sends the frame's x
    // axis to (0, 0, -1).
    placement.m[0][0] = c;
    placement.m[0][2] = -s;
    placement.m[2][0] = s;
    placement.m[2][2] = c;
    placement.m[3][0] = tx;
    placement.m[3][1] = ty;
    placement.m[3][2] = kDepth;
    frame.SetTransform(placement);
}

void TakeMenuInput(xgs::ui::Object& object, bool claim) {
    object.EnableInput(PlayerCount() >= 2 ? -1 : 0);
    object.SetCovers(claim);
}

void AttachSlide(ui::FrameBase& frame, UiTransition_Transform& transition, float dx, float dy, int32_t openDelay) {
    const float offset[4] = {dx, dy, 0.0f, 1.0f};
    transition.SetOffsets(offset, offset, offset);
    transition.duration = kSlideSeconds;
    frame.SetStartDelay(openDelay);
    // The frame gets the address of the caller's transition, and ReadsInput later reads the state
    // through it, so the transition has to stay alive while the frame uses it.
    frame.SetTransition(&transition);
}

bool ReadsInput(const ui::FrameBase& frame, const xgs::ui::Object::UpdateParam& param) {
    const ui::TransitionBase* transition = frame.GetTransition();
    // A frame without a transition reads input as soon as there is some; with one, any state other
    // than kOpening blocks it.
    return param.activeInput && (!transition || transition->state == ui::TransitionBase::kOpening);
}

const xgs::UiInput::DeviceSet& MenuSet(const xgs::ui::Object& object, const xgs::UiInput& input) {
    return input.GetPadBindings(object.GetInputGroup());
}

xgs::ui::ObjectWeak OpenHeader(const std::u16string& title, float barLength, float textX, float textY, float barY) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return {};
    UiFrame_MenuHeader::InitParam bar;
    bar.text = title;
    bar.barY = barY;
    bar.centerX = barLength;
    bar.textScale = 1.0f;
    bar.textPos[0] = textX;
    bar.textPos[1] = textY;
    return system->Create<UiFrame_MenuHeader>(bar);
}

xgs::ui::ObjectWeak OpenFooter(const std::u16string& help, float barLength, float textScale, float textX,
                               float textY) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return {};
    UiFrame_MenuFooter::InitParam bar;
    bar.text = help;
    bar.barY = kFooterY;
    bar.centerX = barLength;
    bar.textScale = textScale;
    bar.textPos[0] = textX;
    bar.textPos[1] = textY;
    return system->Create<UiFrame_MenuFooter>(bar);
}

void SetHeaderTitle(const xgs::ui::ObjectWeak& header, const std::u16string& title) {
    if (auto bar = xgs::ui::LockAs<UiFrame_MenuHeader>(header)) bar->SetTitle(title);
}

void SetFooterLine(const xgs::ui::ObjectWeak& footer, const std::u16string& help) {
    auto bar = xgs::ui::LockAs<UiFrame_MenuFooter>(footer);
    // Comparing first means a screen can pass the same help line repeatedly and the bar is set
    // only on a change.
    if (bar && bar->GetDescription() != help) bar->SetDescription(help.c_str());
}

void InitializeListCursor(UiCursor_Model& cursor, ui::FrameBase& frame) {
    cursor.Initialize(&frame, UiCursor_Model::kDefaultFile, kButtonModelScale, MenuButtonParam(20, 0));
}

}  // namespace hq
