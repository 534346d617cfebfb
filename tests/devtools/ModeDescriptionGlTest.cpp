// The mode select's description as a player reads it, drawn for real on the
// offscreen OpenGL backend at each screen mode: the program on its sample
// data with the game flow, walked with the keyboard from the title past the
// save-slot list to the mode select, each entry highlighted in turn with
// Down (Campaign, Versus, Online), then Return on Online into the online
// mode select. For each, the description's letters stand inside the
// window's inner area (its rectangle less the border its corners are scaled
// by, found through the window's own camera) and on the dark band the
// picture keeps for them: where a glyph's cell lies, the picture drawn
// without the text has no light pixel (a frame line the letter would print
// over and be lost on). The text's own pixels are found by drawing the same
// screen once more with the description emptied. The window's tabs point
// at the highlighted row from the list's left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DrawnLookRig.h"
#include "GameFlowProgramRig.h"
#include "ProgramGlRig.h"
#include "graphics/device/Device.h"
#include "tests/ui/framework/DrawnTextRig.h"
#include "ui/screens/UiModeSelect.h"
#include "ui/screens/UiSlotSelect_Main.h"
#include "ui/screens/UiTitle.h"

namespace mode_description_gl_test {

using programgl::LiveUi;

constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkDown = 0x28;

// A pixel the text's white stands out from: no channel above this.
constexpr int kDarkest = 96;
// A pixel the text changed: its channels moved this much in all.
constexpr int kTextChange = 60;

struct Mode {
    const char16_t* name;  // -screen_mode
    uint32_t width, height;
};

using programgl::FramePoint;

// The frame's rectangle less `inset` on each side, on the picture.
drawntext::Box InnerBox(const ui::FrameBase& frame, float inset) {
    const auto w = static_cast<float>(frame.GetRect()->width), h = static_cast<float>(frame.GetRect()->height);
    drawntext::Box box{1e30f, 1e30f, -1e30f, -1e30f};
    for (const float x : {inset, w - inset})
        for (const float y : {inset, h - inset}) {
            float at[2];
            FramePoint(frame, x, y, at);
            box = {std::min(box.left, at[0]), std::min(box.top, at[1]), std::max(box.right, at[0]),
                   std::max(box.bottom, at[1])};
        }
    return box;
}

class ModeDescriptionGlTest : public programgl::DrawnLook<programgl::GameFlowSaveProgramTest>,
                              public testing::WithParamInterface<Mode> {
protected:
    ViewSize View() const override { return {GetParam().width, GetParam().height}; }
    // The program on the GL backend in the suite's screen mode.
    xgs::game::System* Start() {
        m_backend.emplace("VEXARA_GPU", "gl-offscreen");
        xgs::Application::Options options = Options();
        options.commandLine = u"-windowed -screen_mode " + std::u16string(GetParam().name);
        m_app = std::make_unique<testsupport::ProbedApplication>(options);
        return StartedScene(*m_app);
    }

    // The description of the screen's highlighted entry, looked at.
    void ExpectReadable(testsupport::ProbedApplication& app, const UiModeSelect_Base& screen, const char* station) {
        auto description = xgs::ui::LockAs<UiModeSelect_Description>(screen.Description());
        ASSERT_TRUE(description);
        const std::u16string text = description->GetText();
        SCOPED_TRACE(std::string(station) + ": \"" + tpk::text::Utf16ToUtf8(text) + "\"");
        ASSERT_FALSE(text.empty());
        const Look with = Picture(app);
        programgl::WritePicture("VEXARA_TEST_MODE_PPM", app);
        description->SetContent(u"", description->GetPicture());
        const Look without = Picture(app);
        description->SetContent(text, description->GetPicture());
        ASSERT_EQ(with.pixels.size(), without.pixels.size());
        ASSERT_EQ(with.pixels.size(), static_cast<size_t>(app.width) * app.height * 4);

        const drawntext::Box inner = InnerBox(*description.object, description->GetCornerScale());
        const drawntext::Box outer = InnerBox(*description.object, 0.0f);
        const auto clamp = [&](float v, uint32_t size) {
            return std::clamp(static_cast<int>(std::floor(v)), 0, static_cast<int>(size) - 1);
        };
        // The text's pixels: all in the inner area, and there.
        int changed = 0;
        std::vector<std::string> outside;
        for (int y = clamp(outer.top, app.height); y <= clamp(outer.bottom, app.height); ++y)
            for (int x = clamp(outer.left, app.width); x <= clamp(outer.right, app.width); ++x) {
                const uint8_t* a = At(with.pixels, x, y);
                const uint8_t* b = At(without.pixels, x, y);
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < kTextChange) continue;
                ++changed;
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                if ((px < inner.left || px > inner.right || py < inner.top || py > inner.bottom) && outside.size() < 8)
                    outside.push_back("(" + std::to_string(x) + ", " + std::to_string(y) + ")");
            }
        EXPECT_GT(changed, 0) << "the description's letters are seen";
        EXPECT_TRUE(outside.empty()) << "text pixels outside the inner area " << drawntext::Format(inner) << ": "
                                     << testing::PrintToString(outside);

        // Every glyph's cell in the inner area, over the picture's dark band.
        int glyphs = 0;
        std::vector<std::string> faults;
        for (const drawntext::Drawn& d : with.drawn) {
            if (d.drawer != description.object) continue;
            for (const drawntext::Box& g : d.glyphs) {
                ++glyphs;
                if (!inner.Holds(g, 1.0f)) {
                    faults.push_back(drawntext::Format(g) + " outside " + drawntext::Format(inner));
                    continue;
                }
                int light = 0;
                for (int y = clamp(g.top, app.height); y < clamp(g.bottom, app.height); ++y)
                    for (int x = clamp(g.left, app.width); x < clamp(g.right, app.width); ++x) {
                        const uint8_t* b = At(without.pixels, x, y);
                        light += std::max({b[0], b[1], b[2]}) > kDarkest ? 1 : 0;
                    }
                if (light > 0)
                    faults.push_back("\"" + tpk::text::Utf16ToUtf8(d.text) + "\" glyph at " + drawntext::Format(g) +
                                     " over " + std::to_string(light) + " light pixels");
            }
        }
        EXPECT_GT(glyphs, 0);
        EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
        ExpectTabsAtRow(with.pixels, *description.object, description->GetRow());
    }
    // Light pixels of the picture where a tab's arrowhead (its point at the
    // node, one node unit long) lies with its node at (x, y) of the window.
    int TabPixels(const std::vector<uint8_t>& pixels, const UiModeSelect_Description& window, float x, float y) const {
        const float unit = window.GetCornerScale();
        float from[2], to[2];
        FramePoint(window, x + 0.3f * unit, y - 0.15f * unit, from);
        FramePoint(window, x + 0.7f * unit, y + 0.15f * unit, to);
        int light = 0;
        for (int py = static_cast<int>(std::floor(from[1])); py <= static_cast<int>(std::ceil(to[1])); ++py)
            for (int px = static_cast<int>(std::floor(from[0])); px <= static_cast<int>(std::ceil(to[0])); ++px) {
                if (px < 0 || py < 0 || px >= static_cast<int>(m_app->width) || py >= static_cast<int>(m_app->height))
                    continue;
                const uint8_t* p = At(pixels, px, py);
                light += std::max({p[0], p[1], p[2]}) > 128 ? 1 : 0;
            }
        return light;
    }
    // The band's outer tabs beside the highlighted row, none beside
    // another.
    void ExpectTabsAtRow(const std::vector<uint8_t>& pixels, const UiModeSelect_Description& window, int32_t row) {
        const UiModeSelect_Description::InitParam& band = window.GetLayout();
        const auto top = [&](int32_t r) { return band.topY + band.rowPitch * static_cast<float>(r); };
        const int32_t other = row == 0 ? 1 : row - 1;
        for (const float lower : {0.0f, band.lowerRowOffset}) {
            EXPECT_GT(TabPixels(pixels, window, band.leftX, top(row) + lower), 0)
                << "a tab beside row " << row << (lower > 0.0f ? " (lower)" : " (upper)");
            EXPECT_EQ(TabPixels(pixels, window, band.leftX, top(other) + lower), 0)
                << "no tab beside row " << other << (lower > 0.0f ? " (lower)" : " (upper)");
        }
    }
    void Key(testsupport::ProbedApplication& app, uint32_t vk, const char16_t* binding) {
        TapKey(app, vk, binding, 4);
    }

};

