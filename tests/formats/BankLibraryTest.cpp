/*
 * Checks the shared BankLibrary instance against sound data that the datakit writers build in
 * memory. The fixture initializes the library over a fake file table before a test and finalizes
 * it afterwards, so the tests share one object but start from a fresh setup. A test builds the
 * bytes of a cue sheet, loads them and then queries or releases the bank; the byte vector has to
 * stay alive as long as the bank does. Refusals are checked twice, by the returned value and by
 * the message text that the capture object collected.
 */
#include <gtest/gtest.h>

#include "formats/BankLibrary.h"
#include "tests/formats/FormatsTestSupport.h"
#include "tools/datakit/hca/HcaWriter.h"
#include "tools/datakit/sound/SoundBankWriter.h"

using audio::BankLibrary;
using audio::CueSheetBank;

namespace {

// The library holds a pointer to m_files from SetUp until Finalize. googletest runs TearDown
// before it destroys the fixture, so the pointer stays valid for the library's whole working time.
class BankLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        datakit::AcfSpec acf;
        acf.identity = {4, 4};
        // The fields are id, group and name: Music is looked up below and must come back with id 2
        // and group 1.
        acf.categories = {{0, 0, "Default"}, {1, 0, "Voice"}, {2, 1, "Music"}};
        // This only makes the file available by path. No settings are registered until a test asks
        // for it, which lets the tests also cover the library without settings.
        m_files.files["./SOUND/GAME.ACF"] = datakit::WriteAcf(acf);
        Library().Initialize({}, &m_files);
    }
    void TearDown() override { Library().Finalize(); }

    static BankLibrary& Library() { return BankLibrary::Instance(); }

    // Cues begin with their id and name, and their order in the list is the index that the lookups
    // return.
    static std::vector<uint8_t> Sheet(const std::string& name, std::vector<datakit::AcbCue> cues) {
        datakit::AcbSpec spec;
        spec.name = name;
        spec.cues = std::move(cues);
        spec.waveforms = {{0}};
        return datakit::WriteAcb(spec);
    }

    formatstest::FakeSoundFiles m_files;
    formatstest::KitMessageCapture m_messages;
};

}  // namespace

TEST_F(BankLibraryTest, SettingsComeBeforeCueSheets) {
    std::vector<uint8_t> sheet = Sheet("a", {{1, "se", 1, 0}});
    CueSheetBank* bank = Library().LoadCueSheet(sheet.data(), static_cast<int64_t>(sheet.size()), nullptr);
    ASSERT_NE(bank, nullptr);
    // The path does exist in the file table, so the loaded sheet is the only reason for this
    // refusal; the same call succeeds once the bank is released.
    EXPECT_FALSE(Library().RegisterSettingsFile("./SOUND/GAME.ACF"));
    EXPECT_TRUE(m_messages.Has("E2010110403:ACB is already loaded. Register ACF before loading ACB."));
    EXPECT_FALSE(Library().IsSettingsRegistered());
    Library().ReleaseCueSheet(bank);
    EXPECT_TRUE(Library().RegisterSettingsFile("./SOUND/GAME.ACF"));
    EXPECT_FALSE(Library().RegisterSettingsFile("./SOUND/GAME.ACF"));
    EXPECT_TRUE(m_messages.Has("E2010030612:ACF is already registered."));
    bank = Library().LoadCueSheet(sheet.data(), static_cast<int64_t>(sheet.size()), nullptr);
    ASSERT_NE(bank, nullptr);
    // The call gives no result to test, so the refusal shows only in the message and in the
    // settings still being registered.
    Library().UnregisterSettings();
    EXPECT_TRUE(m_messages.Has("E2010110404:ACB was loaded. Unload all ACB before unregistering ACF."));
    EXPECT_TRUE(Library().IsSettingsRegistered());
    Library().ReleaseAllCueSheets();
    Library().UnregisterSettings();
    EXPECT_FALSE(Library().IsSettingsRegistered());
    // Old messages are dropped so that the check below can only match what the missing file
    // produced.
    m_messages.Clear();
    EXPECT_FALSE(Library().RegisterSettingsFile("./SOUND/NONE.ACF"));
    EXPECT_TRUE(m_messages.Has("E2010052671:Can not open ACF file. (path = ./SOUND/NONE.ACF)"));
    EXPECT_FALSE(Library().IsSettingsRegistered());
}

