// The audio system and its banks on the sample data, through the sound kit
// into the capture sink, with listeners from the scene system's cameras.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "audio_media/sound/SoundBank.h"
#include "platform/os/Os.h"
#include "tests/audio_media/sound/SoundFixture.h"
#include "tools/sampledata/SoundData.h"

namespace soundtest {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr size_t kDecideFrames = 5760;  // SE_Decide lasts 0.12 s

class AudioSystemTest : public SoundFixture {
protected:
    void SetUp() override { SetUpAudio(false); }

    audio::SoundBankData* EffectBank() {
        if (!m_effects.IsBound()) {
            EXPECT_TRUE(m_effects.Initialize(audio::SoundController::kEffectPath, 0, 1));
        }
        return m_effects.Data();
    }
    int32_t Decide() { return EffectBank()->FindCue(sampledata::kDecideCue); }
    audio::SoundPosition At(float x, float z, float range = 10.0f) {
        audio::SoundPosition p;
        p.x = x;
        p.z = z;
        p.range = range;
        return p;
    }

    audio::SoundBank m_effects;
};

TEST_F(AudioSystemTest, PitchRatiosToCents) {
    struct Case {
        float pitch, cents;
    } const kCases[] = {{1.0f, 0.0f}, {0.0f, -1200.0f}, {-3.0f, -1200.0f}, {0.5f, -600.0f}, {2.0f, 1200.0f}, {9.0f, 1200.0f}};
    for (const Case& c : kCases) EXPECT_FLOAT_EQ(audio::System::PitchCents(c.pitch), c.cents) << c.pitch;
}

TEST_F(AudioSystemTest, DistanceFallOffAndCulling) {
    Camera::Make(Scene(), 0, {0, 0, 0, 1});
    Scene().Step(0);
    m_system->Update(kFrame);
    ASSERT_EQ(m_system->Listeners().size(), 1u);
    audio::SoundBankData* bank = EffectBank();
    // At the range the volume stays; at twice the range it halves.
    ASSERT_TRUE(bank->Play3D(Decide(), At(0, 10), 1.0f, 1.0f, nullptr));
    const double atRange = Energy(kDecideFrames);
    ASSERT_TRUE(bank->Play3D(Decide(), At(0, 20), 1.0f, 1.0f, nullptr));
    const double twice = Energy(kDecideFrames);
    ASSERT_GT(atRange, 0.0);
    EXPECT_NEAR(twice / atRange, 0.25, 0.01);

    // Range x cull factor (10 x 4) starts; one unit further does not, and the
    // handle's earlier sound is stopped either way.
    audio::SoundPlaybackRef handle;
    ASSERT_TRUE(bank->Play3D(Decide(), At(0, 40), 1.0f, 1.0f, &handle));
    const int32_t first = handle->playbackId;
    EXPECT_FALSE(bank->Play3D(Decide(), At(0, 41), 1.0f, 1.0f, &handle));
    EXPECT_FALSE(handle);
    pal::soundkit::RenderCapture(480);  // the kit's release time
    EXPECT_EQ(pal::soundkit::GetPlaybackStatus(first), pal::soundkit::kPlaybackRemoved);
}

TEST_F(AudioSystemTest, PositionedSoundWaitsForACamera) {
    Scene().Step(0);
    m_system->Update(kFrame);
    EXPECT_TRUE(m_system->Listeners().empty());
    audio::SoundPlaybackRef handle;
    ASSERT_TRUE(EffectBank()->Play3D(Decide(), At(0, 5), 1.0f, 1.0f, &handle));
    EXPECT_EQ(Energy(480), 0.0);
    Camera::Make(Scene(), 0, {0, 0, 0, 1});
    Scene().Step(0);
    m_system->Update(kFrame);
    EXPECT_GT(Energy(480), 0.0);
}

TEST_F(AudioSystemTest, EqualDistancesPanFromTheLowerView) {
    // View 0 looks along +Z, view 1 the other way; the sound is on view 0's
    // left and on view 1's right.
    Camera::Make(Scene(), 1, {0, 0, 0, 1}, static_cast<float>(M_PI));
    Camera::Make(Scene(), 0, {0, 0, 0, 1});
    Scene().Step(0);
    m_system->Update(kFrame);
    ASSERT_EQ(m_system->Listeners().size(), 2u);
    ASSERT_TRUE(EffectBank()->Play3D(Decide(), At(-5, 0), 1.0f, 1.0f, nullptr));
    double left = 0, right = 0;
    Render(kDecideFrames, &left, &right);
    EXPECT_GT(left, 0.0);
    EXPECT_LT(right, 0.01 * left);
}

TEST_F(AudioSystemTest, FadesAndStops) {
    audio::SoundPlaybackRef handle;
    ASSERT_TRUE(EffectBank()->Play(Decide(), 1.0f, 1.0f, &handle));
    // A fade-in that overshoots ends at exactly 1.
    handle->fadeState = 1;
    handle->fadeLevel = 0.0f;
    handle->fadeTimeLeft = 1.5f * kFrame;
    m_system->Update(kFrame);
    m_system->Update(kFrame);
    EXPECT_EQ(handle->fadeLevel, 1.0f);
    EXPECT_EQ(handle->fadeState, 0);
    // A stop with 0 frames stops now; with frames it fades out over them.
    const int32_t id = handle->playbackId;
    handle->Stop(0);
    EXPECT_EQ(handle->playbackId, -1);
    pal::soundkit::RenderCapture(480);  // the kit's release time
    EXPECT_EQ(pal::soundkit::GetPlaybackStatus(id), pal::soundkit::kPlaybackRemoved);
    ASSERT_TRUE(EffectBank()->Play(Decide(), 1.0f, 1.0f, &handle));
    handle->Stop(3);
    EXPECT_EQ(handle->fadeState, 2);
    for (int i = 0; i < 2; ++i) m_system->Update(kFrame);
    EXPECT_NE(handle->playbackId, -1);
    EXPECT_LT(handle->fadeLevel, 0.5f);
    m_system->Update(1.5f * kFrame);
    EXPECT_EQ(handle->playbackId, -1);
    EXPECT_EQ(m_system->LiveCount(), 0u);
}

TEST_F(AudioSystemTest, DroppedHandleKeepsItsSoundUntilItEnds) {
    {
        audio::SoundPlaybackRef handle;
        ASSERT_TRUE(EffectBank()->Play(Decide(), 1.0f, 1.0f, &handle));
    }
    EXPECT_EQ(m_system->LiveCount(), 1u);
    pal::soundkit::RenderCapture(kDecideFrames + 480);
    m_system->Update(kFrame);
    EXPECT_EQ(m_system->LiveCount(), 0u);
}

TEST_F(AudioSystemTest, TwoThreadsShareOneLoad) {
    testsupport::TraceCapture trace;
    audio::SoundBank a, b;
    std::thread other([&] { EXPECT_TRUE(a.Initialize(audio::SoundController::kMusicPath, 1, 2)); });
    EXPECT_TRUE(b.Initialize(audio::SoundController::kMusicPath, 1, 2));
    other.join();
    EXPECT_EQ(a.Data(), b.Data());
    EXPECT_EQ(audio::SoundBankRegistry::Instance().ReferenceCount(audio::SoundController::kMusicPath), 2);
    int loads = 0;
    for (const std::string& line : trace.Lines()) loads += line.rfind("audio::SoundBank::New(", 0) == 0 ? 1 : 0;
    EXPECT_EQ(loads, 1);
    a.Release();
    a.Release();  // a second release of an unbound handle does nothing
    EXPECT_EQ(audio::SoundBankRegistry::Instance().ReferenceCount(audio::SoundController::kMusicPath), 1);
    EXPECT_FALSE(trace.Contains("audio::SoundBank::Release("));
    b.Release();
    EXPECT_TRUE(trace.Contains("audio::SoundBank::Release(APP:\\SOUND\\ADX\\ZIVODED_MUSIC.ACB)"));
    EXPECT_EQ(audio::SoundBankRegistry::Instance().EntryCount(), 0u);
}

TEST_F(AudioSystemTest, LoaderThreadChangesBanksWhileTheMainThreadUpdates) {
    // The loader thread loads and unloads a bank over and over while the main
    // thread plays from another bank and walks the live list.
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < 40; ++i) {
            audio::SoundBank music;
            music.Initialize(audio::SoundController::kMusicPath, 1, 2);
            music.Data()->Play(0, 1.0f, 1.0f, nullptr);
        }
        done = true;
    });
    int updates = 0;
    while (!done.load() || updates < 20) {
        EffectBank()->Play(Decide(), 1.0f, 1.0f, nullptr);
        m_system->Update(kFrame);
        audio::CueRef cue;
        m_system->FindCue(u"SE_Cancel", &cue);
        pal::soundkit::RenderCapture(64);
        ++updates;
    }
    loader.join();
    m_system->StopAll();
    EXPECT_EQ(m_system->LiveCount(), 0u);
    EXPECT_EQ(audio::SoundBankRegistry::Instance().ReferenceCount(audio::SoundController::kMusicPath), 0);
}

