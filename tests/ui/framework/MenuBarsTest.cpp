#include <gtest/gtest.h>

#include <string>

#include "tests/ui/framework/UiTextRig.h"
#include "ui/framework/ControlDescription.h"

namespace menu_bars_test {

TEST(ControlDescriptionTest, KeysByTypeInThePadAndTheKeyboardForm) {
    struct Case {
        int32_t type;
        const char16_t* pad;
        const char16_t* keyboard;
    };
    const Case kCases[] = {
        {0, u"Sys_Control_EnableOnly", u"Sys_Control_KeyboardEnableOnly"},
        {1, u"Sys_Control_Description", u"Sys_Control_KeyboardDescription"},
        {11, u"Sys_Control_Description_Search", u"Sys_Control_KeyboardDescription_Search"},
        {12, u"", u""},
        {-1, u"", u""},
    };
    const uint8_t saved = UiPadPrompts;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(std::u16string(ui::GetControlDescriptionKey(c.type, true)), c.pad);
        EXPECT_EQ(std::u16string(ui::GetControlDescriptionKey(c.type, false)), c.keyboard);
        UiPadPrompts = 1;
        EXPECT_EQ(std::u16string(ui::GetControlDescriptionKey(c.type)), c.pad);
        UiPadPrompts = 0;
        EXPECT_EQ(std::u16string(ui::GetControlDescriptionKey(c.type)), c.keyboard);
    }
    UiPadPrompts = saved;
}

using Items = std::vector<ui::ControlDescriptionItem>;

std::vector<std::pair<std::u16string, int32_t>> Pieces(const Items& items) {
    std::vector<std::pair<std::u16string, int32_t>> out;
    for (const ui::ControlDescriptionItem& item : items) out.emplace_back(item.text, item.isIcon);
    return out;
}

TEST(ControlDescriptionTest, ALineSplitsIntoRunsAndIconNames) {
    struct Case {
        const char* name;
        const char16_t* text;
        std::vector<std::pair<std::u16string, int32_t>> items;
    };
    const Case kCases[] = {
        {"icons first", u"<\u25CB>Move <\u00D7>Back",
         {{u"", 0}, {u"\u25CB", 1}, {u"Move ", 0}, {u"\u00D7", 1}, {u"Back", 0}}},
        {"no icon", u"Select and go back", {{u"Select and go back", 0}}},
        {"an unfinished icon", u"abc<\u25CB", {}},
        {"an unfinished icon after one", u"<R1R2>Page <\u25CB", {{u"", 0}, {u"R1R2", 1}}},
        {"ends with an icon", u"Go<\u25B3>", {{u"Go", 0}, {u"\u25B3", 1}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Items items{{u"old", 0, 0.0f}};
        ui::ParseControlDescription(c.text, items);
        EXPECT_EQ(Pieces(items), c.items);
    }
}

class ControlLineTest : public uitext::FixedFontTest {};

TEST_F(ControlLineTest, IconsSitAtThePenAndAdvanceIt) {
    Items items;
    ui::ParseControlDescription(u"<\u25CB>Hello<\u00D7>", items);  // "Hello" is 100 wide
    ASSERT_EQ(items.size(), 4u);
    const float end = ui::LayOutControlDescription(m_font, items, 740.0f);
    EXPECT_FLOAT_EQ(items[1].x, 740.0f);
    EXPECT_FLOAT_EQ(items[2].x, 770.5f);
    EXPECT_FLOAT_EQ(items[3].x, 870.5f);
    EXPECT_FLOAT_EQ(end, 901.0f);
}

}  // namespace menu_bars_test
