/*
 * Checks font lookup, font loading and glyph rasterising against the gothic face installed on the
 * machine. The fixture finds that face once per test and keeps its path, from which tests load
 * fonts at a given height, read the raw bytes or make copies in temporary folders. Refusals are
 * checked twice over: the call must fail, and a captured trace must name the place that refused.
 * The search test also changes an environment variable and the remembered font files, and puts
 * both back before it ends.
 */
#include "platform/glyph/Glyph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/TestSupport.h"

namespace glyph = pal::glyph;

namespace {

// Opening at the end makes tellg give the file size, so the buffer is sized once before seeking
// back to read. A file that can't be opened gives an empty vector, which the size check in
// BadFontBytesAreRefusedWithATrace would catch.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(in ? static_cast<size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

class GlyphTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = glyph::FindFontFile(u"");
        // A fatal failure in SetUp keeps the test body from running, so the tests may use m_path
        // without checking it.
        ASSERT_FALSE(m_path.empty()) << "the default gothic face is not installed (fonts-ipafont-gothic)";
    }

    std::unique_ptr<glyph::Font> Load(int32_t height) { return glyph::Font::FromFile(m_path, u"", height); }

    std::string m_path;
};

TEST_F(GlyphTest, DefaultFaceNamesSelectTheGothicFace) {
    EXPECT_EQ(glyph::FindFontFile(u"ＭＳゴシック"), m_path);
    EXPECT_EQ(glyph::FindFontFile(nullptr), m_path);
    auto font = glyph::Font::FromFaceName(u"ＭＳゴシック", 32);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->FamilyName(), "IPAGothic");
}

TEST_F(GlyphTest, MetricsSplitTheCellHeight) {
    // The heights are asked for as whole cells: ascent and descent must add up to exactly 18, 32
    // or 64, with no unit lost to rounding between them.
    for (int32_t height : {18, 32, 64}) {
        SCOPED_TRACE(height);
        auto font = Load(height);
        ASSERT_TRUE(font);
        const glyph::TextMetrics& m = font->Metrics();
        EXPECT_EQ(m.height, height);
        EXPECT_EQ(m.ascent + m.descent, height);
        EXPECT_GT(m.ascent, m.descent);
        EXPECT_GT(m.descent, 0);
    }
}

TEST_F(GlyphTest, OversampledGlyphHasInkAndLevelsUpTo64) {
    auto font = Load(32);
    ASSERT_TRUE(font);
    glyph::GlyphMetrics at1, at4;
    std::vector<uint8_t> image;
    ASSERT_TRUE(font->GetGlyph(u'A', 1, {}, &at1, &image));
    // This call replaces the image of the first one, so the checks on image further down belong
    // with at4 and not with at1.
    ASSERT_TRUE(font->GetGlyph(u'A', 4, {}, &at4, &image));
    EXPECT_GE(at4.blackBoxX, 2u);
    // Measuring alone sizes the ink box as the image has it.
    glyph::GlyphMetrics measured;
    ASSERT_TRUE(font->GetGlyph(u'A', 4, {}, &measured, nullptr));
    EXPECT_NEAR(static_cast<double>(measured.blackBoxX), at4.blackBoxX, 1.0);
    EXPECT_NEAR(static_cast<double>(measured.blackBoxY), at4.blackBoxY, 1.0);
    EXPECT_NEAR(measured.originY, at4.originY, 1);
    EXPECT_EQ(measured.cellIncX, at4.cellIncX);
    // Metrics come back in oversampled units, so factor 4 gives about four times the advance of
    // factor 1. The slack of 2 covers rounding at either size.
    EXPECT_NEAR(at4.cellIncX, 4 * at1.cellIncX, 2);
    EXPECT_NEAR(static_cast<double>(at4.blackBoxY), 4.0 * at1.blackBoxY, 4.0);
    ASSERT_EQ(image.size(), glyph::Font::RowPitch(at4.blackBoxX) * at4.blackBoxY);
    // Coverage runs from 0 to 64 rather than to 255; a solid part of the letter must reach the top
    // level.
    EXPECT_EQ(*std::max_element(image.begin(), image.end()), 64);
    // Padding bytes beyond the black box carry no ink.
    const uint32_t pitch = glyph::Font::RowPitch(at4.blackBoxX);
    for (uint32_t row = 0; row < at4.blackBoxY; ++row) {
        for (uint32_t col = at4.blackBoxX; col < pitch; ++col) ASSERT_EQ(image[row * pitch + col], 0);
    }
    // The ink lies above the baseline and within the ascent.
    EXPECT_GT(at4.originY, 0);
    // originY is in oversampled units and the ascent is not, hence the factor of 4.
    EXPECT_LE(at4.originY, 4 * font->Metrics().ascent);
}

