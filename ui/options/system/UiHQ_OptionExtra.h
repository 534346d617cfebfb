#pragma once
// The system options menu ("VexMenu_SystemOption"): anti-aliasing, shadows
// and the texture level 0 to 4, then the buttons that open the display
// settings and the language settings. A step takes effect at once in the
// process-wide display values (nothing is written to disk; the system
// settings file takes them at the next save). A step on the anti-alias row
// starts a cool-down of 10 updates with input, in which no row steps (the
// device re-creates its swap chain for the change). Every text is read
// again every update, so the menu follows a language change at once.
//
// Main thread; Draw on the render thread. Owned by the UI system core.
#include <cstdint>

#include "ui/options/system/UiHQ_SystemOptionList.h"

class UiHQ_OptionExtra final : public UiHQ_SystemOptionList {
public:
    static constexpr int32_t kCoolDown = 10;
    enum Row : int32_t { kAntiAlias = 0, kShadow = 1, kTextureLevel = 2, kDisplay = 3, kLanguage = 4, kRows = 5 };

    explicit UiHQ_OptionExtra(InitParamBase& param);

    bool GetAntiAliasChoice() const { return m_antiAlias != 0; }
    bool GetShadowChoice() const { return m_shadow != 0; }
    int32_t GetCoolDown() const { return m_coolDown; }

protected:
    void StepRow(int32_t row, bool right) override;
    void DecideRow(int32_t row) override;
    void RefreshTexts(bool all) override;
    bool HoldSteps() override;

private:
    uint8_t m_antiAlias = 0;
    uint8_t m_shadow = 0;
    int32_t m_coolDown = 0;
};

// The value text of a texture level: "OptionSystem_TextureLevel" and the
// level + 1.
std::u16string TextureLevelText(int32_t level);