TEST_F(AudioSystemTest, BankReleaseWaitsForTheUpdatesWalk) {
    // A bank released on another thread while the update walks the live
    // list must wait for the walk: its sounds leave the list only after it.
    audio::SoundBank music;
    ASSERT_TRUE(music.Initialize(audio::SoundController::kMusicPath, 1, 2));
    ASSERT_TRUE(music.Data()->Play(0, 1.0f, 1.0f, nullptr));
    ASSERT_TRUE(EffectBank()->Play(Decide(), 1.0f, 1.0f, nullptr));
    struct Probe {
        audio::SoundBank* bank = nullptr;
        audio::System* system = nullptr;
        std::thread releaser{};
        bool changedDuringWalk = false;
        bool started = false;
    } probe;
    probe.bank = &music;
    probe.system = m_system;
    m_system->SetWalkHook([](void* user) {
        Probe* p = static_cast<Probe*>(user);
        if (p->started) return;
        p->started = true;
        p->releaser = std::thread([p] { p->bank->Release(); });
        // Time enough for the release to take the music from the list, were
        // it not held off by the walk.
        for (int i = 0; i < 200 && !p->changedDuringWalk; ++i) {
            pal::os::SleepMs(1);
            p->changedDuringWalk = p->system->LiveCount() != 2;
        }
    }, &probe);
    m_system->Update(kFrame);
    m_system->SetWalkHook(nullptr, nullptr);
    ASSERT_TRUE(probe.started);
    probe.releaser.join();
    EXPECT_FALSE(probe.changedDuringWalk);
    EXPECT_EQ(m_system->LiveCount(), 1u);  // the effect; the music went with its bank
}

