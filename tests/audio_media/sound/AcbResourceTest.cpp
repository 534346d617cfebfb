// A sound bank made with the data kit (settings file, cue sheet, memory and
// stream wave banks) loaded through the resource manager's ".acb" kind, and
// its cues resolved down to the encoded stream bytes.
#include <gtest/gtest.h>

#include <cmath>

#include "formats/BankLibrary.h"
#include "audio_media/sound/AcbResourceHolder.h"
#include "audio_media/sound/AudioSystem.h"
#include "audio_media/sound/CueSheetFile.h"
#include "audio_media/sound/SoundFiles.h"
#include "base/fs/IoPathConverter.h"
#include "base/resource/ResourceManager.h"
#include "base/text/Utf.h"
#include "platform/soundkit/SoundKit.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/hca/HcaWriter.h"
#include "tools/datakit/sound/SoundBankWriter.h"

namespace acb_resource_test {

std::vector<uint8_t> Tone(double hz, size_t frames) {
    std::vector<float> pcm(frames);
    for (size_t i = 0; i < frames; ++i) pcm[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * i / 48000.0));
    return datakit::EncodeHca(pcm.data(), frames, {});
}

class AcbResourceTest : public ::testing::Test {
protected:
    // The files are written before the sound system starts, since Initialize reads the settings
    // file through the mount made here. The resource manager and the ".acb" holder come last
    // because they build on both.
    void SetUp() override {
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        // Backslashes become slashes, so a path such as APP:\SOUND\SE.ACB still matches the mount,
        // which is written with a slash.
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));

        // Different pitches and lengths give the two streams different bytes, so taking one for
        // the other fails the comparison.
        m_shot = Tone(880, 4800);
        m_music = Tone(220, 20000);
        datakit::AcfSpec acf;
        acf.identity = {7};
        acf.categories = {{0, 0, "Default"}, {1, 0, "Voice"}, {2, 1, "Music"}};
        const std::vector<uint8_t> stream = datakit::WriteAfs2({{0, m_music}});
        datakit::AcbSpec acb;
        acb.name = "SE";
        // The bank carries the same identity as the settings file, which ties the two together.
        acb.settingsIdentity = acf.identity;
        // The last two numbers are the kind of thing a cue refers to and its index: se_shot has
        // kind 2 and goes to synth 0, while bgm_field goes straight to waveform 1.
        acb.cues = {{0, "se_shot", 2, 0}, {1, "bgm_field", 1, 1}};
        acb.synths = {{0, {{1, 0}}, 0}};
        acb.commands = {datakit::CategoryCommand({0})};
        // Both waveforms have id 0, each in its own wave bank. The third value, the streaming
        // flag, tells which bank the id belongs to.
        acb.waveforms = {{0, 2, false, 1, false, 48000, 4800}, {0, 2, true, 1, false, 48000, 20000}};
        acb.memoryWaveBank = datakit::WriteAfs2({{0, m_shot}});
        acb.streamBank = true;
        // The bank holds a copy of the stream file's header, while the sound bytes themselves stay
        // in the .AWB file.
        acb.streamHeaderCopy = datakit::Afs2HeaderOf(stream);
        ASSERT_TRUE(m_dir.Write("SOUND/GAME.ACF", datakit::WriteAcf(acf)));
        ASSERT_TRUE(m_dir.Write("SOUND/SE.ACB", datakit::WriteAcb(acb)));
        ASSERT_TRUE(m_dir.Write("SOUND/SE.AWB", stream));

        // The output override has to be in place before the system is created and initialised.
        // Capture keeps the test independent of a sound device.
        audio::System::OverrideKitOutput(pal::soundkit::kThreadModelUser, pal::soundkit::Sink::Capture);
        audio::System::CreateInstance()->Initialize(u"APP:/SOUND/GAME.ACF");
        audio::System::GetInstance()->AddPathConverter(std::make_shared<audio::SoundBank::DefaultPathConverter>());
        ASSERT_TRUE(audio::BankLibrary::Instance().IsSettingsRegistered());
        m_manager = tpk::res::ResourceManager::CreateInstance();
        tpk::res::RegisterResourceLoaders(*m_manager);
        audio::AcbResourceHolder::Install();
    }
    // The resource manager goes first, so its records can let go of their banks while the holder
    // and the sound system still exist. The path converter goes last.
    void TearDown() override {
        tpk::res::ResourceManager::DestroyInstance();
        audio::AcbResourceHolder::Uninstall();
        audio::System::DestroyInstance();
        audio::System::ClearKitOutputOverride();
        tpk::fs::IoPathConverter::DestroyInstance();
    }

    testsupport::TempDir m_dir;
    tpk::res::ResourceManager* m_manager = nullptr;
    std::vector<uint8_t> m_shot, m_music;
};


