// The menus' spoken lines on the sample sound banks (capture sink, mixed
// only as the test mixes it) over a kit-made settings file: the variant
// drawn from the global seed, the pause that counts from the end of a cue,
// a new choice cutting the old line off with a fade, and settings that
// play nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/math/Random.h"
#include "base/text/Utf.h"
#include "framework/app/GlobalRandom.h"
#include "tests/audio_media/sound/SoundFixture.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "ui/framework/UiVoicePlayer.h"

namespace ui_voice_player_test {

using datakit::TpoNode;

constexpr float kFrame = 1.0f / 60.0f;

TpoNode Entry(const char16_t* cue, float pause) { return TpoNode::Array({TpoNode::String(cue), TpoNode::Float(pause)}); }

class UiVoicePlayerTest : public soundtest::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        m_savedSeed = xgs::GlobalRandomSeed();
        datakit::TpoWriter writer;
        // Three variants whose first cues differ.
        writer.Add(u"Three", TpoNode::Array({TpoNode::Array({Entry(u"VO_A_ROGER", 0.0f)}),
                                            TpoNode::Array({Entry(u"VO_B_ROGER", 0.0f)}),
                                            TpoNode::Array({Entry(u"V_Mission_Start", 0.0f)})}));
        writer.Add(u"NoPause", TpoNode::Array({TpoNode::Array({Entry(u"VO_A_ROGER", 0.0f), Entry(u"VO_B_CHEER", 0.0f)})}));
        writer.Add(u"Pause", TpoNode::Array({TpoNode::Array({Entry(u"VO_A_ROGER", 0.04f), Entry(u"VO_B_CHEER", 0.0f)})}));
        writer.Add(u"Empty", TpoNode::Array({}));
        writer.Add(u"EmptyVariant", TpoNode::Array({TpoNode::Array({})}));
        const std::vector<uint8_t> blob = writer.Write(datakit::Endian::Big);
        ASSERT_TRUE(m_files.Write("MenuVoice.tpo", std::string(blob.begin(), blob.end())));
        ASSERT_TRUE(m_files.Write("Words.tpo", "spoken, but in words"));
        m_file = tpk::text::Utf8ToUtf16(m_files.Path() + "/MenuVoice.tpo");
    }
    void TearDown() override {
        xgs::GlobalRandomSeed() = m_savedSeed;
        SoundFixture::TearDown();
    }
    // One frame of the audio system and 1/60 s of mix.
    static void Mix() {
        audio::System::GetInstance()->Update(kFrame);
        pal::soundkit::ExecuteServer();
        pal::soundkit::RenderCapture(800);
        pal::soundkit::TakeCapture();
    }
    // Mixes until the voice handle's line has ended (a bounded number of frames).
    bool MixUntilTheLineEnds() {
        for (int i = 0; i < 600; ++i) {
            const audio::SoundPlaybackRef& line = m_controller->SingleVoice();
            if (!line || !line->IsPlaying()) return true;
            Mix();
        }
        return false;
    }

    testsupport::TempDir m_files;
    std::u16string m_file;
    uint64_t m_savedSeed = 0;
};

TEST_F(UiVoicePlayerTest, TheVariantIsDrawnFromTheGlobalSeedSteppedOncePerChoice) {
    testsupport::TraceCapture trace;
    UiVoicePlayer player(m_file.c_str());
    ASSERT_TRUE(player.HasSettings());
    xgs::GlobalRandomSeed() = 1977;
    player.PlaySettingName(u"Three");
    uint64_t seed = 1977;
    tpk::mt::RandomStep(seed);
    EXPECT_EQ(xgs::GlobalRandomSeed(), seed);
    ASSERT_EQ(player.Queue().size(), 1u);
    EXPECT_EQ(player.Queue().front().cue, u"V_Mission_Start");  // variant 2
    EXPECT_TRUE(trace.Contains("PlaySingleVoice->V_Mission_Start"));
    ASSERT_TRUE(m_controller->SingleVoice());
    EXPECT_TRUE(m_controller->SingleVoice()->IsPlaying());
    // Each choice steps the seed once more and draws (3 x (seed >> 32)) >> 32.
    for (int i = 0; i < 4; ++i) {
        player.PlaySettingName(u"Three");
        tpk::mt::RandomStep(seed);
        EXPECT_EQ(xgs::GlobalRandomSeed(), seed);
        const int32_t variant = static_cast<int32_t>((3 * (seed >> 32)) >> 32);
        const char16_t* const kFirst[] = {u"VO_A_ROGER", u"VO_B_ROGER", u"V_Mission_Start"};
        EXPECT_EQ(player.Queue().front().cue, kFirst[variant]);
    }
}

