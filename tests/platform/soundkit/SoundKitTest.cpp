// The sound kit driven by hand (user thread model) into the capture sink:
// cue sheets made with the data kit, loaded through the bank library, played
// on the kit's voices and checked sample by sample.
#include "platform/soundkit/SoundKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formats/BankLibrary.h"
#include "formats/KitMessage.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/hca/HcaWriter.h"
#include "tools/datakit/sound/SoundBankWriter.h"

namespace kit = pal::soundkit;

namespace soundkit_test {

constexpr size_t kFrames = 9600;

std::vector<float> Tone(double hz, size_t frames, double amplitude = 0.5) {
    std::vector<float> pcm(frames);
    for (size_t i = 0; i < frames; ++i) pcm[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / 48000.0));
    return pcm;
}

std::vector<std::string> g_messages;
void OnKitMessage(const char* text, uint32_t, uint32_t) { g_messages.emplace_back(text); }

bool HasMessage(const std::string& fragment) {
    for (const std::string& m : g_messages) {
        if (m.find(fragment) != std::string::npos) return true;
    }
    return false;
}

class SoundKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_messages.clear();
        kit::SetErrorCallback(&OnKitMessage);
        kit::Config config;
        config.threadModel = kit::kThreadModelUser;
        config.sink = kit::Sink::Capture;
        config.outputChannels = 2;
        config.hcaMx.numMixers = 2;
        ASSERT_TRUE(kit::Initialize(config));
        kit::VoicePoolConfig pool;
        pool.identifier = 1;
        pool.numVoices = 4;
        pool.maxChannels = 2;
        m_pool = kit::AllocateHcaVoicePool(pool);
        pool.maxChannels = 1;
        m_mxPool = kit::AllocateHcaMxVoicePool(pool);
        m_player = kit::CreatePlayer({1});
        ASSERT_TRUE(m_pool && m_mxPool && m_player);
    }
    void TearDown() override {
        kit::Finalize();
        kit::SetErrorCallback(nullptr);
    }

    // A bank whose cue "tone" plays the stream from its memory wave bank.
    audio::CueSheetBank* LoadBank(const std::vector<uint8_t>& stream, uint8_t encoding = 2, uint16_t rate = 48000) {
        datakit::AcbSpec spec;
        spec.cues = {{0, "tone", 1, 0}};
        spec.waveforms = {{0, encoding, false, 1, false, rate, 0}};
        spec.memoryWaveBank = datakit::WriteAfs2({{0, stream}});
        m_bankBytes.push_back(datakit::WriteAcb(spec));
        std::vector<uint8_t>& bytes = m_bankBytes.back();
        return audio::BankLibrary::Instance().LoadCueSheet(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr);
    }

    // A raw-PCM player on a pool of its own (identifier 3, one voice);
    // null when the pool cannot be made.
    static kit::Player* RawPcmPlayer(int32_t rate) {
        kit::VoicePoolConfig config;
        config.identifier = 3;
        config.numVoices = 1;
        config.maxChannels = 1;
        if (!kit::AllocateRawPcmVoicePool(config)) return nullptr;
        kit::Player* player = kit::CreatePlayer({3});
        kit::SetFormat(player, kit::VoiceFormat::RawPcm);
        kit::SetSamplingRate(player, rate);
        return player;
    }

    // Renders until the playback ends (at most `limit` frames); the frames rendered.
    static size_t RenderToEnd(int32_t playback, size_t limit) {
        size_t frames = 0;
        while (kit::GetPlaybackStatus(playback) != kit::kPlaybackRemoved && frames < limit) {
            kit::RenderCapture(480);
            frames += 480;
        }
        return frames;
    }

    static std::vector<float> Channel(const std::vector<float>& interleaved, int channel) {
        std::vector<float> out;
        for (size_t i = static_cast<size_t>(channel); i < interleaved.size(); i += 2) out.push_back(interleaved[i]);
        return out;
    }

    kit::VoicePool* m_pool = nullptr;
    kit::VoicePool* m_mxPool = nullptr;
    kit::Player* m_player = nullptr;
    std::vector<std::vector<uint8_t>> m_bankBytes;
};


