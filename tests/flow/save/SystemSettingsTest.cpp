// The system settings file: defaults by store language, the upgrade of older
// versions, the fallback of values out of range, and what start-up takes.
#include "flow/save/SystemSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "flow/gamedata/GameDataMgr.h"
#include "framework/app/DisplaySettings.h"
#include "framework/input/InputSettings.h"
#include "platform/os/Os.h"
#include "platform/store/Store.h"
#include "tests/support/TestSupport.h"

namespace {

// No window yet: the running size is 0 by 0, so a save keeps the stored one.
class NoWindowHost : public xgs::DisplayModeHost {
public:
    bool FullScreen() override { return false; }
    bool LetterBox() override { return false; }
    void EnumerateModes() override {}
    std::vector<xgs::DisplayModeEntry> Modes() override { return {}; }
    int32_t ModeIndex() override { return -1; }
    uint32_t Width() override { return 0; }
    uint32_t Height() override { return 0; }
    void RequestWindowChange(uint32_t, uint32_t, bool, bool) override {}
};

// A whole store id, as the save folder and the files' owner carry it.
constexpr uint64_t kOwner = pal::store::kIndividualIdBase | 77;

// The members are built before SetUp runs, so the user root already points into the temporary
// folder when the store starts. Each test therefore begins without a settings file.
class SystemSettingsTest : public ::testing::Test {
protected:
    // The first Shutdown drops a client that an earlier test may have left running. The job queue
    // comes last and must exist before Store is called, because saves are queued rather than
    // written in place.
    void SetUp() override {
        pal::store::Shutdown();
        pal::store::Settings settings;
        settings.userId = std::to_string(kOwner);
        ASSERT_TRUE(pal::store::Startup(settings));
        ASSERT_NE(GenericJobQueue::CreateInstance(), nullptr);
    }
    // Taken down in the reverse order of need: the manager first, then the queue that runs the
    // saves, then the store client. Destroying the manager here also covers a test that ended
    // early or left its manager alive.
    void TearDown() override {
        GameDataMgr::DestroyInstance();
        GenericJobQueue::DestroyInstance();
        pal::store::Shutdown();
    }
    // Writes the record's raw bytes without any correction, which is how a test puts an old
    // version or a bad value on disk. The call waits for the job to finish, so the file is
    // complete when it returns and the pointer to the record stays valid throughout.
    static void Store(const SystemSettings& record) {
        SaveSaveHandle job = QueueSaveDataSave(kOwner, SystemSettings::kFolder, SystemSettings::kFile, &record,
                                               sizeof record, -1, nullptr, nullptr, 1);
        ASSERT_TRUE(job);
        job->doneEvent.Wait();
        ASSERT_EQ(job->result, kSaveOk);
    }

