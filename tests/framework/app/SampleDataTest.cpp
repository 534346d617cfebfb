// The sample data set as the program meets it: the builder's set in a folder
// (copied from the one set the test run's fixture wrote, SampleDataCache.h),
// which becomes the working folder, then the application starts headless on
// it and runs frames. The builder's own writing is tested at the end.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "base/resource/ResourceManager.h"
#include "framework/app/Application.h"
#include "graphics/device/TextureResourceKind.h"
#include "platform/store/Store.h"
#include "tests/framework/app/FakeFrameClock.h"
#include "tests/support/SampleDataCache.h"
#include "tests/support/TestSupport.h"
#include "tools/sampledata/SampleData.h"

namespace {

using tpk::res::ResourceManager;

// The files start-up asks for, with their system groups.
struct StartupFile {
    const char16_t* path;
    int32_t systemGroup;
};
const StartupFile kStartupFiles[] = {
    {u"app:/etc/TextTable_steam_en.txt_tpo", 1},
    {u"app:/Menu/MenuResourceGroup_Global.tpo", 0},
    {u"app:/Network/chat_message.tpo", 0},
};

// What the file kit, the file system, the readers and the parameter files
// trace when a file is missing or unreadable.
const char* const kFailureMarks[] = {"not found", "cannot bind", "open error", "invalid TPO", "error key"};

class SampleDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
        m_previousFolder = cwd;
        ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.Path()));
        ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
        // The program's entry does these before the application starts.
        ASSERT_TRUE(pal::store::Startup(pal::store::Settings{"", "", "english"}));
        tpk::fs::IoPathConverter::CreateInstance()->AddStartupMappings();
    }
    void TearDown() override {
        xgl::gs::TextureResourceHolder::Uninstall();
        tpk::fs::StopGameFileSystem();
        tpk::fs::IoPathConverter::DestroyInstance();
        pal::store::Shutdown();
        ASSERT_EQ(::chdir(m_previousFolder.c_str()), 0);
    }
    xgs::Application::Options Headless() {
        xgs::Application::Options o;
        o.clock = &m_clock;
        o.headless = true;
        o.commandLine = u"-windowed";
        return o;
    }

    testsupport::TempDir m_dir;
    testsupport::FakeFrameClock m_clock;
    std::string m_previousFolder;
};

TEST_F(SampleDataTest, StartUpFindsEveryFileItAsksForAndTheTextTableAnswers) {
    testsupport::TraceCapture trace;
    xgs::Application app(Headless());
    ASSERT_TRUE(app.IsStarted());
    ResourceManager* resources = ResourceManager::GetInstance();
    ASSERT_NE(resources, nullptr);
    for (const StartupFile& file : kStartupFiles) {
        EXPECT_TRUE(resources->HasResource(file.path, file.systemGroup, 0)) << file.systemGroup;
    }
    EXPECT_EQ(resources->TextTableCount(), 1u);
    EXPECT_EQ(std::u16string(resources->GetText(u"Sys_Ok")), u"OK");
    EXPECT_EQ(std::u16string(resources->GetText(u"%CHAT_KEYBOARD%")), u"Type a message");
    for (const std::string& line : trace.Lines()) {
        for (const char* mark : kFailureMarks) EXPECT_EQ(line.find(mark), std::string::npos) << line;
    }

    for (int frame = 0; frame < 5; ++frame) app.RunFrame();
    EXPECT_EQ(app.GetFrameCount(), 5u);
}

TEST_F(SampleDataTest, TheMenuGroupsTexturesLoadAsTextures) {
    // The program does not wire the texture kind yet; with it wired, the
    // textures the global menu group names come in with the group.
    xgl::gs::TextureResourceHolder::Install();
    testsupport::TraceCapture trace;
    xgs::Application app(Headless());
    ASSERT_TRUE(app.IsStarted());
    ResourceManager* resources = ResourceManager::GetInstance();
    EXPECT_TRUE(resources->HasResource(u"app:/Menu/PadButtons.dds", 0, 0));
    EXPECT_TRUE(resources->HasResource(u"app:/Menu/triangle.dds", 0, 0));
    EXPECT_FALSE(trace.Contains("cannot load texture"));
}

// Copies an embedded document to an aligned buffer of its own and attaches
// it (attaching converts in place).
bool AttachEmbedded(const tpk::TpoValue* value, std::vector<uint32_t>& storage, tpk::TpoDocument& document) {
    size_t size = 0;
    const uint8_t* data = value ? value->GetData(&size) : nullptr;
    if (!data || size == 0) return false;
    storage.assign((size + 3) / 4, 0);
    std::memcpy(storage.data(), data, size);
    return document.Attach(storage.data(), size);
}