TEST_F(GlyphTest, SpaceHasAnAdvanceAndNoInk) {
    auto font = Load(32);
    ASSERT_TRUE(font);
    // The second code, U+3000, is the full-width ideographic space.
    for (char16_t code : {u' ', u'\x3000'}) {
        SCOPED_TRACE(static_cast<int>(code));
        glyph::GlyphMetrics m;
        // Filled beforehand, so the empty check below proves that GetGlyph clears what the caller
        // passed in and does not just leave it alone.
        std::vector<uint8_t> image{1, 2, 3};
        ASSERT_TRUE(font->GetGlyph(code, 4, {}, &m, &image));
        EXPECT_LT(m.blackBoxX, 2u);
        EXPECT_GT(m.cellIncX, 0);
        EXPECT_TRUE(image.empty());
    }
}

TEST_F(GlyphTest, ScaleGrowsEachAxisOnItsOwn) {
    auto font = Load(32);
    ASSERT_TRUE(font);
    glyph::GlyphMetrics one, wide, both;
    ASSERT_TRUE(font->GetGlyph(u'H', 4, {1.0f, 1.0f}, &one, nullptr));
    // Doubling x alone must double the advance and leave the ink height as it was; an
    // implementation that applied one factor to both axes would fail on blackBoxY.
    ASSERT_TRUE(font->GetGlyph(u'H', 4, {2.0f, 1.0f}, &wide, nullptr));
    ASSERT_TRUE(font->GetGlyph(u'H', 4, {1.5f, 1.5f}, &both, nullptr));
    EXPECT_NEAR(wide.cellIncX, 2 * one.cellIncX, 2);
    EXPECT_NEAR(static_cast<double>(wide.blackBoxY), one.blackBoxY, 2.0);
    EXPECT_NEAR(static_cast<double>(both.blackBoxY), 1.5 * one.blackBoxY, 3.0);
    EXPECT_NEAR(both.cellIncX, 1.5 * one.cellIncX, 2.0);
}

TEST_F(GlyphTest, BadFontBytesAreRefusedWithATrace) {
    const std::vector<uint8_t> whole = ReadAll(m_path);
    ASSERT_GT(whole.size(), 4096u);
    std::vector<uint8_t> noise(4096);
    // A fixed pattern that starts 7, 138, 13 as the sums wrap at 256, so the noise is the same on
    // every run.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 131 + 7);
    struct Case {
        const char* name;
        const uint8_t* bytes;
        size_t size;
        int32_t height;
    };
    // The last two rows pass the complete font, which loads at height 32 elsewhere, so the height
    // is what gets them refused.
    const Case kCases[] = {
        {"no bytes", nullptr, 0, 32},
        {"noise", noise.data(), noise.size(), 32},
        {"truncated", whole.data(), 4096, 32},
        {"header only", whole.data(), 12, 32},
        {"zero height", whole.data(), whole.size(), 0},
        {"negative height", whole.data(), whole.size(), -18},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a line traced by one refusal can't satisfy the check of
        // the next.
        testsupport::TraceCapture trace;
        EXPECT_FALSE(glyph::Font::FromMemory(c.bytes, c.size, u"", c.height));
        EXPECT_TRUE(trace.Contains("glyph::Font::FromMemory")) << c.name;
    }
}