TEST_F(UiVoicePlayerTest, ThePauseCountsFromTheFirstUpdateThatFindsTheCueEnded) {
    struct Case {
        const char16_t* setting;
        int updatesAfterTheEnd;  // until the second cue starts
    };
    // The pause of 0.04 s is exceeded at the third frame of 1/60 s.
    const Case kCases[] = {{u"NoPause", 1}, {u"Pause", 3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.updatesAfterTheEnd);
        testsupport::TraceCapture trace;
        UiVoicePlayer player(m_file.c_str());
        player.PlaySettingName(c.setting);
        ASSERT_EQ(player.Queue().size(), 2u);
        // However long the cue plays, the player waits.
        for (int i = 0; i < 5; ++i) {
            player.Update(1.0f);
            Mix();
        }
        EXPECT_EQ(player.Queue().size(), 2u);
        ASSERT_TRUE(MixUntilTheLineEnds());
        EXPECT_FALSE(trace.Contains("PlaySingleVoice->VO_B_CHEER"));
        for (int i = 1; i < c.updatesAfterTheEnd; ++i) {
            player.Update(kFrame);
            EXPECT_EQ(player.Queue().size(), 2u);
        }
        player.Update(kFrame);
        ASSERT_EQ(player.Queue().size(), 1u);
        EXPECT_TRUE(trace.Contains("PlaySingleVoice->VO_B_CHEER"));
        EXPECT_TRUE(m_controller->SingleVoice()->IsPlaying());
        // The last cue ends the setting when it has ended.
        ASSERT_TRUE(MixUntilTheLineEnds());
        player.Update(kFrame);
        EXPECT_FALSE(player.IsPlaying());
    }
}

TEST_F(UiVoicePlayerTest, ANewChoiceFadesTheOldLineOutAndSettingsWithoutLinesPlayNothing) {
    UiVoicePlayer player(m_file.c_str());
    player.PlaySettingName(u"Pause");
    const audio::SoundPlaybackRef old = m_controller->SingleVoice();
    ASSERT_TRUE(old);
    player.PlaySettingName(u"NoPause");
    EXPECT_EQ(old->fadeState, 2);
    EXPECT_FLOAT_EQ(old->fadeTimeLeft, 15.0f / 60.0f);
    ASSERT_TRUE(m_controller->SingleVoice());
    EXPECT_NE(m_controller->SingleVoice().Get(), old.Get());
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(m_controller->SingleVoice());

    struct Case {
        const char16_t* setting;
        bool steps;  // the seed is stepped for a setting the file holds
    };
    const Case kCases[] = {{u"Unknown", false}, {u"Empty", true}, {u"EmptyVariant", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(c.setting));
        testsupport::TraceCapture trace;
        const uint64_t seed = xgs::GlobalRandomSeed();
        player.PlaySettingName(c.setting);
        EXPECT_FALSE(player.IsPlaying());
        EXPECT_TRUE(trace.Contains("UiVoicePlayer::PlaySettingName(ERRROR:EmptySoundList:" +
                                   tpk::text::Utf16ToUtf8(c.setting) + ")"));
        EXPECT_EQ(xgs::GlobalRandomSeed() != seed, c.steps);
        player.Update(kFrame);
    }

    // A file that is no parameter document: traced once, then nothing plays.
    testsupport::TraceCapture trace;
    UiVoicePlayer words(tpk::text::Utf8ToUtf16(m_files.Path() + "/Words.tpo").c_str());
    EXPECT_FALSE(words.HasSettings());
    EXPECT_TRUE(trace.Contains("invalid TPO data"));
    words.PlaySettingName(u"Three");
    EXPECT_TRUE(trace.Contains("EmptySoundList:Three"));
}

}  // namespace ui_voice_player_test