TEST_F(AcbResourceTest, BankLoadsThroughTheResourceManagerAndCuesReachTheirBytes) {
    audio::BankLibrary& library = audio::BankLibrary::Instance();
    // The two requests name one file in different letter case, for groups 0 and 3. They make two
    // resource records that share a single loaded bank.
    m_manager->RequestLoad(u"app:/sound/se.acb", 0, 0);
    m_manager->RequestLoad(u"APP:/SOUND/SE.ACB", 3, 0);
    // Flush completes the pending loads, so the counts below are final.
    m_manager->Flush();
    EXPECT_EQ(m_manager->ResourceCount(), 2u);
    ASSERT_EQ(library.LoadedCount(), 1u);  // one bank for both records

    audio::CueSheetBank* bank = library.BankForCueName("se_shot");
    ASSERT_NE(bank, nullptr);
    const audio::CueSheet& sheet = bank->Sheet();
    audio::CueInfo info;
    ASSERT_TRUE(library.CueInfoFromIndex(bank, static_cast<uint32_t>(sheet.CueIndexFromName("se_shot")), &info));
    EXPECT_EQ(info.categories[0], 0);  // "Default"

    // se_shot: a synth whose one item is waveform 0, in the memory bank.
    uint8_t kind = 0;
    uint16_t reference = 0;
    ASSERT_TRUE(sheet.CueReference(0, &kind, &reference));
    ASSERT_EQ(kind, 2);
    audio::WaveformInfo wave;
    ASSERT_TRUE(sheet.GetWaveform(0, &wave));
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(bank->MemoryWaveBank()->FindInMemory(wave.id, &data, &size));
    EXPECT_EQ(std::vector<uint8_t>(data, data + size), m_shot);

    // bgm_field: a streamed waveform, read from the wave-bank file.
    ASSERT_TRUE(sheet.GetWaveform(1, &wave));
    ASSERT_TRUE(wave.streaming);
    ASSERT_NE(bank->StreamWaveBank(), nullptr);
    int64_t offset = 0;
    // For a streamed wave the bank gives an offset and a size instead of a pointer, and the bytes
    // are then read from the file at StreamPath.
    ASSERT_TRUE(bank->StreamWaveBank()->FindInFile(wave.id, &offset, &size));
    std::vector<uint8_t> read(size);
    ASSERT_EQ(audio::GameSoundFiles::Instance().ReadFile(bank->StreamPath().c_str(), static_cast<uint64_t>(offset),
                                                         read.data(), size),
              static_cast<int64_t>(size));
    EXPECT_EQ(read, m_music);

    // The bank goes when its last record goes.
    m_manager->FreeGroup(0);
    EXPECT_EQ(library.LoadedCount(), 1u);
    m_manager->FreeGroup(3);
    EXPECT_EQ(library.LoadedCount(), 0u);
}

TEST_F(AcbResourceTest, MissingBankLoadsNothing) {
    testsupport::TraceCapture trace;
    m_manager->RequestLoad(u"APP:/SOUND/NONE.ACB", 0, 0);
    m_manager->Flush();
    // A failed load leaves neither a resource record nor a bank behind.
    EXPECT_EQ(m_manager->ResourceCount(), 0u);
    EXPECT_EQ(audio::BankLibrary::Instance().LoadedCount(), 0u);
    EXPECT_TRUE(trace.Contains("CueSheetFile::Load: cannot open"));
    // The request used slashes, but the message shows the path with backslashes, so the expected
    // text must keep that form.
    EXPECT_TRUE(trace.Contains("SoundBank::Initialize( error. : APP:\\SOUND\\NONE.ACB)"));
}

}  // namespace acb_resource_test
