#pragma once
// What the HUD widgets' drawing tests share: a folder of kit-made files
// mounted as "app:/", a game-data link answering the local player count,
// and the draw rig on the null GPU backend at 1920x1080 with the UI
// resources (and their font) over the test's files. Main thread of the
// test; the widgets draw on the render thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "game/objects/GameDataLink.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/framework/UiWindowRig.h"
#include "ui/framework/UiResource.h"
#include "ui/hud/HudBase.h"
#include "ui/hud/HudModel.h"

namespace hudrig {

constexpr HudViewport kFullHd{0, 0, 1920, 1080};
// The vertex stride of the font's glyph draws.
constexpr uint32_t kGlyphStride = 28;

// A fresh folder for a test's files, mounted as "app:/" (with "/" for
// "\\") from MountAsApp on until the object goes. Main thread.
class AppFolder {
public:
    AppFolder() = default;
    AppFolder(const AppFolder&) = delete;
    AppFolder& operator=(const AppFolder&) = delete;
    ~AppFolder() {
        if (m_mounted) tpk::fs::IoPathConverter::DestroyInstance();
    }

protected:
    // Called once the files are written.
    void MountAsApp() {
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        m_mounted = true;
    }
    testsupport::TempDir m_dir;

private:
    bool m_mounted = false;
};

// The game data's local player count (the widgets' depth and places).
class Players : public GameDataLink {
public:
    int32_t GetLocalPlayerCount() const override { return count; }
    int32_t count = 1;
};

// The widget tests' fixture: `Data` (an AppFolder writing the widgets'
// files) made after the device and before the UI resources, and gone after
// them; the player count linked for the test's length.
template <class Data>
class HudDrawTest : public uiwindowrig::DrawRig {
protected:
    void SetUp() override {
        Begin(1920, 1080);
        m_data = std::make_unique<Data>();
        testsupport::TraceCapture quiet;
        ASSERT_NE(UiResource::CreateInstance(), nullptr);
        ASSERT_TRUE(UiResource::GetInstance()->IsFontLoaded()) << "fonts-ipafont-gothic is not installed";
        SetGameDataLink(&m_players);
    }
    void TearDown() override {
        SetGameDataLink(nullptr);
        Stop();
        UiResource::DestroyInstance();
        m_data.reset();
    }
    // A frame of the widget drawn on the render thread, the log cleared first.
    template <typename W>
    void DrawFrame(W& widget, const HudViewport& viewport = kFullHd) {
        Null().ClearCallLog();
        OnRenderThread([&](xgl::gs::Context& context) { widget.DrawOn(context, viewport); });
    }
    // The logged draws of glyphs.
    static std::vector<uiwindowrig::DrawCall> Glyphs() {
        std::vector<uiwindowrig::DrawCall> out;
        for (const uiwindowrig::DrawCall& call : uiwindowrig::DrawCalls())
            if (call.stride == kGlyphStride) out.push_back(call);
        return out;
    }
    // A material's vector parameter in the model (all -1, a failure
    // recorded, when the model has none).
    static std::vector<float> Param(const HudModel& model, const char16_t* material, const char16_t* parameter) {
        float value[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        EXPECT_TRUE(model.GetVector(material, parameter, value));
        return {value[0], value[1], value[2], value[3]};
    }

    std::unique_ptr<Data> m_data;
    Players m_players;
};

}  // namespace hudrig