TEST_F(SampleDataTest, ChatPhraseDocumentsIndexOnlyTextsAndGroupsTheyHold) {
    xgs::Application app(Headless());
    ASSERT_TRUE(app.IsStarted());
    tpk::fs::FileBufferHandle file;
    ASSERT_TRUE(file.Open(u"app:/Network/chat_message.tpo"));
    tpk::TpoDocument chat;
    ASSERT_TRUE(chat.Attach(file.Data(), file.Size()));

    for (const char16_t* category : {u"game", u"room", u"appeal"}) {
        SCOPED_TRACE(testing::Message() << "category " << static_cast<int>(category[0]));
        std::vector<uint32_t> storage;
        tpk::TpoDocument phrases;
        ASSERT_TRUE(AttachEmbedded(chat.FindValue(category), storage, phrases));
        const tpk::TpoValue* messages = phrases.FindValue(u"messages");
        const tpk::TpoValue* strings = phrases.FindValue(u"strings");
        ASSERT_NE(messages, nullptr);
        ASSERT_NE(strings, nullptr);
        ASSERT_GT(messages->GetArrayCount(), 0);
        auto validString = [&](int32_t index, bool optional) {
            if (optional && index == -1) return true;
            const tpk::TpoValue* text = strings->GetElement(index);
            return text && text->GetString() && text->GetString()[0] != 0;
        };
        for (int32_t g = 0; g < messages->GetArrayCount(); ++g) {
            const tpk::TpoValue* group = messages->GetElement(g);
            ASSERT_GT(group->GetArrayCount(), 0);
            for (int32_t e = 0; e < group->GetArrayCount(); ++e) {
                const tpk::TpoValue* entry = group->GetElement(e);
                // One record per text language.
                ASSERT_EQ(entry->GetArrayCount(), 3);
                for (int32_t language = 0; language < 3; ++language) {
                    const tpk::TpoValue* record = entry->GetElement(language);
                    ASSERT_GE(record->GetArrayCount(), 5);
                    EXPECT_TRUE(validString(record->GetElement(0)->GetInt(-2), false)) << g << "/" << e;
                    const int32_t leadOn = record->GetElement(1)->GetInt(-2);
                    EXPECT_TRUE(leadOn == -1 || (leadOn >= 0 && leadOn < messages->GetArrayCount())) << g << "/" << e;
                    EXPECT_TRUE(validString(record->GetElement(2)->GetInt(-2), true)) << g << "/" << e;
                    EXPECT_TRUE(validString(record->GetElement(3)->GetInt(-2), true)) << g << "/" << e;
                }
            }
        }
    }
    std::vector<uint32_t> storage;
    tpk::TpoDocument banned;
    ASSERT_TRUE(AttachEmbedded(chat.FindValue(u"banned_word"), storage, banned));
    EXPECT_NE(banned.GetString(u"separator"), nullptr);
    for (const char16_t* list : {u"banned", u"banned_alphabet", u"partial_banned", u"partial_banned_alphabet"}) {
        const tpk::TpoValue* words = banned.FindValue(list);
        ASSERT_NE(words, nullptr);
        for (int32_t i = 0; i < words->GetArrayCount(); ++i) EXPECT_NE(words->GetElement(i)->GetString(), nullptr);
    }
    file.Release();
}

TEST_F(SampleDataTest, ASecondRunRewritesOnlyWhatDiffers) {
    // Over the set as the fixture wrote it: the builder here finds every
    // file already holding its bytes.
    // The set is built once (most of a write's time) and written twice.
    const std::vector<sampledata::SampleFile> set = sampledata::BuildSampleFiles();
    const int files = static_cast<int>(set.size());
    sampledata::WriteReport report;
    ASSERT_TRUE(sampledata::WriteSampleFiles(m_dir.Path(), set, &report));
    EXPECT_EQ(report.written, 0);
    EXPECT_EQ(report.unchanged, files);

    // A truncated archive (an interrupted copy) is replaced whole.
    ASSERT_EQ(::truncate(m_dir.File("DX11.cpk").c_str(), 100), 0);
    ASSERT_TRUE(sampledata::WriteSampleFiles(m_dir.Path(), set, &report));
    EXPECT_EQ(report.written, 1);
    EXPECT_EQ(report.unchanged, files - 1);
    for (const sampledata::SampleFile& archive : set) {
        if (archive.path != "DX11.cpk") continue;
        struct stat info {};
        ASSERT_EQ(::stat(m_dir.File(archive.path).c_str(), &info), 0);
        EXPECT_EQ(static_cast<size_t>(info.st_size), archive.bytes.size());
    }
}

TEST_F(SampleDataTest, AFolderThatCannotBeMadeIsAFailure) {
    // A file stands where the loose sound folder should go.
    ASSERT_TRUE(m_dir.Write("blocked/sound", std::string("not a folder")));
    testsupport::TraceCapture trace;
    EXPECT_FALSE(sampledata::WriteSampleData(m_dir.File("blocked")));
    EXPECT_TRUE(trace.Contains("cannot create the folder"));
}

}  // namespace
