#include "ui/framework/TaggedText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/font/Font.h"
#include "tests/ui/framework/UiTextRig.h"

namespace tagged_text_test {

// One laid-out line as it would be drawn: its origin, colour and the x
// scale of the font's drawing copy at that moment.
struct Line {
    std::u16string text;
    float x, y;
    float color[4];
    float scaleX;
};

void Collect(void* user, const ui::TextDrawParam& param, const tpk::mt::Matrix& transform, const float color[4],
             const std::u16string& text) {
    Line line{text, transform.m[3][0], transform.m[3][1], {color[0], color[1], color[2], color[3]},
              param.font->DrawParam().scaleX};
    static_cast<std::vector<Line>*>(user)->push_back(line);
}

std::vector<std::u16string> Texts(const std::vector<Line>& lines) {
    std::vector<std::u16string> out;
    for (const Line& l : lines) out.push_back(l.text);
    return out;
}

class TaggedTextTest : public uitext::FixedFontTest {
protected:
    void SetUp() override {
        FixedFontTest::SetUp();
        m_param.font = s_font;
    }
    std::vector<Line> Layout(const char16_t* text, float width, bool tags = false) {
        std::vector<Line> lines;
        ui::LayoutTaggedText(m_param, {5.0f, 7.0f, width, 100.0f}, text, tags, &Collect, &lines);
        return lines;
    }

