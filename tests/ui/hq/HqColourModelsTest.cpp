// The colour screens' sample models as the screens use them, loaded on the
// null GPU backend from the sample-data builder's own entries: the palette
// chip has every node the palette places (its "mdl" as well), and the
// editor's slider bar takes the two colours the editor sets on its material
// (left and right ends), which a plain window material drops unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <string>
#include <vector>

#include "../framework/UiWindowRig.h"
#include "animation_physics/animation/AnimationModel.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/render/Material.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/ColourMenuData.h"
#include "ui/framework/UiCursorSlot.h"

namespace hq_colour_models_test {

// The sample's colour menu files and the window shader below a temporary
// folder mounted as "app:/".
class ColourFiles {
public:
    ColourFiles() {
        Write("SHADER/DX11/UI_WINDOW.TPO", datakit::WriteWindowModelEffect());
        for (const datakit::CpkFileSpec& entry : testsupport::EntriesOnce<sampledata::ColourMenuEntries>()) {
            std::string path = entry.directory + "/" + entry.name;
            std::transform(path.begin(), path.end(), path.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            Write(path, entry.data);
        }
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
    }
    ~ColourFiles() { tpk::fs::IoPathConverter::DestroyInstance(); }

private:
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(m_dir.Write(name, std::string(bytes.begin(), bytes.end()))) << name;
    }
    testsupport::TempDir m_dir;
};

class HqColourModelsTest : public uiwindowrig::DrawRig {
protected:
    void SetUp() override { Begin(640, 360); }
    // The material's parameter as four floats; empty when it has none.
    static std::vector<float> Parameter(AnimationModel& model, const char16_t* material, const char* parameter) {
        tpm::InstanceMaterial* found = model.Draw().FindMaterial(material);
        if (!found || !found->material) return {};
        const int64_t index = found->material->FindParameter(parameter);
        if (index < 0) return {};
        float words[4] = {};
        if (!found->material->GetParameter(index, words, sizeof(words))) return {};
        return {words[0], words[1], words[2], words[3]};
    }
    ColourFiles files;
};

TEST_F(HqColourModelsTest, ThePaletteChipHasEveryNodeThePalettePlaces) {
    // The palette's anchors, in its order.
    const char16_t* const anchors[] = {u"mdl", u"ColorChipBox", u"ColorChipBox_Glow", u"ColorChipBox_Mesh",
                                       u"ColorChipBox_Frame"};
    UiCursor_File file;
    ASSERT_TRUE(file.Open(u"app:/Menu/ColorChipBox.tpo", "test"));
    UiCursor_ModelSlot chip;
    ASSERT_TRUE(chip.Load(file.Document(), anchors, 5));
    for (int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(chip.AnchorNode(i), 0);
    }
    EXPECT_EQ(Parameter(*chip.Model(), u"ColorChipBox", "prog_control_color").size(), 4u);
}

TEST_F(HqColourModelsTest, TheSliderBarTakesBothOfTheEditorsColours) {
    const char16_t* const corners[] = {u"LT", u"RT", u"LB", u"RB"};
    UiCursor_File file;
    ASSERT_TRUE(file.Open(u"app:/Menu/FreeColor_HSVGradiant.tpo", "test"));
    UiCursor_ModelSlot bar;
    ASSERT_TRUE(bar.Load(file.Document(), corners, 4));
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(bar.AnchorNode(i), i + 1);
    AnimationModel& model = *bar.Model();
    // White until the editor sets them: the bar's own colour shows.
    EXPECT_EQ(Parameter(model, u"ColorBar_HSVGradiant", "prog_control_color_1"), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(Parameter(model, u"ColorBar_HSVGradiant", "prog_control_color_2"), (std::vector<float>{1, 1, 1, 1}));
    // What the editor does for a saturation bar of a half-bright red.
    const float from[4] = {0.5f, 0.5f, 0.5f, 1.0f}, to[4] = {0.5f, 0.0f, 0.0f, 1.0f};
    uint32_t words[4];
    for (int32_t c = 0; c < 4; ++c) words[c] = std::bit_cast<uint32_t>(from[c]);
    model.SetMaterialParameter(u"ColorBar_HSVGradiant", u"prog_control_color_1", words);
    for (int32_t c = 0; c < 4; ++c) words[c] = std::bit_cast<uint32_t>(to[c]);
    model.SetMaterialParameter(u"ColorBar_HSVGradiant", u"prog_control_color_2", words);
    EXPECT_EQ(Parameter(model, u"ColorBar_HSVGradiant", "prog_control_color_1"),
              (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(Parameter(model, u"ColorBar_HSVGradiant", "prog_control_color_2"),
              (std::vector<float>{0.5f, 0.0f, 0.0f, 1.0f}));
}

}  // namespace hq_colour_models_test
