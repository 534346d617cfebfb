#pragma once
// The key capture dialog a key-configuration screen opens over itself for
// one action: a small window ("app:/Menu/Window02.tpo", rectangle (-300,
// -100, 600, 150) at depth -800) with the row's label, the name of the key
// bound to the action (read again every update, so the new key shows while
// the dialog closes) and an instruction text. It waits for the first
// capturable input (UiCommon_KeyConfigUtil::GetPressedKey) and then:
// - a reserved pair (ride-or-rescue and a trigger or shoulder, a movement
//   key and a mouse button) is ignored, silently;
// - for the base group, a key that an action of groups 4 to 10 holds asks
//   "OptionPlayer_KeyAlreadyChosen" (Yes assigns, unbinding it there, and
//   closes; No or cancel keeps waiting);
// - for groups 4 and up, a key of the base group shows the notice
//   "OptionPlayer_KeyCantChange" and keeps waiting;
// - otherwise the key is assigned ("決定") and the dialog closes.
// It has no cancel: only an assignment (or a close from outside) ends it.
// Its player's input only, not covering the screen below.
//
// Threads: main thread (construction, Update, the answer); Draw on the
// render thread. Owned by the UI system core; the question's answer reaches
// the dialog through its weak handle only. Units: frame pixels, seconds.
#include <cstdint>
#include <string>

#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiCursor_Panel.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/options/player/UiHQ_OptionBase.h"

class UiHQ_KeyConfigDialog : public UiFrame_Model, public UiHQ_OptionBase {
public:
    struct InitParam : InitParamBase {
        int32_t player = 0;
        std::u16string label;
        int32_t group = 0;
        int32_t action = 0;
    };

    explicit UiHQ_KeyConfigDialog(InitParamBase& param);
    ~UiHQ_KeyConfigDialog() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    // The answer of "OptionPlayer_KeyAlreadyChosen": Yes (1) assigns the
    // captured code and closes the dialog; No and cancel change nothing.
    void OnKeyAlreadyChosenResult(int32_t answer);

    int32_t GetPlayer() const { return m_param.player; }
    int32_t GetGroup() const { return m_param.group; }
    int32_t GetAction() const { return m_param.action; }
    const std::u16string& GetLabel() const { return m_param.label; }
    const std::u16string& GetKeyName() const { return m_keyName; }
    int32_t GetCapturedCode() const { return m_captured; }
    const xgs::ui::ObjectWeak& GetQuestion() const { return m_question; }
    bool HasModels() const;

private:
    // The captured code through the rules; true when the dialog closes.
    void Capture(int32_t code);
    void Close();

    InitParam m_param;
    int32_t m_captured = 0;
    std::u16string m_keyName;
    std::u16string m_description;
    UiCursor_SimpleBox m_cursor;
    UiTransition_Transform m_transition;
    xgs::ui::ObjectWeak m_question;

    UiCursor_File m_selectBaseFile;
    UiCursor_File m_panelFile;
    UiCursor_ModelSlot m_selectBase;
    UiCursor_ModelSlot m_panelNormal;
    UiCursor_ModelSlot m_panelSelected;
};
