// The player options panel drawn by a UI system core on the OpenGL backend
// into a 128 x 128 picture: its window (green) and, over the current row's
// label only, the label panel whose material's control colour the panel
// sets for each row it draws (red, opaque on the current row, clear on the
// others). Moving the cursor down moves the lit panel with it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../framework/UiGlRig.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/input/InputSettings.h"
#include "framework/input/UiInput.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "ui/options/player/UiHQ_Option.h"

namespace option_panel_gl_test {

constexpr uint32_t kSize = 128;
constexpr float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

std::string ModelFile(const char16_t* model) {
    datakit::TpoWriter writer;
    writer.Add(u"animation_model",
               datakit::TpoNode::Array({datakit::TpoNode::Array({datakit::TpoNode::String(u"app:/Menu/Panel.rab"),
                                                                 datakit::TpoNode::String(model)}),
                                        datakit::TpoNode::Int(0)}));
    const std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Big);
    return std::string(bytes.begin(), bytes.end());
}

// "app:/": the window shader, "Menu/Window02.tpo" (a green window) and
// "Menu/SelectBase.tpo" (a red panel in material "SelectBase" over its
// corner nodes); the value panels, arrows and buttons are not there.
class PanelData {
public:
    PanelData() {
        const std::vector<uint8_t> effect = datakit::WriteWindowModelEffect();
        EXPECT_TRUE(m_dir.Write("SHADER/DX11/UI_WINDOW.TPO", std::string(effect.begin(), effect.end())));
        datakit::MdbSpec select = datakit::WindowModelSpec(kRed, kRed);
        select.names[5] = u"SelectBase";  // the panel's material ("Fill")
        select.meshes[0].subMeshes.resize(1);
        const std::vector<uint8_t> archive = datakit::WriteModelArchive(
            {{u"Window.mdb", u"Model", datakit::WriteMdb(datakit::WindowModelSpec(kBlue, kGreen))},
             {u"Select.mdb", u"Model", datakit::WriteMdb(select)}});
        EXPECT_TRUE(m_dir.Write("MENU/PANEL.RAB", std::string(archive.begin(), archive.end())));
        EXPECT_TRUE(m_dir.Write("MENU/WINDOW02.TPO", ModelFile(u"Window.mdb")));
        EXPECT_TRUE(m_dir.Write("MENU/SELECTBASE.TPO", ModelFile(u"Select.mdb")));
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
    }
    ~PanelData() { tpk::fs::IoPathConverter::DestroyInstance(); }

private:
    testsupport::TempDir m_dir;
};

class OptionPanelGlTest : public uiglrig::UiGlTest {
protected:
    OptionPanelGlTest() : UiGlTest(kSize) {}
    void MountData() override {
        data = std::make_unique<PanelData>();
        m_scheme = xgs::controller::UsePadScheme;
        xgs::controller::UsePadScheme = 1;
    }
    void UnmountData() override {
        xgs::controller::UsePadScheme = m_scheme;
        data.reset();
    }
    // A frame with the repeat word of all pads.
    std::vector<uint8_t> Step(uint32_t repeat = 0) {
        input.mergedSet.words[xgs::UiInput::kRepeat] = repeat;
        return Frame(&input);
    }

    std::unique_ptr<PanelData> data;
    xgs::UiInput input;
    uint8_t m_scheme = 1;
};

TEST_F(OptionPanelGlTest, OnlyTheCurrentRowsLabelPanelIsLitAndItFollowsTheCursor) {
    UiHQ_Option::InitParam param;
    param.player = 0;
    xgs::ui::ObjectWeak made = core.Create<UiHQ_Option>(param);
    // The panel slides in over 0.1 s.
    for (int i = 0; i < 10; ++i) Step();
    // The panel at depth 8 units before a camera whose half field of view is
    // 0.5 rad: 437 frame pixels from the middle to the picture's edge; the
    // label panels' middle at x -145, row r's at y 273 - 34 r above it.
    const auto pixel = [](const std::vector<uint8_t>& picture, int32_t row) {
        const float ndcY = (273.0f - 34.0f * static_cast<float>(row)) / 437.0f;
        const float ndcX = -145.0f / 437.0f;
        const auto x = static_cast<size_t>((1.0f + ndcX) * kSize / 2.0f);
        const auto y = static_cast<size_t>((1.0f - ndcY) * kSize / 2.0f);
        return &picture[(y * kSize + x) * 4];
    };
    struct Case {
        const char* name;
        uint32_t repeat;
        int32_t lit;
    };
    const Case kCases[] = {{"first row", 0, 0}, {"one down", xgs::kUiDown, 1}, {"two down", xgs::kUiDown, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Step(c.repeat);
        const std::vector<uint8_t> picture = Step();
        for (int32_t row = 0; row < 4; ++row) {
            SCOPED_TRACE(row);
            const uint8_t* p = pixel(picture, row);
            if (row == c.lit) {
                EXPECT_GT(p[0], 200) << "lit: the label panel's red";
                EXPECT_LT(p[1], 60);
            } else {
                EXPECT_LT(p[0], 60) << "clear: the window's green shows";
                EXPECT_GT(p[1], 200);
            }
        }
    }
    core.Clear();
}

}  // namespace option_panel_gl_test