TEST_F(SoundKitTest, CuePlaysIntoTheCaptureAsDecodedTimesTheVolume) {
    const std::vector<float> pcm = Tone(440, kFrames);
    const std::vector<uint8_t> stream = datakit::EncodeHca(pcm.data(), pcm.size(), {});
    const std::vector<float> decoded = datakit::DecodeHcaForCheck(stream);
    ASSERT_EQ(decoded.size(), kFrames);
    audio::CueSheetBank* bank = LoadBank(stream);
    ASSERT_NE(bank, nullptr);
    kit::SetCueIndex(m_player, bank, 0);
    kit::SetVolume(m_player, 0.5f);
    const int32_t playback = kit::Start(m_player);
    ASSERT_GE(playback, 0);
    EXPECT_EQ(kit::GetPlaybackStatus(playback), kit::kPlaybackPlaying);
    RenderToEnd(playback, 4 * kFrames);
    EXPECT_EQ(kit::GetPlaybackStatus(playback), kit::kPlaybackRemoved);
    const std::vector<float> captured = kit::TakeCapture();
    ASSERT_GE(captured.size(), 2 * kFrames);
    // Centred, each side carries the signal at the equal-power gain.
    const float side = std::sqrt(0.5f) * 0.5f;
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> channel = Channel(captured, c);
        for (size_t i = 0; i < kFrames; i += 7) ASSERT_NEAR(channel[i], decoded[i] * side, 1e-5) << c << " " << i;
        for (size_t i = kFrames; i < channel.size(); ++i) ASSERT_EQ(channel[i], 0.0f) << i;
    }
}

TEST_F(SoundKitTest, PitchPanReleaseAndEnd) {
    const std::vector<float> pcm = Tone(300, kFrames);
    audio::CueSheetBank* bank = LoadBank(datakit::EncodeHca(pcm.data(), pcm.size(), {}));
    ASSERT_NE(bank, nullptr);
    kit::SetCueIndex(m_player, bank, 0);

    // An octave up plays in half the time.
    kit::SetPitch(m_player, 1200.0f);
    int32_t playback = kit::Start(m_player);
    ASSERT_GE(playback, 0);
    const size_t fast = RenderToEnd(playback, 4 * kFrames);
    EXPECT_GE(fast, kFrames / 2);
    EXPECT_LE(fast, kFrames / 2 + 480);
    kit::TakeCapture();

    // Full left: the right side stays silent.
    kit::ResetParameters(m_player);
    kit::SetPan3dAngle(m_player, 90.0f);
    kit::SetPan3dInteriorDistance(m_player, 1.0f);
    playback = kit::Start(m_player);
    RenderToEnd(playback, 4 * kFrames);
    std::vector<float> captured = kit::TakeCapture();
    float left = 0, right = 0;
    for (size_t i = 0; i + 1 < captured.size(); i += 2) {
        left = std::max(left, std::fabs(captured[i]));
        right = std::max(right, std::fabs(captured[i + 1]));
    }
    EXPECT_GT(left, 0.4f);
    EXPECT_LT(right, 1e-6f);

    // A stop with a release of 50 ms fades to zero over 2,400 frames.
    kit::ResetParameters(m_player);
    kit::SetReleaseTime(m_player, 50.0f);
    playback = kit::Start(m_player);
    kit::RenderCapture(1200);
    kit::TakeCapture();
    kit::StopPlayback(playback);
    kit::RenderCapture(4800);
    captured = kit::TakeCapture();
    auto peak = [&](size_t from, size_t to) {
        float p = 0;
        for (size_t f = from; f < to; ++f) p = std::max(p, std::fabs(captured[2 * f]));
        return p;
    };
    EXPECT_GT(peak(0, 240), 0.25f);
    EXPECT_LT(peak(1900, 2400), 0.3f * peak(0, 240));
    EXPECT_EQ(peak(2400, 4800), 0.0f);
    EXPECT_EQ(kit::GetPlaybackStatus(playback), kit::kPlaybackRemoved);
    // Without release time it stops at once.
    playback = kit::Start(m_player);
    kit::RenderCapture(480);
    kit::StopPlaybackWithoutReleaseTime(playback);
    EXPECT_EQ(kit::GetPlaybackStatus(playback), kit::kPlaybackRemoved);
}

