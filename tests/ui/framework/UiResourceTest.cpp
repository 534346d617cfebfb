/*
 * Creates the menu font resource under three conditions: with an installed face, with none, and
 * with a face packed into an archive while the installed ones are hidden. The resource is one
 * process-wide instance, so each test creates it after arranging where fonts can be found, and the
 * fixture destroys it afterwards. The archive test also changes the working directory and starts
 * the game file system, which it undoes in reverse order.
 */
#include "ui/framework/UiResource.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <iterator>

#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "graphics/font/Font.h"
#include "platform/glyph/Glyph.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/cpk/CpkWriter.h"
#include "ui/framework/TaggedText.h"

namespace ui_resource_test {

// The installed face's folders swapped for an empty one while alive.
class NoInstalledFonts {
public:
    // m_empty is declared before m_env because members are built in declaration order and the
    // variable needs the folder's path. Destruction runs the other way, so the variable is
    // restored before the folder goes.
    NoInstalledFonts() : m_env("VEXARA_FONT_DIRS", m_empty.Path().c_str()) { pal::glyph::ForgetFontFiles(); }
    ~NoInstalledFonts() { pal::glyph::ForgetFontFiles(); }

private:
    testsupport::TempDir m_empty;
    testsupport::ScopedEnv m_env;
};

class UiResourceTest : public ::testing::Test {
protected:
    // Also runs after tests that already destroyed the instance themselves, so a second destroy is
    // routine here.
    void TearDown() override { UiResource::DestroyInstance(); }
};

TEST_F(UiResourceTest, EveryLanguageSlotHoldsTheOneMenuFont) {
    testsupport::TraceCapture quiet;  // no device: the font's GPU objects are refused
    EXPECT_EQ(UiResource::CurrentFont(), nullptr);
    UiResource* resource = UiResource::CreateInstance();
    ASSERT_NE(resource, nullptr);
    ASSERT_TRUE(resource->IsFontLoaded()) << "the default gothic face is not installed (fonts-ipafont-gothic)";
    xgl::Font& font = resource->GetFont(0);
    EXPECT_EQ(font.Size(), 32.0f);
    // Addresses are compared, not metrics: the slots must share one object, and the index -1 must
    // lead to it too.
    EXPECT_EQ(&resource->GetFont(1), &font);
    EXPECT_EQ(&resource->GetFont(2), &font);
    EXPECT_EQ(&resource->GetFont(3), &font);
    EXPECT_EQ(&resource->GetFont(-1), &font);
    // Without text tables the language is not known: slot 0.
    EXPECT_EQ(UiResource::CurrentLanguage(), 0);
    EXPECT_EQ(UiResource::CurrentFont(), &font);
    UiResource::DestroyInstance();
    EXPECT_EQ(UiResource::CurrentFont(), nullptr);
}

TEST_F(UiResourceTest, AFontThatCannotBeMadeIsTracedOnceAndTakesNoRoom) {
    NoInstalledFonts none;
    testsupport::TraceCapture trace;
    UiResource* resource = UiResource::CreateInstance();
    ASSERT_NE(resource, nullptr);
    EXPECT_FALSE(resource->IsFontLoaded());
    int lines = 0;
    // Each match adds 1, so a message traced twice gives 2 and fails; a plain search could not
    // tell.
    for (const std::string& line : trace.Lines()) lines += line.find("UiResource : no menu font") != std::string::npos;
    EXPECT_EQ(lines, 1);
    xgl::Font& font = resource->GetCurrentFont();
    // Starting at -1 shows that the zeros were written by the call and not left over.
    float w = -1, h = -1;
    font.MeasureText(u"Menu", &w, &h, font.MeasureParam(), false);
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 0.0f);
    ui::TextDrawParam param;
    param.font = &font;
    param.lineSpacing = 0.0f;
    const tpk::mt::Vector size = ui::MeasureTaggedText(param, {0, 0, 100, 0}, u"one two\nthree", false);
    EXPECT_EQ(size.x, 0.0f);
    EXPECT_EQ(size.y, 0.0f);
}

// A font file in the archives is the menu font, whatever is installed.
TEST_F(UiResourceTest, TheArchivesMenuFontComesFirst) {
    const std::string installed = pal::glyph::FindFontFile(u"");
    ASSERT_FALSE(installed.empty()) << "the default gothic face is not installed (fonts-ipafont-gothic)";
    // Read whole in one call: the face is megabytes, and a byte-wise
    // iterator read costs seconds under the sanitizers.
    std::ifstream in(installed, std::ios::binary | std::ios::ate);
    datakit::CpkFileSpec ttf;
    ttf.directory = "Menu";
    ttf.name = "MenuFont.ttf";
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    ttf.data.resize(size > 0 ? static_cast<size_t>(size) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(ttf.data.data()), static_cast<std::streamsize>(ttf.data.size()));
    ASSERT_EQ(in.gcount(), static_cast<std::streamsize>(ttf.data.size())) << installed;
    ASSERT_FALSE(ttf.data.empty());

    testsupport::TempDir dir;
    datakit::CpkWriteOptions options;
    ASSERT_TRUE(dir.Write("Root.cpk", datakit::WriteCpk({ttf}, options)));
    ASSERT_TRUE(dir.Write("DX11.cpk", datakit::WriteCpk({}, options)));
    ASSERT_TRUE(dir.Write("Chunk01.cpk", datakit::WriteCpk({}, options)));
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    tpk::fs::IoPathConverter::CreateInstance()->AddStartupMappings();
    EXPECT_TRUE(tpk::fs::StartGameFileSystem());
    {
        // With the installed faces hidden, a loaded font can only have come from Root.cpk, the one
        // archive given a file.
        NoInstalledFonts none;
        testsupport::TraceCapture quiet;
        UiResource* resource = UiResource::CreateInstance();
        EXPECT_TRUE(resource && resource->IsFontLoaded());
        UiResource::DestroyInstance();
    }
    tpk::fs::StopGameFileSystem();
    tpk::fs::IoPathConverter::DestroyInstance();
    ASSERT_EQ(::chdir(cwd), 0);
}

}  // namespace ui_resource_test