    ui::TextDrawParam m_param;
};

TEST_F(TaggedTextTest, LinesBreakByWordsThenByCharacters) {
    struct Case {
        const char* name;
        const char16_t* text;
        float width;
        std::vector<std::u16string> lines;
    };
    const Case kCases[] = {
        // One word wider than the box: an empty line, then character mode
        // for one line, then words again.
        {"a word wider than the box", u"AB", 30.0f, {u"", u"A", u"B"}},
        {"the space and t fit", u"one two", 110.0f, {u"one ", u"two"}},
        {"only one fits", u"one two", 70.0f, {u"", u"one", u"two"}},
        // The full stop may not begin a line: it stays past the width.
        {"a full stop kept at the end", u"\u3042\u3044\u3002\u3046", 80.0f, {u"\u3042\u3044\u3002", u"\u3046"}},
        {"a line feed", u"AB\nC", 100.0f, {u"AB", u"C"}},
        // Each character alone is wider than the box: one a line, not an
        // endless run of empty lines.
        {"characters wider than the box", u"AB", 5.0f, {u"A", u"B"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Texts(Layout(c.text, c.width)), c.lines);
    }
}

TEST_F(TaggedTextTest, AnOverWideLineIsSqueezedIntoTheBoxAndTheScaleComesBack) {
    m_param.scale = 1.0f;
    m_font.SetScale(1.0f, 1.0f);
    const std::vector<Line> lines = Layout(u"\u3042\u3044\u3002\u3046", 80.0f);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[0].scaleX, 80.0f / (3 * kFull));
    EXPECT_FLOAT_EQ(lines[1].scaleX, 1.0f);
    // Lines start at the box's x and step down by the tallest height.
    EXPECT_FLOAT_EQ(lines[0].x, 5.0f);
    EXPECT_FLOAT_EQ(lines[0].y, 7.0f);
    EXPECT_FLOAT_EQ(lines[1].y, 7.0f + kHeight);
    EXPECT_FLOAT_EQ(m_font.DrawParam().scaleX, 1.0f);
    // The single character wider than the box is squeezed alone.
    const std::vector<Line> wide = Layout(u"W", 5.0f);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_FLOAT_EQ(wide[0].scaleX, 5.0f / kHalf);
}

TEST_F(TaggedTextTest, TheBoxIsMeasuredAtTheScaleItIsDrawnAtWhateverTheFontHeld) {
    // The font's measuring copy left at full size, as another draw leaves
    // it; the box asks for half size.
    m_font.SetScale(1.0f, 1.0f);
    m_param.scale = 0.5f;
    const std::vector<Line> lines = Layout(u"one two three\nfour", 140.0f);
    // At half size a character is 10 wide: "one two three" (130) fits the
    // 140 of the box, and the lines step by half the height.
    EXPECT_EQ(Texts(lines), (std::vector<std::u16string>{u"one two three", u"four"}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[1].y, 7.0f + kHeight / 2);
    EXPECT_FLOAT_EQ(lines[0].scaleX, 0.5f);
    EXPECT_FLOAT_EQ(m_font.DrawParam().scaleX, 0.5f) << "the glyphs after the box are drawn at its scale";
    EXPECT_FLOAT_EQ(m_font.MeasureParam().scaleX, 1.0f) << "the measuring copy is not the layout's to change";
    const tpk::mt::Vector size = ui::MeasureTaggedText(m_param, {0, 0, 140.0f, 0}, u"one two three\nfour", false);
    EXPECT_FLOAT_EQ(size.x, 13 * kHalf / 2);
    EXPECT_FLOAT_EQ(size.y, kHeight);
    // The aligned drawing right-aligns by the width at its own scale too.
    const ui::TextPlacement place = ui::PlaceTextAligned(m_param, {0, 0, 100.0f, 40.0f}, u"ABCD", ui::kTextRight);
    EXPECT_FLOAT_EQ(place.x, 100.0f - 4 * kHalf / 2);
    EXPECT_FLOAT_EQ(m_font.DrawParam().scaleX, 0.5f);
}

TEST_F(TaggedTextTest, ColourTagsColourTheWholeLineTheyEndIn) {
    struct Case {
        const char* name;
        const char16_t* text;
        float rgb[3];
    };
    const Case kCases[] = {
        {"bare", u"<color=#00FF00>Go", {0, 1, 0}},
        {"quoted", u"<color=%dq%#00FF00%dq%>Go", {0, 1, 0}},
        {"empty value", u"<color=>Go", {0.5f, 0.5f, 0.5f}},
        {"empty quoted value", u"<color=%dq%%dq%>Go", {0.5f, 0.5f, 0.5f}},
        {"mid-line", u"G<color=#FF0000>o", {1, 0, 0}},
        {"no number", u"<color=#zz>Go", {0, 0, 0}},
        {"other key", u"<size=#FF0000>Go", {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_param.color[0] = m_param.color[1] = m_param.color[2] = 0.5f;
        const std::vector<Line> lines = Layout(c.text, 1000.0f, true);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, u"Go");
        EXPECT_FLOAT_EQ(lines[0].color[0], c.rgb[0]);
        EXPECT_FLOAT_EQ(lines[0].color[1], c.rgb[1]);
        EXPECT_FLOAT_EQ(lines[0].color[2], c.rgb[2]);
        EXPECT_FLOAT_EQ(lines[0].color[3], 1.0f);
    }
    // Without the tag switch a tag is text.
    EXPECT_EQ(Texts(Layout(u"<b>", 100.0f, false)), std::vector<std::u16string>{u"<b>"});
    // A colour holds into the lines after it.
    const std::vector<Line> two = Layout(u"<color=#0000FF>A\nB", 1000.0f, true);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_FLOAT_EQ(two[1].color[2], 1.0f);
}

TEST_F(TaggedTextTest, TwoLineFeedsMakeAnEmptyLineOfTheTallestHeightPlusSpacing) {
    m_param.lineSpacing = 3.0f;
    const std::vector<Line> lines = Layout(u"A\n\nB", 100.0f);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].text, u"");
    EXPECT_FLOAT_EQ(lines[1].y, 7.0f + kHeight + 3.0f);
    EXPECT_FLOAT_EQ(lines[2].y, 7.0f + 2 * (kHeight + 3.0f));
    // Before any character the tallest height is 0: only the spacing.
    const std::vector<Line> leading = Layout(u"\n\nA", 100.0f);
    ASSERT_EQ(leading.size(), 3u);
    EXPECT_FLOAT_EQ(leading[2].y, 7.0f + 2 * 3.0f);

    const tpk::mt::Vector size = ui::MeasureTaggedText(m_param, {0, 0, 100.0f, 0}, u"A\n\nBC", false);
    EXPECT_FLOAT_EQ(size.x, 2 * kHalf);
    EXPECT_FLOAT_EQ(size.y, 3 * (kHeight + 3.0f));
    EXPECT_FLOAT_EQ(size.w, 1.0f);
    const tpk::mt::Vector empty = ui::MeasureTaggedText(m_param, {0, 0, 100.0f, 0}, u"", false);
    EXPECT_FLOAT_EQ(empty.x, 0.0f);
    EXPECT_FLOAT_EQ(empty.y, 0.0f);
}

TEST_F(TaggedTextTest, MeasuringFollowsTheSameBreaksAndIgnoresTags) {
    // "", "one", "two": three lines, the widest three characters.
    const tpk::mt::Vector size = ui::MeasureTaggedText(m_param, {0, 0, 70.0f, 0}, u"<color=#FF0000>one two", true);
    EXPECT_FLOAT_EQ(size.x, 3 * kHalf);
    EXPECT_FLOAT_EQ(size.y, 3 * kHeight);
}

TEST_F(TaggedTextTest, AlignedTextIsShrunkAndCentredByTheSizeItIsDrawnAt) {
    const char16_t* text = u"ABCDE";  // 100 wide
    struct Case {
        const char* name;
        int32_t flags;
        float letterSpacing;
        float x, scaleX;
        bool shrunk;
    };
    const ui::TextRect box{20.0f, 30.0f, 50.0f, 40.0f};
    const Case kCases[] = {
        // Shrunk to the box, the text fills it from its left edge.
        {"centred and shrunk", ui::kTextCenterX | ui::kTextShrinkX, 0.0f, 20.0f, 0.5f, true},
        // The estimate counts the spacing after every character.
        {"with spacing", ui::kTextCenterX | ui::kTextShrinkX, 2.0f, 20.0f, 50.0f / 110.0f, true},
        // Not shrunk, a text wider than its box is centred on it.
        {"centred only", ui::kTextCenterX, 0.0f, 20.0f + 25.0f - 50.0f, 1.0f, false},
        {"right edge", ui::kTextRight, 0.0f, 20.0f + 50.0f - 100.0f, 1.0f, false},
        {"no flags", 0, 0.0f, 20.0f, 1.0f, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_font.SetScale(1.0f, 1.0f);
        m_param.letterSpacing = c.letterSpacing;
        const ui::TextPlacement place = ui::PlaceTextAligned(m_param, box, text, c.flags);
        EXPECT_FLOAT_EQ(place.x, c.x);
        EXPECT_FLOAT_EQ(place.y, 30.0f);
        EXPECT_FLOAT_EQ(place.scaleX, c.scaleX);
        EXPECT_FLOAT_EQ(place.scaleY, 1.0f);
        EXPECT_EQ(place.shrunk, c.shrunk);
        EXPECT_FLOAT_EQ(m_font.DrawParam().scaleX, c.scaleX);
    }
    m_font.SetScale(1.0f, 1.0f);
    m_param.letterSpacing = 0.0f;
    const ui::TextPlacement tall = ui::PlaceTextAligned(m_param, {0, 0, 200.0f, 7.0f}, text,
                                                        ui::kTextCenterY | ui::kTextShrinkY);
    EXPECT_FLOAT_EQ(tall.scaleY, 7.0f / kHeight);
    EXPECT_FLOAT_EQ(tall.y, 0.0f) << "shrunk to the box's height, from its top";
    // A short text in a wide box is centred by its own width.
    const ui::TextPlacement wide = ui::PlaceTextAligned(m_param, {10.0f, 0, 300.0f, 40.0f}, text,
                                                        ui::kTextCenterX | ui::kTextShrinkX);
    EXPECT_FALSE(wide.shrunk);
    EXPECT_FLOAT_EQ(wide.x, 10.0f + 150.0f - 50.0f);
}

TEST(TaggedTextRules, LineStartsAndWordCharacters) {
    struct Case {
        char16_t c;
        bool forbidden, word;
    };
    const Case kCases[] = {
        {u'A', false, true},     {u'z', false, true},     {u'[', false, true},      {u'{', false, false},
        {u'\'', false, true},    {u')', false, true},     {u'-', false, true},      {u'!', true, false},
        {u'?', true, false},     {u' ', false, false},    {0x3002, true, false},    {0x30FC, true, false},
        {0x31F0, true, false},   {0x31FF, true, false},   {0x3200, false, false},   {0xFF3D, true, false},
        {0xFF10, false, true},   {0xFF19, false, true},   {0x3042, false, false},   {0x3041, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(ui::IsLineStartForbidden(c.c), c.forbidden);
        EXPECT_EQ(ui::IsWordCharacter(c.c), c.word);
    }
}

TEST(TaggedTextRules, PiecesKeepTheirDelimiters) {
    struct Case {
        const char16_t* text;
        std::vector<std::u16string> pieces;
    };
    const Case kCases[] = {
        {u"color=#00FF00", {u"color", u"=", u"#00FF00", u""}},
        {u"color=", {u"color", u"="}},
        {u"==a", {u"==", u"a", u""}},
        {u"a==b", {u"a", u"=", u"=", u"b", u""}},
        {u"", {}},
    };
    for (const Case& c : kCases) {
        std::vector<std::u16string> pieces{u"kept"};
        EXPECT_TRUE(ui::SplitKeepDelimiters(c.text, u"=", pieces));
        pieces.erase(pieces.begin());
        EXPECT_EQ(pieces, c.pieces);
    }
}

TEST(TaggedTextRules, TagsEndAtTheirFirstCloseOrTheText) {
    ui::TagAttributes attributes;
    EXPECT_EQ(ui::ParseTextTag(u"<color=#123456 x=1>rest>", &attributes), 19u);
    EXPECT_EQ(attributes[u"color"], u"#123456");
    EXPECT_EQ(attributes[u"x"], u"1");
    EXPECT_EQ(ui::ParseTextTag(u"<color=#1", nullptr), 9u);
    float color[4] = {};
    EXPECT_TRUE(ui::TagColor(attributes, color));
    EXPECT_FLOAT_EQ(color[0], 0x12 / 255.0f);
    EXPECT_FLOAT_EQ(color[1], 0x34 / 255.0f);
    EXPECT_FLOAT_EQ(color[2], 0x56 / 255.0f);
    // The reader takes blanks, a sign and a prefix, and stops at the first
    // other character.
    struct Case {
        const char16_t* value;
        uint32_t rgb;
    };
    const Case kCases[] = {
        {u"# 0xFF", 0x0000FF}, {u"#+12g4", 0x000012}, {u"#-1", 0xFFFFFF}, {u"#1FFFFFFFF", 0xFFFFFF}, {u"#", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.value)));
        ui::TagAttributes one{{u"color", c.value}};
        EXPECT_TRUE(ui::TagColor(one, color));
        EXPECT_FLOAT_EQ(color[0], ((c.rgb >> 16) & 0xFF) / 255.0f);
        EXPECT_FLOAT_EQ(color[2], (c.rgb & 0xFF) / 255.0f);
    }
}

}  // namespace tagged_text_test
