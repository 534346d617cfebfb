// The game's sound front on the sample data: its banks, music with volumes
// and cross-fades, presets, voices and the voice language.
#include <gtest/gtest.h>

#include "audio_media/sound/SePreset.h"
#include "base/data/Tpo.h"
#include "tests/audio_media/sound/SoundFixture.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/SoundData.h"

namespace soundtest {
namespace controller_test {

using audio::SoundController;
constexpr float kFrame = 1.0f / 60.0f;

class SoundControllerTest : public SoundFixture {};

TEST_F(SoundControllerTest, LoadsTheGameBanksAndTheirCategories) {
    EXPECT_TRUE(m_controller->MusicBank().IsBound());
    EXPECT_TRUE(m_controller->EffectBank().IsBound());
    EXPECT_TRUE(m_controller->VoiceBank().IsBound());
    EXPECT_TRUE(m_controller->PresetTable().IsAttached());
    EXPECT_EQ(m_controller->defaultCategory, pal::soundkit::CategoryIdFromName("Default"));
    EXPECT_NE(m_controller->musicCategory, 0xFFFFu);
    EXPECT_NE(m_controller->voiceCategory, 0xFFFFu);
    EXPECT_EQ(m_controller->duckingFactor, 1.0f);
}

TEST_F(SoundControllerTest, BgmVolumesByExactName) {
    struct Case {
        const char* name;
        float volume;
    } const kCases[] = {
        {"BGM_Sinkou_title", 1.2f}, {"BGM_Demo_4legTank", 1.4f}, {"bgm_sinkou_title", 1.0f}, {"Other", 1.0f},
    };
    for (const Case& c : kCases) EXPECT_FLOAT_EQ(SoundController::GetBgmVolume(c.name), c.volume) << c.name;
    ASSERT_TRUE(m_controller->PlayBgm(sampledata::kTitleMusicCue));
    EXPECT_FLOAT_EQ(m_controller->bgm->volume, 1.2f);
    // A name that differs only in case is a different cue: nothing plays.
    EXPECT_FALSE(m_controller->PlayBgm("bgm_sinkou_title"));
}

TEST_F(SoundControllerTest, CrossFadeMeetsHalfWay) {
    ASSERT_TRUE(m_controller->PlayBgm(sampledata::kTitleMusicCue));
    audio::SoundPlaybackRef old = m_controller->bgm;
    ASSERT_TRUE(m_controller->PlayBgmFade(sampledata::kTitleMusicCue, 60));
    audio::SoundPlaybackRef fresh = m_controller->bgm;
    ASSERT_NE(old.Get(), fresh.Get());
    EXPECT_EQ(fresh->fadeState, 1);
    EXPECT_EQ(fresh->fadeLevel, 0.0f);
    for (int i = 0; i < 30; ++i) audio::System::GetInstance()->Update(kFrame);
    EXPECT_NEAR(fresh->fadeLevel, 0.5f, 0.02f);
    EXPECT_NEAR(old->fadeLevel, 0.5f, 0.02f);
    // With 0 frames the old music stops at once and the new one is at full level.
    ASSERT_TRUE(m_controller->PlayBgmFade(sampledata::kTitleMusicCue, 0));
    EXPECT_EQ(fresh->playbackId, -1);
    EXPECT_EQ(m_controller->bgm->fadeLevel, 1.0f);
    EXPECT_EQ(m_controller->bgm->fadeState, 0);
}

TEST_F(SoundControllerTest, PresetsResolveOnlyThroughSearchableBanks) {
    testsupport::TraceCapture trace;
    audio::SePreset preset;
    preset.enabled = 1;
    preset.position.x = 5.0f;
    ASSERT_TRUE(m_controller->GetSePreset(&preset, u"決定"));
    EXPECT_EQ(preset.bank, m_controller->EffectBank().Data());
    EXPECT_EQ(preset.enabled, 1);  // kept after a successful lookup
    EXPECT_EQ(preset.position.x, 5.0f);
    EXPECT_TRUE(m_controller->PlayPresetSe(u"決定"));
    EXPECT_FALSE(m_controller->GetSePreset(&preset, u"無い"));
    EXPECT_EQ(preset.enabled, 0);  // cleared after a failed one
    EXPECT_EQ(preset.position.x, 0.0f);
    EXPECT_TRUE(trace.Contains("SoundController::GetSePreset( error name : 無い )"));
    EXPECT_FALSE(m_controller->PlayPresetSe(u"無い"));
    EXPECT_TRUE(trace.Contains("SoundController::PlayPresetSe( not found : 無い)"));

    // The music and voice banks are excluded from the search.
    audio::CueRef cue;
    EXPECT_FALSE(audio::System::GetInstance()->FindCue(u"BGM_Sinkou_title", &cue));
    EXPECT_FALSE(audio::System::GetInstance()->FindCue(u"V_Radio_Check", &cue));
    EXPECT_FALSE(m_controller->PlaySingleSe(u"BGM_Sinkou_title", 1.0f));
    EXPECT_TRUE(m_controller->PlaySingleSe(u"SE_Cancel", 1.0f));

    // A list element that is no string plays nothing; an inline preset keeps
    // its enable flag.
    datakit::TpoWriter writer;
    writer.Add(u"list", datakit::TpoNode::Array({datakit::TpoNode::String(u"決定"), datakit::TpoNode::Int(3)}));
    writer.Add(u"inline", datakit::TpoNode::Array({datakit::TpoNode::Int(0), datakit::TpoNode::String(u"SE_Cursor"),
                                                   datakit::TpoNode::Float(0.5f), datakit::TpoNode::Float(1.5f),
                                                   datakit::TpoNode::Float(2.0f), datakit::TpoNode::Float(30.0f)}));
    std::vector<uint8_t> blob = writer.Write(datakit::Endian::Little);
    tpk::TpoDocument document;
    ASSERT_TRUE(document.Attach(blob.data(), blob.size()));
    audio::SePresetList list;
    audio::SePresetList::LoadFromParameter(&list, document.FindValue(u"list"));
    ASSERT_EQ(list.presets.size(), 2u);
    EXPECT_NE(list.presets[0].cueId, audio::kNoCue);
    EXPECT_EQ(list.presets[1].cueId, audio::kNoCue);
    const float at[4] = {0, 0, 1, 1};
    EXPECT_FALSE(audio::SePreset::PlayAt(&list.presets[1], at, nullptr));
    audio::SePreset inlined;
    audio::SePreset::LoadFromParameter(&inlined, document.FindValue(u"inline"));
    EXPECT_EQ(inlined.enabled, 0);
    EXPECT_NE(inlined.cueId, audio::kNoCue);
    EXPECT_EQ(inlined.volume, 0.5f);
    EXPECT_EQ(inlined.position.range, 30.0f);
    EXPECT_EQ(inlined.position.cullFactor, 4.0f);
}

TEST_F(SoundControllerTest, VoicesAndTheVoiceLanguage) {
    testsupport::TraceCapture trace;
    // A radio cue of the shared cue sheet plays on player 0; a line of the
    // wave-name list on player 2 with the voice category and priority 253.
    audio::SoundPlaybackRef radio, line;
    ASSERT_TRUE(m_controller->PlayVoice(sampledata::kRadioCue, &radio));
    EXPECT_EQ(radio->playerIndex, 0);
    EXPECT_EQ(radio->waveVoice, 0);
    ASSERT_TRUE(m_controller->PlayVoice(sampledata::kVoiceLine, &line));
    EXPECT_EQ(line->playerIndex, 2);
    EXPECT_EQ(line->waveVoice, 1);
    EXPECT_EQ(line->voicePriority, 253);
    EXPECT_EQ(line->categoryId, m_controller->voiceCategory);
    EXPECT_TRUE(trace.Contains("PlayVoice->V_Mission_Start"));
    EXPECT_GT(Energy(2400), 0.0);

    // The same language reloads nothing; another reloads the voice bank.
    trace.Clear();
    EXPECT_EQ(m_controller->SetVoiceLanguage(0), 1);
    EXPECT_FALSE(trace.Contains("audio::SoundBank::Release("));
    EXPECT_EQ(m_controller->SetVoiceLanguage(2), 0);
    EXPECT_EQ(m_controller->VoiceLanguage(), 1);
    EXPECT_TRUE(trace.Contains("audio::SoundBank::Release(APP:\\SOUND\\ADX\\VELTRA4_VOICE.ACB)"));
    EXPECT_TRUE(m_controller->VoiceBank().IsBound());
    EXPECT_EQ(m_controller->SetVoiceLanguage(2), 1);
    EXPECT_TRUE(m_controller->PlaySingleVoice(sampledata::kVoiceLine));
}

}  // namespace controller_test
}  // namespace soundtest