TEST_F(SoundKitTest, VoiceStealingTakesTheLowestPriority) {
    const std::vector<float> pcm = Tone(500, kFrames);
    audio::CueSheetBank* bank = LoadBank(datakit::EncodeHca(pcm.data(), pcm.size(), {}));
    ASSERT_NE(bank, nullptr);
    kit::SetCueIndex(m_player, bank, 0);
    const int32_t priorities[] = {5, 10, 7, 8};
    std::vector<int32_t> playbacks;
    for (int32_t p : priorities) {
        kit::SetVoicePriority(m_player, p);
        playbacks.push_back(kit::Start(m_player));
    }
    EXPECT_EQ(kit::ActiveVoiceCount(m_pool), 4);
    kit::SetVoicePriority(m_player, 9);
    const int32_t fifth = kit::Start(m_player);
    ASSERT_GE(fifth, 0);
    EXPECT_EQ(kit::GetPlaybackStatus(playbacks[0]), kit::kPlaybackRemoved);  // priority 5 went
    for (size_t i = 1; i < playbacks.size(); ++i) EXPECT_EQ(kit::GetPlaybackStatus(playbacks[i]), kit::kPlaybackPlaying);
    // Nothing of lower priority is left: a start of priority 1 finds no voice.
    kit::SetVoicePriority(m_player, 1);
    EXPECT_EQ(kit::Start(m_player), -1);
}

TEST_F(SoundKitTest, RawPcmPlayerAsksForDataAndPlaysIt) {
    kit::Player* player = RawPcmPlayer(48000);
    ASSERT_NE(player, nullptr);
    struct Feed {
        int calls = 0;
        std::vector<int16_t> samples;
    } feed;
    for (int i = 0; i < 4800; ++i) feed.samples.push_back(static_cast<int16_t>((i % 200) * 100 - 10000));
    kit::SetDataRequestCallback(player, [](void* user, kit::Player* p) {
        Feed* f = static_cast<Feed*>(user);
        if (f->calls++ == 0) kit::SetData(p, f->samples.data(), f->samples.size());
    }, &feed);
    ASSERT_GE(kit::Start(player), 0);
    EXPECT_EQ(kit::GetPlayerStatus(player), 2);
    kit::RenderCapture(4800);
    EXPECT_GE(feed.calls, 1);
    const std::vector<float> left = Channel(kit::TakeCapture(), 0);
    ASSERT_EQ(left.size(), 4800u);
    const float side = std::sqrt(0.5f);
    for (size_t i = 0; i < 4800; i += 13) EXPECT_NEAR(left[i], feed.samples[i] / 32768.0f * side, 1e-6) << i;
}

// A raw-PCM playback lives while its owner answers the data requests (with
// data or a deferral) and ends once an unanswered request's data has played.
TEST_F(SoundKitTest, RawPcmPlaybackEndsAfterAnUnansweredRequest) {
    kit::Player* player = RawPcmPlayer(48000);
    ASSERT_NE(player, nullptr);
    struct Feed {
        int calls = 0;
        int answerUpTo = 0;
        std::vector<int16_t> samples = std::vector<int16_t>(480, 1000);
    } feed;
    feed.answerUpTo = 1000000;
    kit::SetDataRequestCallback(player, [](void* user, kit::Player* p) {
        Feed* f = static_cast<Feed*>(user);
        if (f->calls++ >= f->answerUpTo) return;
        if (f->calls % 2) kit::SetData(p, f->samples.data(), f->samples.size());
        else kit::DeferCallback(p);
    }, &feed);
    ASSERT_GE(kit::Start(player), 0);
    kit::RenderCapture(4800);
    EXPECT_EQ(kit::GetPlayerStatus(player), 2);
    // Up to a tenth of a second is queued when the answers stop.
    feed.answerUpTo = feed.calls;
    kit::RenderCapture(9600);
    EXPECT_EQ(kit::GetPlayerStatus(player), 0);
    kit::TakeCapture();
}