TEST_P(ModeDescriptionGlTest, EachEntrysDescriptionStandsOnTheDarkBandAndTheTabsPointAtItsRow) {
    testsupport::TempDir saves;
    testsupport::ScopedEnv saveRoot("VEXARA_USER_ROOT", saves.Path().c_str());
    testsupport::TraceCapture trace;
    m_pads.Connect(0, false);
    ASSERT_NE(Start(), nullptr);
    testsupport::ProbedApplication& app = *m_app;
    app.draw = false;
    ASSERT_EQ(xgl::gs::Device::Get().GetPictureWidth(), GetParam().width);

    ASSERT_TRUE(FramesUntil(app, [] { return LiveUi<UiTitle_Text>() != nullptr; }, 400));
    ASSERT_TRUE(FramesUntil(app, [&] {
        if (LiveUi<UiTitle_Text>()) Key(app, kVkReturn, u"KeyReturn");
        CloseSlotList();
        return LiveUi<UiModeSelect_Main>() != nullptr;
    }, 400)) << testing::PrintToString(trace.Lines());
    UiModeSelect_Main* modes = LiveUi<UiModeSelect_Main>();
    Frames(app, 30, 1);

    const char* const entries[] = {"Campaign", "Versus", "Online"};
    for (uint64_t entry = 0; entry < 3; ++entry) {
        if (entry > 0) Key(app, kVkDown, u"KeyDown");
        ASSERT_EQ(modes->GetHighlighted(), entry) << entries[entry];
        ExpectReadable(app, *modes, entries[entry]);
    }

    // Online chosen: the online list shows the same entry in its window.
    Key(app, kVkReturn, u"KeyReturn");
    ASSERT_TRUE(FramesUntil(app, [] { return LiveUi<UiOnlineModeSelect_Main>() != nullptr; }, 400))
        << testing::PrintToString(trace.Lines());
    ExpectReadable(app, *LiveUi<UiOnlineModeSelect_Main>(), "online list");
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeDescriptionGlTest,
                         testing::Values(Mode{u"720p", 1280, 720}, Mode{u"1080p", 1920, 1080}),
                         [](const testing::TestParamInfo<Mode>& info) {
                             return tpk::text::Utf16ToUtf8(info.param.name);
                         });

}  // namespace mode_description_gl_test
