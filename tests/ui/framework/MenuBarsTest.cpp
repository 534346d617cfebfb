#include <gtest/gtest.h>

#include <string>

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

}  // namespace menu_bars_test
