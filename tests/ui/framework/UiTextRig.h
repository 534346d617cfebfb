#pragma once
// A font of fixed metrics for the text layer's tests: the installed gothic
// face at 43 pixels, without a device, whose half-width characters are 20
// units wide, full-width ones 40, every character 44 high. Made once per
// suite (a face takes long to open).
#include <gtest/gtest.h>

#include "graphics/font/Font.h"
#include "tests/support/TestSupport.h"

namespace uitext {

class FixedFontTest : public ::testing::Test {
protected:
    static constexpr float kHalf = 20.0f;
    static constexpr float kFull = 40.0f;
    static constexpr float kHeight = 44.0f;

    static void SetUpTestSuite() {
        testsupport::TraceCapture quiet;  // no device: the font's GPU objects are refused
        s_font = new xgl::Font;
        xgl::Font::InitParam init;
        init.size = 43;
        s_font->Create(init);
    }
    static void TearDownTestSuite() {
        delete s_font;
        s_font = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_font->IsCreated()) << "the default gothic face is not installed (fonts-ipafont-gothic)";
        s_font->SetScale(1.0f, 1.0f);
        s_font->SetLetterSpacing(0.0f);
        float w = 0, h = 0;
        s_font->MeasureText(u"A", &w, &h, s_font->MeasureParam(), false);
        ASSERT_EQ(w, kHalf);
        ASSERT_EQ(h, kHeight);
        s_font->MeasureText(u"\u3002", &w, &h, s_font->MeasureParam(), false);
        ASSERT_EQ(w, kFull);
    }

    static inline xgl::Font* s_font = nullptr;
    xgl::Font& m_font = *s_font;
};

}  // namespace uitext
