#pragma once
// The language settings and the language change.
//
// UiHQ_OptionLanguage ("OptionSystem_LanguageSetting"): the text language
// and the voice language, each 0 (Japanese) or 1 (English) by left and
// right (a running Chinese text language shows its name until the first
// step, which gives English either way), then "RoomSetting_Apply", which
// opens the language change when a choice differs from the running
// languages. Every text is read again every update.
//
// UiHQ_ChangingLanguage: starts the switch at once (the text tables of the
// new language load into the other text group unless a change is already
// under way; the voice bank switches unless the voice language asked for is
// 2), sends UI message 6 {1} to every screen, shows "Sys_Changing_Language"
// (in the language it started in) for at least 1.5 s and until the new
// tables have loaded and the switch has finished, then closes; its
// destruction sends message 6 {0}.
//
// Main thread; Draw on the render thread. Owned by the UI system core.
// Units: seconds.
#include <cstdint>
#include <string>

#include "ui/framework/UiFrame.h"
#include "ui/options/system/UiHQ_SystemOptionList.h"

class UiHQ_OptionLanguage final : public UiHQ_SystemOptionList {
public:
    enum Row : int32_t { kText = 0, kVoice = 1, kApply = 2, kRows = 3 };

    explicit UiHQ_OptionLanguage(InitParamBase& param);

    int32_t GetTextChoice() const { return m_text; }
    int32_t GetVoiceChoice() const { return m_voice; }
    // The language change apply opened last.
    const xgs::ui::ObjectWeak& GetChange() const { return m_change; }

protected:
    void StepRow(int32_t row, bool right) override;
    void DecideRow(int32_t row) override;
    void RefreshTexts(bool all) override;

private:
    int32_t m_text = 0;
    int32_t m_voice = 0;
    xgs::ui::ObjectWeak m_change;
};

// The running languages: the game data's (the resource manager's text
// language, and voice 0, without game data).
int32_t RunningTextLanguage();
int32_t RunningVoiceLanguage();
// "OptionSystem_LanguageJapan", "...English" or "...Chainese"; empty for
// any other value.
const char16_t* LanguageNameKey(int32_t language);

class UiHQ_ChangingLanguage final : public UiFrame_Model {
public:
    static constexpr float kMinimumSeconds = 1.5f;
    static constexpr uint32_t kLanguageMessage = 6;

    struct InitParam : xgs::ui::ObjectInitParamBase {
        int32_t text = 0;
        int32_t voice = 0;
    };

    explicit UiHQ_ChangingLanguage(InitParamBase& param);
    ~UiHQ_ChangingLanguage() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    const std::u16string& GetMessageText() const { return m_message; }
    float GetElapsed() const { return m_elapsed; }

private:
    InitParam m_param;
    std::u16string m_message;
    float m_elapsed = 0.0f;
};
