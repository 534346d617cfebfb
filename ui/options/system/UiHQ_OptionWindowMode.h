#pragma once
// The display settings and the screen-mode confirmation.
//
// UiHQ_OptionWindowMode ("OptionSystem_DisplaySetting"): full screen, the
// letterbox and the resolution from the device's list of display sizes
// (largest first: right moves to a smaller one), then "RoomSetting_Apply".
// Its choices are pending until applied; apply opens the confirmation when
// one differs from the running mode (an index outside the list applies
// nothing). Both right and left of one update step, right first.
//
// UiHQ_ChangingWindowMode: switches to the chosen mode at once and asks
// "Sys_ConfirmChangeScreenMode" with Yes and No (No selected) for 15
// seconds; only Yes keeps the mode, No, cancel, a close request and the
// time-out switch back to the mode it found. The first second after a
// switch between windowed and full screen ignores the player. It holds the
// display settings screen by weak handle and writes the running (or the
// restored) values back into its choices while it lives.
//
// Main thread; Draw on the render thread. Owned by the UI system core.
// Units: pixels, seconds.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/app/DisplaySettings.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/options/system/UiHQ_SystemOptionList.h"

class UiHQ_OptionWindowMode final : public UiHQ_SystemOptionList {
public:
    enum Row : int32_t { kFullScreen = 0, kLetterBox = 1, kResolution = 2, kApply = 3, kRows = 4 };

    explicit UiHQ_OptionWindowMode(InitParamBase& param);

    bool GetFullScreenChoice() const { return m_fullScreen != 0; }
    bool GetLetterBoxChoice() const { return m_letterBox != 0; }
    int32_t GetModeIndexChoice() const { return m_modeIndex; }
    const std::vector<xgs::DisplayModeEntry>& GetModes() const { return m_modes; }
    // The confirmation's write-back.
    void SetChoices(bool fullScreen, bool letterBox, int32_t modeIndex);
    const xgs::ui::ObjectWeak& GetConfirmation() const { return m_confirmation; }

protected:
    void StepRow(int32_t row, bool right) override;
    void DecideRow(int32_t row) override;
    void RefreshTexts(bool all) override;
    // Labels and bars stay as built; the values follow the choices.
    bool RefreshesAllTexts() const override { return false; }

private:
    uint8_t m_fullScreen = 0;
    uint8_t m_letterBox = 0;
    int32_t m_modeIndex = -1;
    std::vector<xgs::DisplayModeEntry> m_modes;
    xgs::ui::ObjectWeak m_confirmation;
};

// "%dx%d" of the list entry, "Unknown" for an index outside the list.
std::u16string DisplayModeText(const std::vector<xgs::DisplayModeEntry>& modes, int32_t index);
// The countdown message: its first "%d" replaced by the countdown's ceiling
// in whole seconds (0 below that), the rest kept as it is.
std::u16string CountdownMessage(const std::u16string& message, float countdown);

class UiHQ_ChangingWindowMode final : public UiFrame_Model {
public:
    static constexpr float kSeconds = 15.0f;
    static constexpr float kFullScreenGuard = 14.0f;

    struct InitParam : xgs::ui::ObjectInitParamBase {
        xgs::ui::ObjectWeak opener;  // the display settings screen
    };

    explicit UiHQ_ChangingWindowMode(InitParamBase& param);
    ~UiHQ_ChangingWindowMode() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    // Keeps (after Yes) or restores the mode, once, and writes the values
    // back into the opener's choices.
    void OnCloseRequest() override;

    float GetCountdown() const { return m_countdown; }
    bool IsConfirmed() const { return m_confirmed != 0; }
    std::u16string GetMessageText() const { return CountdownMessage(m_message, m_countdown); }
    const std::u16string& GetTitle() const { return m_title; }
    const UiCursor_Model& GetCursor() const { return m_cursor; }

private:
    static void OnDecided(ui::CursorBase::Item* item, void* context);

    InitParam m_param;
    uint8_t m_previousFullScreen = 0;
    uint8_t m_previousLetterBox = 0;
    int32_t m_previousIndex = -1;
    uint32_t m_previousWidth = 0;
    uint32_t m_previousHeight = 0;
    uint8_t m_requestedFullScreen = 0;
    std::u16string m_title;
    std::u16string m_message;
    float m_countdown = kSeconds;
    uint8_t m_confirmed = 0;
    bool m_finished = false;
    bool m_fresh = true;
    xgs::ui::ObjectWeak m_header;
    xgs::ui::ObjectWeak m_footer;
    UiCursor_Model m_cursor;
};