    testsupport::TempDir m_dir;
    // Has to be declared after m_dir, since its initializer reads m_dir.Path(). Destruction runs
    // the other way: the environment variable is dealt with first, then the folder goes.
    testsupport::ScopedEnv m_root{"VEXARA_USER_ROOT", m_dir.Path().c_str()};
};

TEST(SystemSettingsDefaultsTest, LanguagesOfTheStore) {
    struct Case {
        const char* language;
        int32_t text;
        int32_t voice;
    };
    // The two spellings of Japanese show that case does not matter. Traditional Chinese has text 2
    // but shares voice 1 with English, and a language without an entry of its own, such as german
    // or the empty string, gets 1 and 1.
    static const Case kCases[] = {
        {"japanese", 0, 0}, {"JAPANESE", 0, 0}, {"TChinese", 2, 1}, {"english", 1, 1}, {"german", 1, 1}, {"", 1, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.language);
        SystemSettings settings;
        // Filling the record with a pattern first makes a field that SetDefaults skips show up as
        // 0xAB bytes instead of passing by luck.
        std::memset(&settings, 0xAB, sizeof settings);
        settings.SetDefaults(c.language);
        EXPECT_EQ(settings.textLanguage, c.text);
        EXPECT_EQ(settings.voiceLanguage, c.voice);
        EXPECT_EQ(settings.version, 3);
        EXPECT_EQ(settings.width, 1920);
        EXPECT_EQ(settings.height, 1080);
        EXPECT_EQ(settings.textureLevel, 4);
        EXPECT_EQ(settings.mouseSensitivity, 0.5f);
        // Four switches that are on by default, 1 each, add up to 4. A switch left at the 0xAB
        // filling would push the sum far beyond that.
        EXPECT_EQ(settings.antiAlias + settings.shadow + settings.fullScreen + settings.letterBox, 4);
        // The OR is 0 only if both bytes are 0, so one check covers the two ends of the cleared
        // range.
        EXPECT_EQ(settings.reserved[0] | settings.reserved[43], 0);
    }
}

TEST_F(SystemSettingsTest, StoredVersionsUpgradeAndBadValuesFallBack) {
    struct Case {
        const char* name;
        int32_t version;
        int32_t width, height;
        float sensitivity;
        int32_t level;
        int32_t textLanguage;
        // expected
        int32_t outWidth, outHeight;
        float outSensitivity;
        uint8_t outLetterBox;
        int32_t outLevel;
        int32_t outText;
    };
    // What survives grows with the version. Version 1 keeps the sensitivity, version 2 also the
    // size and letterbox, version 3 the texture level too. Versions 0 and 7 keep only the text
    // language of the fields checked here. A bad width or height replaces both: 0 by 720 becomes
    // 1920 by 1080, not 1920 by 720.
    static const Case kCases[] = {
        {"version 1", 1, 1280, 720, 0.25f, 2, 0, 1920, 1080, 0.25f, 1, 4, 0},
        {"version 2", 2, 1280, 720, 0.25f, 2, 2, 1280, 720, 0.25f, 0, 4, 2},
        {"version 3", 3, 1280, 720, 0.25f, 2, 0, 1280, 720, 0.25f, 0, 2, 0},
        {"version 0", 0, 1280, 720, 0.25f, 2, 0, 1920, 1080, 0.5f, 1, 4, 0},
        {"version 7", 7, 1280, 720, 0.25f, 2, 0, 1920, 1080, 0.5f, 1, 4, 0},
        {"out of range", 3, 0, 720, 1.5f, 5, 3, 1920, 1080, 0.5f, 0, 4, 1},
        {"negative", 3, -5, -5, -0.5f, -1, -1, 1920, 1080, 0.5f, 0, 4, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SystemSettings stored;
        stored.SetDefaults("japanese");
        // The default is 1, so a 0 after loading can only have come from the file.
        stored.letterBox = 0;
        stored.version = c.version;
        stored.width = c.width;
        stored.height = c.height;
        stored.mouseSensitivity = c.sensitivity;
        stored.textureLevel = c.level;
        stored.textLanguage = c.textLanguage;
        Store(stored);
        SystemSettings loaded;
        // English defaults have text language 1. The stored 0 and 2 can thus be told from a
        // fallback, and the out-of-range 3 and -1 must come back as 1.
        loaded.SetDefaults("english");
        ASSERT_TRUE(loaded.Load());
        // Whatever version was stored, the record in memory is at the current one after a load.
        EXPECT_EQ(loaded.version, 3);
        EXPECT_EQ(loaded.width, c.outWidth);
        EXPECT_EQ(loaded.height, c.outHeight);
        EXPECT_EQ(loaded.mouseSensitivity, c.outSensitivity);
        EXPECT_EQ(loaded.letterBox, c.outLetterBox);
        EXPECT_EQ(loaded.textureLevel, c.outLevel);
        EXPECT_EQ(loaded.textLanguage, c.outText);
    }
}

TEST_F(SystemSettingsTest, MissingOrShortFileKeepsTheDefaults) {
    SystemSettings settings;
    settings.SetDefaults("tchinese");
    // A full copy lets memcmp prove that a failed Load changed no byte, not just that the main
    // fields look right.
    const SystemSettings defaults = settings;
    EXPECT_FALSE(settings.Load());
    EXPECT_EQ(std::memcmp(&settings, &defaults, sizeof settings), 0);
    // The record's reserved bytes alone reach index 43, so 40 bytes are too few for a whole
    // record. If the zeros were copied in before the length check, the comparison below would
    // fail.
    const uint8_t shortRecord[40] = {};
    SaveSaveHandle job = QueueSaveDataSave(kOwner, SystemSettings::kFolder, SystemSettings::kFile, shortRecord,
                                           sizeof shortRecord, -1, nullptr, nullptr, 1);
    job->doneEvent.Wait();
    EXPECT_FALSE(settings.Load());
    EXPECT_EQ(std::memcmp(&settings, &defaults, sizeof settings), 0);
}

TEST_F(SystemSettingsTest, SaveOfTheManagersRecordReachesTheNextManager) {
    NoWindowHost noWindow;
    // Must be set before the save is requested, because the save asks the host for the running
    // size. With 0 by 0 the 1600 by 900 set below goes to disk.
    xgs::SetDisplayModeHost(&noWindow);
    // Declared after noWindow, so it is destroyed first and the global pointer is cleared while
    // the host still exists. It also runs when an ASSERT leaves the test early.
    struct Restore {
        ~Restore() { xgs::SetDisplayModeHost(nullptr); }
    } restore;
    GameDataMgr* data = GameDataMgr::CreateInstance(u"missing.tpo");
    data->Settings().width = 1600;
    data->Settings().height = 900;
    data->Settings().textLanguage = 0;  // the manager's live language wins
    SaveSaveHandle job = RequestSystemSettingsSave(nullptr);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->requestTag, 1);
    EXPECT_EQ(job->slot, -1);
    job->doneEvent.Wait();
    ASSERT_EQ(job->result, kSaveOk);
    // The second manager starts from nothing in memory, so the size it reports must have come from
    // the file.
    GameDataMgr::DestroyInstance();
    data = GameDataMgr::CreateInstance(u"missing.tpo");
    EXPECT_EQ(data->Settings().width, 1600);
    EXPECT_EQ(data->Settings().height, 900);
    // The 0 put into the record was not saved. The manager's own language, 1, was written in its
    // place.
    EXPECT_EQ(data->GetTextLanguage(), 1);
}

// StartupSettings comes in holding the desktop size, which acts as the limit. If either stored
// side exceeds it, both sides stay at the desktop's: 1600 by 1440 is only too tall, yet gives 1920
// by 1080. Anisotropy doubles with the texture level: 0 gives 1, 2 gives 4, 3 gives 8 and 4 gives
// 16.
TEST(SystemSettingsStartupTest, DisplayValuesClampToTheDesktop) {
    struct Case {
        const char* name;
        int32_t width, height;
        int32_t level;
        uint32_t outWidth, outHeight, anisotropy;
    };
    static const Case kCases[] = {
        {"fits", 1280, 720, 2, 1280, 720, 4},
        {"too wide", 2560, 1000, 4, 1920, 1080, 16},
        {"too tall", 1600, 1440, 0, 1920, 1080, 1},
        {"desktop exactly", 1920, 1080, 3, 1920, 1080, 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SystemSettings stored;
        stored.SetDefaults("english");
        stored.width = c.width;
        stored.height = c.height;
        stored.textureLevel = c.level;
        // Differs from the default of 1, so the 0 seen after ApplyToStartup comes from the record
        // and the later 1 from the command line.
        stored.fullScreen = 0;
        xgs::StartupSettings startup;
        startup.width = 1920;
        startup.height = 1080;
        stored.ApplyToStartup(startup);
        EXPECT_EQ(startup.width, c.outWidth);
        EXPECT_EQ(startup.height, c.outHeight);
        EXPECT_EQ(startup.maxAnisotropy, c.anisotropy);
        EXPECT_EQ(startup.fullscreen, 0);
        // The command line still wins over the stored values.
        xgs::ApplyCommandLine(u"-fullscreen", startup);
        EXPECT_EQ(startup.fullscreen, 1);
    }
}

}  // namespace

namespace {

// The start-up step first cleans the save folders of what a stopped save
// left, then reads the settings that were saved.
TEST_F(SystemSettingsTest, TheStartupStepRemovesLeftoverTemporariesBeforeItReads) {
    SystemSettings record;
    record.SetDefaults("english");
    record.width = 1280;
    record.height = 720;
    Store(record);
    const std::string folder = GetUserSaveFolder() + "SYSTEM/";
    // Write takes a path relative to the temporary folder, so the root and the slash after it are
    // cut from the absolute save folder.
    ASSERT_TRUE(m_dir.Write(folder.substr(m_dir.Path().size() + 1) + "SYSTEMWIN32.CFG.tmp~", "partial"));
    testsupport::TraceCapture trace;
    xgs::StartupSettings startup;
    startup.width = 1920;
    startup.height = 1080;
    EXPECT_EQ(LoadStartupSettings(startup), nullptr);
    EXPECT_FALSE(pal::os::FileExists(folder + "SYSTEMWIN32.CFG.tmp~"));
    EXPECT_TRUE(trace.Contains("left by a save that was stopped"));
    // The width comes from the complete file. The leftover holding "partial" had no influence.
    EXPECT_EQ(startup.width, 1280u);
    // Both tests that call LoadStartupSettings end with this call, ahead of the store's shutdown
    // in TearDown.
    UninstallSaveData();
}

TEST_F(SystemSettingsTest, StartupReadIsHandedToTheGameDataOnce) {
    SystemSettings record;
    record.SetDefaults("english");
    record.textLanguage = 2;
    Store(record);
    SystemSettingsRead read;
    SystemSettings startup;
    startup.SetDefaults("english");
    // Passing a read object makes Load leave the result of its file access there, so it can serve
    // a second reader without another job.
    ASSERT_TRUE(startup.Load(&read));
    ASSERT_TRUE(read.done);
    HandOnSystemSettingsRead(read);
    // Without the worker the handed-on read still serves, once.
    GenericJobQueue::DestroyInstance();
    SystemSettings data;
    data.SetDefaults("english");
    EXPECT_TRUE(data.LoadHandedOn());
    EXPECT_EQ(data.textLanguage, 2);
    testsupport::TraceCapture trace;
    SystemSettings again;
    again.SetDefaults("english");
    // The first LoadHandedOn used up the read. This one has to go to the file through the job
    // queue, which is gone, so it fails with a trace and leaves the English default of 1.
    EXPECT_FALSE(again.LoadHandedOn());
    EXPECT_TRUE(trace.Contains("no job queue"));
    EXPECT_EQ(again.textLanguage, 1);
}

}  // namespace

namespace {

// The mouse sensitivity the controllers use is what the settings save
// writes, and what the next start-up starts the controllers with; without
// a file they start at 0.5.
TEST_F(SystemSettingsTest, TheLiveMouseSensitivityIsSavedAndTheNextStartupStartsWithIt) {
    struct Case {
        const char* name;
        bool saved;
        float live;
        float started;
    };
    // The order matters: both cases share one folder, and the second leaves a settings file
    // behind, so the case without a file has to run first.
    const Case kCases[] = {{"no file", false, 0.8f, 0.5f}, {"saved at 0.73", true, 0.73f, 0.73f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GameDataMgr* data = GameDataMgr::CreateInstance(u"missing.tpo");
        data->Settings().mouseSensitivity = 0.2f;  // the live value wins
        xgs::controller::MouseSensitivity = c.live;
        if (c.saved) {
            SaveSaveHandle job = RequestSystemSettingsSave(nullptr);
            ASSERT_TRUE(job);
            job->doneEvent.Wait();
            ASSERT_EQ(job->result, kSaveOk);
        }
        GameDataMgr::DestroyInstance();
        // A third value, different from the live, recorded and default ones, so the number found
        // after start-up must have been set by LoadStartupSettings.
        xgs::controller::MouseSensitivity = 0.1f;
        xgs::StartupSettings startup;
        startup.width = 1920;
        startup.height = 1080;
        EXPECT_EQ(LoadStartupSettings(startup), nullptr);
        EXPECT_FLOAT_EQ(xgs::controller::MouseSensitivity, c.started);
        data = GameDataMgr::CreateInstance(u"missing.tpo");
        EXPECT_FLOAT_EQ(data->Settings().mouseSensitivity, c.saved ? c.live : 0.5f);
        GameDataMgr::DestroyInstance();
        UninstallSaveData();
    }
    // This is a global that outlives the fixture. It goes back to 0.5 so later tests do not
    // inherit 0.73.
    xgs::controller::MouseSensitivity = 0.5f;
}

}  // namespace
