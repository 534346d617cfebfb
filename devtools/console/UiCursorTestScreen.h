#pragma once
// The developer's menu of three buttons, made by the console's
// "ui_cursor_test": a window of the sample data ("app:/Menu/Window01.tpo")
// with a model cursor over "app:/Menu/Button01.tpo". Up and down (pad,
// keyboard) move the selection and play "カーソル移動"; decide presses the
// selected button ("決定") and, once its press has ended, speaks the menu
// voice "Select_Difficulty"; the third button cannot be chosen (its turning
// arrow says so, and a decide on it is refused); the second carries the
// must-clear mark; cancel closes the window.
//
// A UI object of the system core (kind 2, menu space, layer 3) that takes
// the input of every group. Threads as ui::FrameBase: Update on the main
// thread, Draw on the render thread. It owns its cursor and voice player.
// Units: frame pixels.
#include <cstdint>

#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiVoicePlayer.h"

class UiCursorTestScreen final : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window01.tpo";
    static constexpr const char16_t* kVoiceSetting = u"Select_Difficulty";
    static constexpr int32_t kButtons = 3;
    static constexpr float kModelScale = 10.0f;

    struct InitParam : InitParamBase {};

    explicit UiCursorTestScreen(InitParamBase& param);

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void OnClose() override;

    UiCursor_Model& Cursor() { return m_cursor; }
    const UiVoicePlayer& Voice() const { return m_voice; }
    // Decided and refused buttons so far.
    int32_t Decided() const { return m_decided; }
    int32_t Refused() const { return m_refused; }

private:
    static void OnDecided(ui::CursorBase::Item* item, void* context);
    static void OnRefused(ui::CursorBase::Item* item, void* context);

    UiCursor_Model m_cursor;
    UiVoicePlayer m_voice;
    int32_t m_decided = 0;
    int32_t m_refused = 0;
};