TEST_F(BankLibraryTest, OneMemoryRangeLoadsOnce) {
    std::vector<uint8_t> sheet = Sheet("a", {{1, "se", 1, 0}});
    std::vector<uint8_t> copy = sheet;
    ASSERT_NE(Library().LoadCueSheet(sheet.data(), static_cast<int64_t>(sheet.size()), nullptr), nullptr);
    // The range covers bytes 8 to 23 of the sheet already loaded. Its start differs from the
    // loaded one, so comparing start addresses would not be enough: an overlap has to be found.
    EXPECT_EQ(Library().LoadCueSheet(sheet.data() + 8, 16, nullptr), nullptr);
    EXPECT_TRUE(m_messages.Has("E2011112901:Specified data area is already locked by other handle."));
    // The same contents and the same sheet name at another address are accepted. What may not
    // repeat is the memory, not the sheet.
    EXPECT_NE(Library().LoadCueSheet(copy.data(), static_cast<int64_t>(copy.size()), nullptr), nullptr);
    EXPECT_EQ(Library().LoadedCount(), 2u);
    m_messages.Clear();
    EXPECT_EQ(Library().LoadCueSheet(nullptr, 10, nullptr), nullptr);
    EXPECT_TRUE(m_messages.Has("E2011091420:Invalid parameter."));
}

TEST_F(BankLibraryTest, CategoriesWithAndWithoutSettings) {
    audio::CategoryInfo info;
    // Without registered settings the library still answers for built-in categories, whose names
    // carry a prefix. The bare name from the ACF is not known yet.
    ASSERT_TRUE(Library().CategoryInfoFromName("DefaultCategory_VOICE", &info));
    EXPECT_EQ(info.id, 1u);
    EXPECT_EQ(info.volume, 1.0f);
    EXPECT_EQ(info.limit, -1);
    EXPECT_FALSE(Library().CategoryInfoFromName("Voice", &info));
    // Registering replaces the built-in set instead of adding to it, so the prefixed name that
    // worked above fails at the end.
    ASSERT_TRUE(Library().RegisterSettingsFile("./SOUND/GAME.ACF"));
    ASSERT_TRUE(Library().CategoryInfoFromName("Music", &info));
    EXPECT_EQ(info.id, 2u);
    EXPECT_EQ(info.group, 1u);
    EXPECT_STREQ(info.name, "Music");
    EXPECT_FALSE(Library().CategoryInfoFromName("DefaultCategory_VOICE", &info));
}

TEST_F(BankLibraryTest, QueriesWithoutABankSearchNewestFirst) {
    EXPECT_EQ(Library().CueCount(nullptr), 0xFFFFFFFFu);
    EXPECT_TRUE(m_messages.Has("E2010052000:No ACB data is found."));
    std::vector<uint8_t> older = Sheet("old", {{1, "shared", 1, 0}, {2, "onlyold", 1, 0}, {3, "x", 1, 0}});
    std::vector<uint8_t> newer = Sheet("new", {{5, "shared", 1, 0}});
    CueSheetBank* a = Library().LoadCueSheet(older.data(), static_cast<int64_t>(older.size()), nullptr);
    CueSheetBank* b = Library().LoadCueSheet(newer.data(), static_cast<int64_t>(newer.size()), nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Library().BankForCueName("shared"), b);
    EXPECT_EQ(Library().BankForCueName("onlyold"), a);
    // The result is a position, not an id: "onlyold" has id 2 but is second in its sheet, so the
    // index is 1.
    EXPECT_EQ(Library().CueIndexFromName(nullptr, "onlyold"), 1u);
    EXPECT_EQ(Library().CueIndexFromId(nullptr, 5), 0u);
    EXPECT_EQ(Library().CueIndexFromId(nullptr, -1), 0xFFFFFFFFu);
    // The count comes from the newest bank alone, so it is 1 and not the 4 cues of both banks
    // together.
    EXPECT_EQ(Library().CueCount(nullptr), 1u);
    EXPECT_EQ(Library().BankByName("old"), a);
    EXPECT_TRUE(Library().IsCueIndexValid(nullptr, 2));   // only the older bank has 3 cues
    EXPECT_FALSE(Library().IsCueIndexValid(nullptr, 3));
    // Cut down to 16 bits this index would be 0, which is valid, so the full value has to be
    // compared.
    EXPECT_FALSE(Library().IsCueIndexValid(nullptr, 0x10000));
    audio::CueInfo info;
    // The newest bank has one cue, so index 2 falls through to the older bank, whose third cue has
    // id 3.
    ASSERT_TRUE(Library().CueInfoFromIndex(nullptr, 2, &info));
    EXPECT_EQ(info.id, 3u);
}