TEST_F(GlyphTest, FontFilesAreReadWholeAndBadOnesRefusedWithATrace) {
    auto fromFile = Load(32);
    ASSERT_TRUE(fromFile);
    const std::vector<uint8_t> whole = ReadAll(m_path);
    auto fromMemory = glyph::Font::FromMemory(whole.data(), whole.size(), u"", 32);
    ASSERT_TRUE(fromMemory);
    glyph::GlyphMetrics a, b;
    std::vector<uint8_t> imageA, imageB;
    ASSERT_TRUE(fromFile->GetGlyph(u'g', 2, {}, &a, &imageA));
    ASSERT_TRUE(fromMemory->GetGlyph(u'g', 2, {}, &b, &imageB));
    EXPECT_EQ(imageA, imageB) << "the file read whole, to its last byte";

    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Write("empty.ttf", std::string()));
    ASSERT_TRUE(dir.Write("huge.ttf", std::string()));
    // Past the bound without writing it: only its size is looked at.
    std::filesystem::resize_file(dir.File("huge.ttf"), glyph::Font::kMaxFontFileBytes + 1);
    struct Case {
        const char* file;
        const char* line;
    };
    // The expected line tells how far the load got: the empty file is opened and then refused by
    // FromMemory, while the oversized one is stopped in FromFile.
    const Case kCases[] = {
        {"missing.ttf", "glyph::Font::FromFile : cannot open"},
        {"empty.ttf", "glyph::Font::FromMemory : no font bytes"},
        {"huge.ttf", "glyph::Font::FromFile : cannot read"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        testsupport::TraceCapture trace;
        EXPECT_FALSE(glyph::Font::FromFile(dir.File(c.file), u"", 32));
        EXPECT_TRUE(trace.Contains(c.line));
    }
}

TEST_F(GlyphTest, BadScalesAreRefusedWithATrace) {
    auto font = Load(32);
    ASSERT_TRUE(font);
    // Zero, negative, not-a-number and infinite factors, and one that is finite and positive but
    // far too large for a glyph.
    const glyph::GlyphScale kScales[] = {{0.0f, 1.0f}, {1.0f, -1.0f}, {NAN, 1.0f}, {1.0f, INFINITY}, {1e30f, 1.0f}};
    for (const glyph::GlyphScale& s : kScales) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
        testsupport::TraceCapture trace;
        glyph::GlyphMetrics m;
        EXPECT_FALSE(font->GetGlyph(u'A', 4, s, &m, nullptr));
        EXPECT_TRUE(trace.Contains("glyph::Font::GetGlyph"));
    }
}

// Folders given by the environment are searched by family name, whatever
// the file is called.
TEST_F(GlyphTest, SearchReadsFamilyNamesInTheGivenFolders) {
    testsupport::TempDir dir;
    const std::vector<uint8_t> bytes = ReadAll(m_path);
    ASSERT_TRUE(dir.Write("sub/renamed.TTF", std::vector<unsigned char>(bytes.begin(), bytes.end())));
    ASSERT_TRUE(dir.Write("broken.ttf", std::string("not a font")));
    // Listed first in the search path, so the search has to carry on past a folder without fonts
    // to reach the second one.
    testsupport::TempDir empty;
    const char* previous = std::getenv("VEXARA_FONT_DIRS");
    // Copied into a string because the pointer from getenv may no longer hold the old value once
    // setenv has run.
    const std::string saved = previous ? previous : "";
    setenv("VEXARA_FONT_DIRS", (empty.Path() + ":" + dir.Path()).c_str(), 1);
    // SetUp has already looked a font up, so what that search remembered must be dropped before
    // the new folders can count.
    glyph::ForgetFontFiles();
    EXPECT_EQ(glyph::FindFontFile(u"IPA Gothic"), dir.File("sub/renamed.TTF"));
    // The empty name must find the same file, and broken.ttf beside it must not end the search.
    EXPECT_EQ(glyph::FindFontFile(u""), dir.File("sub/renamed.TTF"));
    {
        testsupport::TraceCapture trace;
        EXPECT_FALSE(glyph::Font::FromFaceName(u"No Such Face", 32));
        EXPECT_TRUE(trace.Contains("no installed font of family \"No Such Face\""));
    }
    // An unset variable is unset again rather than set to an empty string. The second
    // ForgetFontFiles then keeps later tests from being given paths in this test's folders.
    if (previous) {
        setenv("VEXARA_FONT_DIRS", saved.c_str(), 1);
    } else {
        unsetenv("VEXARA_FONT_DIRS");
    }
    glyph::ForgetFontFiles();
}

}  // namespace