TEST_F(AudioSystemTest, StopCategoryAndUnknownNames) {
    audio::SoundPlaybackRef effect;
    ASSERT_TRUE(EffectBank()->Play(Decide(), 1.0f, 1.0f, &effect));
    const uint32_t category = effect->categoryId;
    EXPECT_EQ(category, pal::soundkit::CategoryIdFromName("Default"));
    m_system->StopCategory(category);
    EXPECT_EQ(m_system->LiveCount(), 0u);
    EXPECT_EQ(effect->playbackId, -1);
    // An unknown name plays nothing but still stops what the handle held.
    ASSERT_TRUE(EffectBank()->Play(Decide(), 1.0f, 1.0f, &effect));
    const int32_t id = effect->playbackId;
    EXPECT_FALSE(m_effects.Play("SE_None", 1.0f, 1.0f, &effect));
    pal::soundkit::RenderCapture(480);
    EXPECT_EQ(pal::soundkit::GetPlaybackStatus(id), pal::soundkit::kPlaybackRemoved);
    // A cue id of 0x20000 goes to the cue sheet and fails there.
    EXPECT_FALSE(EffectBank()->Play(0x20000, 1.0f, 1.0f, nullptr));
}

TEST(AudioMessages, FilterTable) {
    testsupport::TraceCapture trace;
    struct Case {
        const char* message;
        bool handled;
        const char* logged;
    } const kCases[] = {
        {"W2012092600:a warning W2009120901", true, nullptr},
        {"W2010022602:odd data", true, "ADX2_Error:W2010022602:odd data"},
        {"W2012092600:late", true, "ADX2_Warning:W2012092600:late"},
        {"E2009100101:Failed to decode HCA header.", false, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        trace.Clear();
        EXPECT_EQ(audio::AudioMessageFilter(c.message, 0, 0), c.handled);
        if (c.logged) {
            EXPECT_TRUE(trace.Contains(c.logged));
        } else {
            EXPECT_TRUE(trace.Lines().empty());
        }
    }
    trace.Clear();
    audio::AudioErrorCallback("E2011091420", static_cast<uint32_t>(-2), 0);
    EXPECT_TRUE(trace.Contains("ADX2_Error:E2011091420:Invalid parameter."));
}

}  // namespace
}  // namespace soundtest
