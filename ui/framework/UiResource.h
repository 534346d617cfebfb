#pragma once
// The process's menu font: one xgl::Font (32 pixels, six 1024 x 1024 glyph
// pages) held in three slots, one per text language (Japanese, English,
// Chinese); every slot holds the same font. Screens, bars, dialogs and the
// tagged-text drawer take the slot of the current text language; it is the
// font whose draw state ui::Base::SetupDrawState resets (ui::SetMenuFont)
// while this holder lives.
//
// The font comes from "app:/Menu/MenuFont.ttf" when the mounted archives hold
// one, else from the installed default face (IPA Gothic, looked up by
// pal::glyph::FindFontFile in VEXARA_FONT_DIRS or the usual font folders).
// A font that cannot be made is traced once and stays an empty font, which
// measures (0, 0) and draws nothing, so every screen still opens.
//
// The UI layer makes it at the start-up row "UiResource" (an earlier one
// deleted first) and deletes it at the shutdown row of that name
// (UiStartup.h). Main thread creates and deletes it; the font itself follows
// xgl::Font's thread rules (measure anywhere, draw on the render thread).
#include <cstdint>

#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"

namespace xgl {
class Font;
}

class UiResource : public tpk::ut::Singleton<UiResource> {
public:
    static constexpr int32_t kLanguageCount = 3;
    static constexpr int32_t kFontSize = 32;
    static constexpr uint32_t kPageSize = 1024;
    static constexpr uint32_t kPageCount = 6;
    static constexpr const char16_t* kFontFile = u"app:/Menu/MenuFont.ttf";

    UiResource();
    ~UiResource() override;
    UiResource(const UiResource&) = delete;
    UiResource& operator=(const UiResource&) = delete;

    // The slot of a text language; a language outside 0 to 2 reads slot 0.
    xgl::Font& GetFont(int32_t language) const;
    // The slot of the current text language (the text tables' language).
    xgl::Font& GetCurrentFont() const;
    // False when the font could not be made (the empty font stands in).
    bool IsFontLoaded() const;

    // The current font of the process's UiResource; null when there is none.
    static xgl::Font* CurrentFont();
    // The current text language, 0 when it is not known.
    static int32_t CurrentLanguage();

private:
    tpk::ut::SmartPtr<xgl::Font> m_fonts[kLanguageCount];
};
