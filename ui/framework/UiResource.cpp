/*
 * Creates the shared menu font, registers it with the UI layer and picks a slot by text language.
 * A failed creation is traced but leaves a font object in every slot, so GetFont can return a
 * reference without a null test.
 */
#include "ui/framework/UiResource.h"

#include "base/fs/FileBufferCache.h"
#include "base/fs/IoBase.h"
#include "base/resource/ResourceManager.h"
#include "base/text/DebugPrint.h"
#include "graphics/font/Font.h"
#include "platform/glyph/Glyph.h"
#include "ui/framework/Base.h"

UiResource::UiResource() {
    auto font = tpk::ut::MakeShared<xgl::Font>();
    xgl::Font::InitParam param;
    param.size = kFontSize;
    param.pageWidth = kPageSize;
    param.pageHeight = kPageSize;
    param.pageCount = kPageCount;
    // The sample data ships no font file: the installed face stands in.
    if (tpk::fs::FileExists(tpk::fs::PathKey(kFontFile).Text())) param.file = kFontFile;
    if (!font->Create(param)) {
        // The lookup serves the trace alone; the font stays as Create left it.
        const std::string installed = param.file.empty() ? pal::glyph::FindFontFile(u"") : std::string();
        tpk::DebugPrint(u"UiResource : no menu font (%ls%hs); texts stay empty\n",
                        param.file.empty() ? u"installed default face " : param.file.c_str(),
                        param.file.empty() ? (installed.empty() ? "not found" : installed.c_str()) : "");
    }
    // The slots share one object, so draw state set through one language's slot shows in the
    // others.
    for (auto& slot : m_fonts) slot = font;
    // The screens' draw-state set-up resets this font's state.
    ui::SetMenuFont(font.Get());
}

UiResource::~UiResource() {
    // Clears the registration only while it still names this font, so another font registered
    // since is left alone.
    if (ui::GetMenuFont() == m_fonts[0].Get()) ui::SetMenuFont(nullptr);
}

xgl::Font& UiResource::GetFont(int32_t language) const {
    const int32_t slot = language >= 0 && language < kLanguageCount ? language : 0;
    return *m_fonts[slot];
}

xgl::Font& UiResource::GetCurrentFont() const { return GetFont(CurrentLanguage()); }

// Slot 0 answers for all three, since they hold the same font.
bool UiResource::IsFontLoaded() const { return m_fonts[0] && m_fonts[0]->IsCreated(); }

xgl::Font* UiResource::CurrentFont() {
    UiResource* resource = GetInstance();
    return resource ? &resource->GetCurrentFont() : nullptr;
}

int32_t UiResource::CurrentLanguage() {
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    const int32_t language = resources ? resources->GetTextLanguage() : 0;
    return language >= 0 && language < kLanguageCount ? language : 0;
}