// The voice chat's data request takes the voice rings' lock, which the
// chat holds while it calls into the kit: the kit must ask without holding
// its own lock, so another thread can use the kit meanwhile.
TEST_F(SoundKitTest, RawPcmDataRequestsComeWithoutTheKitsLock) {
    kit::Player* player = RawPcmPlayer(11025);
    ASSERT_NE(player, nullptr);
    struct Probe {
        std::atomic<int> requests{0};
        std::atomic<bool> otherThreadGotIn{false};
    };
    auto probe = std::make_shared<Probe>();
    static std::shared_ptr<Probe> s_probe;
    s_probe = probe;
    kit::SetDataRequestCallback(player, [](void*, kit::Player* p) {
        const std::shared_ptr<Probe> state = s_probe;
        if (state->requests++ > 0) return;
        std::thread([p, state] {
            kit::GetPlayerStatus(p);
            state->otherThreadGotIn = true;
        }).detach();
        // A failure bound only: the other thread comes in at once unless the
        // kit's lock is held here.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!state->otherThreadGotIn && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    }, nullptr);
    ASSERT_GE(kit::Start(player), 0);
    kit::RenderCapture(256);
    EXPECT_GE(probe->requests.load(), 1);
    EXPECT_TRUE(probe->otherThreadGotIn.load());
    kit::SetDataRequestCallback(player, nullptr, nullptr);
}

TEST_F(SoundKitTest, MixingVariantRefusesAnotherRate) {
    std::vector<float> pcm = Tone(500, 4800);
    datakit::HcaEncodeOptions options;
    options.sampleRate = 44100;
    audio::CueSheetBank* bank = LoadBank(datakit::EncodeHca(pcm.data(), pcm.size(), options), 6, 44100);
    ASSERT_NE(bank, nullptr);
    kit::SetCueIndex(m_player, bank, 0);
    EXPECT_EQ(kit::Start(m_player), -1);
    EXPECT_TRUE(HasMessage("E2010031002:The sampling rate of audio data (44100 Hz) is not same as mixer's (48000 Hz)."));
    EXPECT_EQ(kit::GetPlayerStatus(m_player), 4);
    EXPECT_EQ(kit::ActiveVoiceCount(m_mxPool), 0);
}

// The mixing variant is heard through its mixer: the same samples as the
// plain decoder's, from the first subframe on that the mixer primes; a stop
// with release fades it out block by block.
TEST_F(SoundKitTest, MixingVariantPlaysThroughItsMixer) {
    const std::vector<float> pcm = Tone(500, kFrames);
    const std::vector<uint8_t> stream = datakit::EncodeHca(pcm.data(), pcm.size(), {});
    const std::vector<float> decoded = datakit::DecodeHcaForCheck(stream);
    audio::CueSheetBank* bank = LoadBank(stream, 6);
    ASSERT_NE(bank, nullptr);
    kit::SetCueIndex(m_player, bank, 0);
    kit::SetVolume(m_player, 0.5f);
    int32_t playback = kit::Start(m_player);
    ASSERT_GE(playback, 0);
    EXPECT_EQ(kit::ActiveVoiceCount(m_mxPool), 1);
    RenderToEnd(playback, 4 * kFrames);
    EXPECT_EQ(kit::GetPlaybackStatus(playback), kit::kPlaybackRemoved);
    EXPECT_EQ(kit::ActiveVoiceCount(m_mxPool), 0);
    // The voice ends when its mixer has taken its last block; what the
    // mixer made of it plays on from the mixer's buffers.
    kit::RenderCapture(4800);
    std::vector<float> captured = kit::TakeCapture();
    const float side = std::sqrt(0.5f) * 0.5f;
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> channel = Channel(captured, c);
        ASSERT_GE(channel.size(), kFrames);
        for (size_t i = 128; i < kFrames; ++i) ASSERT_NEAR(channel[i], decoded[i] * side, 1e-5) << c << " " << i;
    }

    // An output that outruns the server has the mixer make its blocks then.
    kit::TakeCapture();
    playback = kit::Start(m_player);
    kit::RenderCapture(kFrames, 0);
    captured = kit::TakeCapture();
    ASSERT_EQ(captured.size(), 2 * kFrames);
    // The mixer's last part-filled buffer of the sound before (whole blocks
    // of its tail) plays first.
    size_t lag = 0;
    while (lag < 512 && captured[2 * lag] == 0.0f) lag += 128;
    ASSERT_LT(lag, 512u);
    for (size_t i = 128; i + lag < kFrames; i += 5) {
        ASSERT_NEAR(captured[2 * (i + lag)], decoded[i] * side, 1e-5) << i;
    }
    kit::StopPlaybackWithoutReleaseTime(playback);
    kit::RenderCapture(4800);
    kit::TakeCapture();

    kit::ResetParameters(m_player);
    kit::SetReleaseTime(m_player, 50.0f);
    playback = kit::Start(m_player);
    kit::RenderCapture(960);
    kit::StopPlayback(playback);
    kit::RenderCapture(6000);
    const std::vector<float> left = Channel(kit::TakeCapture(), 0);
    auto peak = [&](size_t from, size_t to) {
        float p = 0;
        for (size_t f = from; f < to; ++f) p = std::max(p, std::fabs(left[f]));
        return p;
    };
    // Blocks the mixer made before the stop still play at full level.
    EXPECT_GT(peak(960, 1200), 0.3f);
    EXPECT_LT(peak(3600, 3840), 0.5f * peak(960, 1200));
    EXPECT_EQ(peak(4800, 6960), 0.0f);
    EXPECT_EQ(kit::GetPlaybackStatus(playback), kit::kPlaybackRemoved);
}

// A looping stereo wave of the mixing variant streamed from its file (longer
// than one read): each pass replays the first from its second subframe on.
TEST_F(SoundKitTest, MixingVariantLoopsAStreamedWave) {
    kit::VoicePoolConfig pool;
    pool.identifier = 2;
    pool.numVoices = 2;
    pool.maxChannels = 2;
    pool.streaming = true;
    ASSERT_NE(kit::AllocateHcaMxVoicePool(pool), nullptr);
    kit::Player* player = kit::CreatePlayer({2});
    testsupport::TempDir dir;
    constexpr size_t kLoop = 96000;  // 750 subframes
    std::vector<float> pcm(2 * kLoop);
    for (size_t i = 0; i < kLoop; ++i) {
        pcm[2 * i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 330 * i / 48000.0));
        pcm[2 * i + 1] = static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * i / 48000.0));
    }
    datakit::HcaEncodeOptions options;
    options.channels = 2;
    options.loop = true;
    options.loopEnd = kLoop;
    const std::vector<uint8_t> stream = datakit::EncodeHca(pcm.data(), kLoop, options);
    ASSERT_GT(stream.size(), 64u * 1024u);
    const std::vector<float> decoded = datakit::DecodeHcaForCheck(stream);
    const std::vector<uint8_t> awb = datakit::WriteAfs2({{0, stream}});
    ASSERT_TRUE(dir.Write("MUSIC.AWB", awb));
    datakit::AcbSpec spec;
    spec.cues = {{0, "bgm", 1, 0}};
    spec.waveforms = {{0, 6, true, 2, true, 48000, kLoop}};
    spec.streamBank = true;
    spec.streamHeaderCopy = datakit::Afs2HeaderOf(awb);
    std::vector<uint8_t> bytes = datakit::WriteAcb(spec);
    audio::CueSheetBank* bank = audio::BankLibrary::Instance().LoadCueSheet(
        bytes.data(), static_cast<int64_t>(bytes.size()), dir.File("music.awb").c_str());
    ASSERT_NE(bank, nullptr);
    kit::SetCueIndex(player, bank, 0);
    const int32_t playback = kit::Start(player);
    ASSERT_GE(playback, 0);
    for (size_t done = 0; done < 2 * kLoop + 4800; done += 4800) kit::RenderCapture(4800);
    EXPECT_EQ(kit::GetPlaybackStatus(playback), kit::kPlaybackPlaying);
    const std::vector<float> captured = kit::TakeCapture();
    ASSERT_GE(captured.size(), 2 * (2 * kLoop + 4800));
    // Each side goes hard to its own speaker at gain 1.
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const std::vector<float> channel = Channel(captured, c);
        for (size_t i = 128; i < kLoop; i += 3) ASSERT_NEAR(channel[i], decoded[2 * i + c], 1e-5) << i;
        for (size_t i = 128; i < kLoop + 4800; ++i) ASSERT_EQ(channel[kLoop + i], channel[i]) << i;
    }
    kit::StopPlaybackWithoutReleaseTime(playback);
    EXPECT_EQ(kit::GetPlaybackStatus(playback), kit::kPlaybackRemoved);
}