TEST_F(BankLibraryTest, StreamWaveBanksAttachFromTheCopyOrTheFile) {
    const std::vector<float> pcm(4096, 0.25f);
    const std::vector<uint8_t> stream = datakit::EncodeHca(pcm.data(), pcm.size(), {});
    const std::vector<uint8_t> awb = datakit::WriteAfs2({{0, stream}});
    m_files.files["./SOUND/BANK.AWB"] = awb;
    struct Case {
        const char* name;
        uint32_t version;
        bool copy;
        const char* path;
        bool attached;
        const char* message;
    } const kCases[] = {
        {"header copy", 0x01230000, true, "./SOUND/BANK.AWB", true, nullptr},
        {"older bank reads the file", 0x00900000, false, "./SOUND/BANK.AWB", true,
         "E2011062902:The Acb file format for memory playback is old"},
        {"no path", 0x01230000, true, nullptr, false,
         "W2010062801:AWB file's path is invalid. Streaming data is unavailable."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_messages.Clear();
        datakit::AcbSpec spec;
        spec.version = c.version;
        spec.cues = {{1, "bgm", 1, 0}};
        spec.waveforms = {{0, 2, true, 1, false, 48000, 4096}};
        spec.streamBank = true;
        // With the header copied into the sheet, the wave bank can be attached without the
        // old-format message; the second case leaves the copy out.
        if (c.copy) spec.streamHeaderCopy = datakit::Afs2HeaderOf(awb);
        std::vector<uint8_t> bytes = datakit::WriteAcb(spec);
        CueSheetBank* bank = Library().LoadCueSheet(bytes.data(), static_cast<int64_t>(bytes.size()), c.path);
        // The load succeeds in the case without a path too. Only the streamed data is missing
        // there, and StreamWaveBank returns null.
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(bank->StreamWaveBank() != nullptr, c.attached);
        if (c.message) {
            EXPECT_TRUE(m_messages.Has(c.message));
        }
        if (c.attached) {
            int64_t offset = 0;
            uint32_t size = 0;
            // The offset counts from the start of the AWB file, so cutting that range out of the
            // file must give back the encoded stream exactly.
            ASSERT_TRUE(bank->StreamWaveBank()->FindInFile(0, &offset, &size));
            EXPECT_EQ(std::vector<uint8_t>(awb.begin() + offset, awb.begin() + offset + size), stream);
        }
        Library().ReleaseCueSheet(bank);
    }
    // A wave bank file that cannot be read fails the whole load.
    datakit::AcbSpec spec;
    spec.cues = {{1, "bgm", 1, 0}};
    spec.waveforms = {{0}};
    spec.streamBank = true;
    std::vector<uint8_t> bytes = datakit::WriteAcb(spec);
    m_messages.Clear();
    // Unlike a null path, which costs only the streaming, a path that cannot be opened makes the
    // load return null and leaves no bank counted.
    EXPECT_EQ(Library().LoadCueSheet(bytes.data(), static_cast<int64_t>(bytes.size()), "./SOUND/NONE.AWB"), nullptr);
    EXPECT_TRUE(m_messages.Has("W2010053111:Failed to load AWB file."));
    EXPECT_EQ(Library().LoadedCount(), 0u);
}

TEST_F(BankLibraryTest, ReleasesTellTheListenerFirst) {
    // Records the callbacks by name in the order they arrive, since the order is what the test
    // compares.
    struct Listener : BankLibrary::Listener {
        std::vector<std::string> calls;
        void OnCueSheetReleasing(CueSheetBank*) override { calls.push_back("sheet"); }
        void OnWaveBankReleasing(audio::WaveBank*) override { calls.push_back("wave"); }
        void OnSettingsUnregistering() override { calls.push_back("settings"); }
    } listener;
    Library().SetListener(&listener);
    ASSERT_TRUE(Library().RegisterSettingsFile("./SOUND/GAME.ACF"));
    datakit::AcbSpec spec;
    spec.cues = {{1, "se", 1, 0}};
    spec.waveforms = {{0}};
    // The wave bank inside the sheet is what makes releasing the sheet report a wave bank as well.
    spec.memoryWaveBank = datakit::WriteAfs2({{0, {1, 2, 3}}});
    std::vector<uint8_t> bytes = datakit::WriteAcb(spec);
    CueSheetBank* bank = Library().LoadCueSheet(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr);
    ASSERT_NE(bank, nullptr);
    Library().ReleaseCueSheet(bank);
    Library().UnregisterSettings();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"sheet", "wave", "settings"}));
    // The listener is a local object, and TearDown finalizes the library after it is gone, so it
    // has to be detached here.
    Library().SetListener(nullptr);
}