TEST_F(SoundKitTest, CategoryVolumeAndStaleHandles) {
    datakit::AcbSpec spec;
    spec.cues = {{0, "tone", 2, 0}};
    spec.synths = {{0, {{1, 0}}, 0}};
    spec.commands = {datakit::CategoryCommand({1})};
    const std::vector<float> pcm = Tone(500, 4800);
    spec.waveforms = {{0, 2, false, 1, false, 48000, 4800}};
    spec.memoryWaveBank = datakit::WriteAfs2({{0, datakit::EncodeHca(pcm.data(), pcm.size(), {})}});
    std::vector<uint8_t> bytes = datakit::WriteAcb(spec);
    audio::CueSheetBank* bank =
        audio::BankLibrary::Instance().LoadCueSheet(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr);
    ASSERT_NE(bank, nullptr);
    // Without settings, category 1 is "DefaultCategory_VOICE".
    EXPECT_EQ(kit::CategoryIdFromName("DefaultCategory_VOICE"), 1u);
    kit::SetCueIndex(m_player, bank, 0);
    const int32_t playback = kit::Start(m_player);
    kit::SetCategoryVolume(1, 0.0f);
    kit::RenderCapture(2400);
    for (float v : kit::TakeCapture()) ASSERT_EQ(v, 0.0f);
    kit::SetCategoryVolume(1, 1.0f);
    kit::RenderCapture(480);
    float peak = 0;
    for (float v : kit::TakeCapture()) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.1f);

    // Empty and stale handles do nothing.
    kit::SetVolume(nullptr, 2.0f);
    kit::SetCueIndex(reinterpret_cast<kit::Player*>(&peak), bank, 0);
    kit::StopPlayback(9999);
    kit::UpdatePlayback(m_player, 9999);
    EXPECT_EQ(kit::GetPlaybackStatus(9999), kit::kPlaybackRemoved);
    EXPECT_EQ(kit::Start(nullptr), -1);
    kit::FreeVoicePool(nullptr);
    kit::DestroyPlayer(nullptr);
    EXPECT_EQ(kit::GetPlaybackStatus(playback), kit::kPlaybackPlaying);
    // Releasing the bank stops what plays from it.
    audio::BankLibrary::Instance().ReleaseCueSheet(bank);
    EXPECT_EQ(kit::GetPlaybackStatus(playback), kit::kPlaybackRemoved);
}

TEST_F(SoundKitTest, StreamedWaveReadsItsFile) {
    testsupport::TempDir dir;
    const std::vector<float> pcm = Tone(200, 48000);
    const std::vector<uint8_t> stream = datakit::EncodeHca(pcm.data(), pcm.size(), {});
    const std::vector<float> decoded = datakit::DecodeHcaForCheck(stream);
    const std::vector<uint8_t> awb = datakit::WriteAfs2({{0, stream}});
    ASSERT_TRUE(dir.Write("BANK.AWB", awb));
    datakit::AcbSpec spec;
    spec.cues = {{0, "bgm", 1, 0}};
    spec.waveforms = {{0, 2, true, 1, false, 48000, 48000}};
    spec.streamBank = true;
    spec.streamHeaderCopy = datakit::Afs2HeaderOf(awb);
    std::vector<uint8_t> bytes = datakit::WriteAcb(spec);
    audio::CueSheetBank* bank = audio::BankLibrary::Instance().LoadCueSheet(
        bytes.data(), static_cast<int64_t>(bytes.size()), dir.File("bank.awb").c_str());
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(bank->StreamWaveBank(), nullptr);
    kit::SetCueIndex(m_player, bank, 0);
    const int32_t playback = kit::Start(m_player);
    ASSERT_GE(playback, 0);
    RenderToEnd(playback, 3 * 48000);
    const std::vector<float> left = Channel(kit::TakeCapture(), 0);
    ASSERT_GE(left.size(), decoded.size());
    const float side = std::sqrt(0.5f);
    for (size_t i = 0; i < decoded.size(); i += 101) ASSERT_NEAR(left[i], decoded[i] * side, 1e-5) << i;
}

TEST(SoundKitSetUp, ConfigurationChecksAndTheChosenSink) {
    g_messages.clear();
    kit::SetErrorCallback(&OnKitMessage);
    kit::Config config;
    config.threadModel = kit::kThreadModelUser;
    config.sink = kit::Sink::Null;
    config.hcaMx.numMixers = 9;
    EXPECT_FALSE(kit::Initialize(config));
    EXPECT_TRUE(HasMessage("E2011013101:Too many mixers. (num_mixers needs to be 8 or less.)"));
    EXPECT_TRUE(HasMessage("E2011042803:Failed to create HCA mixer."));
    EXPECT_FALSE(kit::IsInitialized());

    // VEXARA_AUDIO=null picks the null sink, with the kit's own threads.
    testsupport::TraceCapture trace;
    ::setenv("VEXARA_AUDIO", "null", 1);
    kit::Config own;
    EXPECT_TRUE(kit::Initialize(own));
    EXPECT_EQ(kit::SinkName(), "null");
    EXPECT_FALSE(kit::Initialize(own));  // once only
    kit::Finalize();
    ::unsetenv("VEXARA_AUDIO");
    EXPECT_TRUE(trace.Contains("SoundKit: output null"));
    kit::SetErrorCallback(nullptr);
    EXPECT_EQ(kit::FormatMessage("E2011091420", static_cast<uint32_t>(-2), 0), "E2011091420:Invalid parameter.");
}

}  // namespace soundkit_test
