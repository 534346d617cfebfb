// The animated model built from a parameter file: a kit-made model archive
// with two levels of detail, a controller file and a bundle with locators and
// events, loaded through the resource manager and the file cache; its events
// played through a stand-in sound player, its shakes sent to a scene camera,
// its levels of detail drawn by the distance a stand-in occlusion object
// reports.
#include "animation_physics/animation/AnimationModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <thread>
#include <vector>

#include "animation_physics/animation/ModelLocatorSet.h"
#include "audio_media/sound/SePreset.h"
#include "base/data/Tpo.h"
#include "base/resource/ResourceKinds.h"
#include "base/resource/ResourceManager.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "tests/animation_physics/animation/AnimationTestSupport.h"
#include "tests/animation_physics/animation/ArmModel.h"
#include "tests/graphics/model/ModelTestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace animation_model_test {

using namespace datakit;
namespace anm = xgl::anm;

// Sounds that remember what was done to them.
struct FakePlayback : anm::SoundPlayback {
    explicit FakePlayback(std::u16string n, std::atomic<int>* alive) : name(std::move(n)), m_alive(alive) {
        ++*m_alive;
    }
    ~FakePlayback() override { --*m_alive; }
    bool IsPlaying() const override { return playing; }
    void FadeOut(float seconds) override {
        fade = seconds;
        playing = false;
    }
    void Stop() override { playing = false; }
    void SetPosition(const tpk::mt::Vector& p) override { position = p; }

    std::u16string name;
    bool playing = true;
    float fade = -1.0f;
    tpk::mt::Vector position;

private:
    std::atomic<int>* m_alive;
};

class FakeSound : public anm::SoundPresetPlayer {
public:
    void PlayPresetSe(const char16_t*, const tpk::mt::Vector&) override {}
    bool GetSePreset(const char16_t* name, audio::SePreset* out) override {
        ++lookups;
        if (std::u16string(name) == u"unknown") return false;
        out->bank = &bank;
        out->cueId = 1;
        m_names[out->bank] = name;
        return true;
    }
    anm::SoundPlaybackHandle Play3D(const audio::SePreset& preset, const tpk::mt::Vector& position) override {
        auto playback = tpk::ut::MakeShared<FakePlayback>(u"3d", &alive);
        playback->position = position;
        started.push_back(playback);
        (void)preset;
        return playback;
    }
    anm::SoundPlaybackHandle PlaySurroundPresetSe(const char16_t* name, const tpk::mt::Vector& position) override {
        auto playback = tpk::ut::MakeShared<FakePlayback>(name, &alive);
        playback->position = position;
        started.push_back(playback);
        return playback;
    }

    std::vector<tpk::ut::SmartPtr<FakePlayback>> started;
    std::atomic<int> alive{0};
    std::atomic<int> lookups{0};
    audio::SoundBankData bank;  // the bank every found preset names; nothing is loaded into it

private:
    std::map<const void*, std::u16string> m_names;
};

// The occlusion object as the visibility layer would make it: the distance
// of the view being drawn is set by the test.
struct FakeOcclusion : anm::ModelOcclusion {
    void SetMatrix(const tpk::mt::Matrix& box) override {
        last = box;
        ++moves;
    }
    float GetDistanceSquared() const override { return distanceSquared; }
    float distanceSquared = 0.0f;
    tpk::mt::Matrix last = tpk::mt::kIdentityMatrix;
    int moves = 0;
};

FakeOcclusion* g_lastOcclusion = nullptr;
tpk::ut::SmartPtr<anm::ModelOcclusion> MakeOcclusion(AnimationModel&, const tpk::mt::Matrix& box) {
    auto occlusion = tpk::ut::MakeShared<FakeOcclusion>();
    occlusion->last = box;
    g_lastOcclusion = occlusion.Get();
    return occlusion;
}

// A camera that keeps the shakes sent to it.
class ShakeCamera : public xgs::game::SceneCamera {
public:
    explicit ShakeCamera(InitParamBase& param) : SceneCamera(param) {}
    bool OnMessage(uint32_t code, void* data) override {
        if (code == kCameraShakeMessage) shakes.push_back(*static_cast<CameraShakeMessage*>(data));
        return true;
    }
    std::vector<CameraShakeMessage> shakes;
};

// "wave" (20 frames): the arm rises 1 a frame.
CasSpec WaveController() {
    CasSpec spec;
    spec.clips.tracks = {animtest::Keys({{1, 0, 0}, {1, 20, 0}})};
    CanmClipSpec clip;
    clip.name = u"wave";
    clip.length = 20;
    clip.keyInterval = 20;
    clip.keyCount = 2;
    clip.nodes = {animtest::Moves(u"Arm", 0)};
    spec.clips.clips = {clip};
    spec.sequences = {{u"wave", {0}}};
    spec.layers = {{u"base", {animtest::SequenceAnimation(u"wave", 0)}}};
    return spec;
}

std::vector<uint8_t> Params(std::vector<std::pair<std::u16string, TpoNode>> values) {
    TpoWriter writer;
    for (auto& [key, value] : values) writer.Add(key, value);
    return writer.Write(Endian::Big);
}

AnimationEventSpec Se(float frame, std::vector<std::pair<std::u16string, TpoNode>> values) {
    return {u"se", frame, Params(std::move(values))};
}

// Events of "wave": 1 "se" of mask 1 on channel 2; 3 "se" on channel 2 at
// the hand, not following it; 5 "se" without channel following the hand; 7
// "se" naming no sound; 9 "quake"; 11 "voice"; 13 "se_stop" of channel 2;
// 15 "se" of an unknown preset; 17 "quake" without its power; 18 "se_stop"
// without a channel; 19 "voice" with a blob that is no parameter file.
std::vector<uint8_t> WaveBundle() {
    std::vector<AnimationEventSpec> events = {
        Se(1, {{u"name", TpoNode::String(u"step")}, {u"channel", TpoNode::Int(2)}, {u"mask", TpoNode::Int(0x101)}}),
        Se(3, {{u"name", TpoNode::String(u"step")},
               {u"channel", TpoNode::Int(2)},
               {u"node", TpoNode::String(u"Hand")},
               {u"is_trace_node", TpoNode::Int(0)}}),
        Se(5, {{u"name", TpoNode::String(u"clap")}, {u"node", TpoNode::String(u"Hand")}}),
        Se(7, {{u"volume", TpoNode::Float(1)}}),
        {u"quake", 9, Params({{u"power", TpoNode::Float(2.5f)}, {u"distance_adjust", TpoNode::Float(0.5f)}})},
        {u"voice", 11, Params({{u"name", TpoNode::String(u"hey")}})},
        {u"se_stop", 13, Params({{u"channel", TpoNode::Int(2)}})},
        Se(15, {{u"name", TpoNode::String(u"unknown")}}),
        {u"quake", 17, Params({{u"distance_adjust", TpoNode::Float(0.5f)}})},
        {u"se_stop", 18, Params({})},
        {u"voice", 19, {}},
    };
    std::vector<MabLocatorSpec> locators = {{u"muzzle", u"Hand", 0, {0.5f, 0, 0, 1}, {}},
                                            {u"grip", u"Arm", 2, {0, 1, 0, 1}, {0, 0, 1.5707964f}},
                                            {u"lost", u"Nowhere", 0, {0, 0, 0, 1}, {}}};
    return WriteAnimationEventBundle({{u"wave", events}}, Endian::Big, locators);
}

class AnimationModelTest : public modeltest::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        anm::SetSoundPresetPlayer(&m_sound);
        anm::SetModelOcclusionFactory(&MakeOcclusion);
        WriteArchive("SOLDIER.RAB");
        const std::vector<uint8_t> cas = WriteCas(WaveController());
        ASSERT_TRUE(m_dir.Write("SOLDIER.CAS", std::string(cas.begin(), cas.end())));
        m_manager = tpk::res::ResourceManager::CreateInstance();
        tpk::res::RegisterResourceLoaders(*m_manager);
        tpm::res::InstallArchiveHolder();
        m_manager->RequestLoad(u"app:/soldier.rab", 4, 0);
        m_manager->Flush();
        m_parameters = Parameters(u"app:/soldier.rab", u"Soldier.mdb");
        ASSERT_TRUE(m_document.Attach(m_parameters.data(), m_parameters.size()));
    }
    void TearDown() override {
        m_manager->FreeGroup(4);
        tpm::res::UninstallArchiveHolder();
        tpk::res::ResourceManager::DestroyInstance();
        anm::SetModelOcclusionFactory(nullptr);
        anm::SetSoundPresetPlayer(nullptr);
        ModelFixture::TearDown();
    }
    void WriteArchive(const std::string& file) {
        const std::vector<uint8_t> bytes =
            WriteModelArchive({{u"Soldier.mdb", u"Model", WriteMdb(animtest::ArmModel(3))},
                               {u"Soldier_lod1.mdb", u"Model", WriteMdb(animtest::ArmModel(6))},
                               {u"Soldier_lod2.mdb", u"Model", WriteMdb(animtest::ArmModel(9))}});
        ASSERT_TRUE(m_dir.Write(file, std::string(bytes.begin(), bytes.end())));
    }
    // The "animation_model" value: [[archive, model, [[lod, 10], [lod, 20]]], controller file, bundle].
    std::vector<uint8_t> Parameters(const std::u16string& archive, const std::u16string& model) {
        TpoNode lods = TpoNode::Array({TpoNode::Array({TpoNode::String(u"Soldier_lod1.mdb"), TpoNode::Float(10)}),
                                       TpoNode::Array({TpoNode::String(u"Missing.mdb"), TpoNode::Float(15)}),
                                       TpoNode::Array({TpoNode::String(u"Soldier_lod2.mdb"), TpoNode::Float(20)})});
        TpoWriter writer;
        writer.Add(u"animation_model",
                   TpoNode::Array({TpoNode::Array({TpoNode::String(archive), TpoNode::String(model), lods}),
                                   TpoNode::String(u"app:/soldier.cas"), TpoNode::Data(WaveBundle())}));
        writer.Add(u"material",
                   TpoNode::Array({TpoNode::Array({TpoNode::String(u"Body"), TpoNode::String(u"color"),
                                                   TpoNode::Array({TpoNode::Float(0.5f), TpoNode::Float(0.25f)})}),
                                   TpoNode::Array({TpoNode::Int(0), TpoNode::String(u"gloss"),
                                                   TpoNode::Array({TpoNode::Float(3.0f), TpoNode::Float(9.0f)})})}));
        return writer.Write(Endian::Little);
    }
    bool Create(AnimationModel& model, uint32_t flags = AnimationModel::kFlagOcclusion) {
        return model.CreateFromParameter(animtest::Translation(10, 0, 0), m_document, u"animation_model", flags);
    }
    // The owner's step: controller, events, transform.
    static void Step(AnimationModel& model, float frames) {
        model.Controller().Update(frames);
        model.Controller().ComputePose(0);
        model.Controller().DispatchEvents();
        model.Nodes().UpdateWorldMatrices(0);
        model.UpdateTransform();
    }
    size_t Draws(const std::string& call) { return Calls(call).size(); }

    FakeSound m_sound;
    tpk::res::ResourceManager* m_manager = nullptr;
    std::vector<uint8_t> m_parameters;
    tpk::TpoDocument m_document;
};

TEST_F(AnimationModelTest, AParameterFileModelAnimatesFiresItsEventsAndDrawsItsLevelOfDetail) {
    xgs::game::System* scene = xgs::game::System::CreateInstance();
    ASSERT_NE(scene, nullptr);
    scene->BeginScene();
    ShakeCamera::InitParamBase cameraParam;
    cameraParam.cell = scene->GetCell();
    auto* camera = new ShakeCamera(cameraParam);
    scene->RegisterView(cameraParam.self);
    scene->Step(0);
    {
        AnimationModel model;
        ASSERT_TRUE(Create(model));
        ASSERT_TRUE(model.IsCreated());
        ASSERT_TRUE(model.IsAnimated());
        ASSERT_NE(model.GetOcclusion(), nullptr);
        FakeOcclusion& occlusion = *g_lastOcclusion;
        // The missing level of detail is left out.
        ASSERT_EQ(model.Lods().size(), 2u);
        EXPECT_FLOAT_EQ(model.Lods()[1]->switchDistanceSquared, 400.0f);
        EXPECT_FLOAT_EQ(model.GetSoundPosition().x, 10.0f);
        ASSERT_EQ(model.GetSeTable().Get()->entries.size(), 5u);

        ASSERT_TRUE(model.Controller().Play(0, u"wave", 0));
        model.seMask = 2;  // the mask-1 sound at frame 1 stays silent
        Step(model, 2.0f);
        EXPECT_TRUE(m_sound.started.empty());
        EXPECT_FLOAT_EQ(model.Nodes().nodes[2].world.m[3][1], 2.0f);  // the arm rose 2
        EXPECT_EQ(occlusion.moves, 1);
        model.seMask = 3;
        Step(model, 2.0f);  // frame 3: channel 2 at the hand
        ASSERT_EQ(m_sound.started.size(), 1u);
        EXPECT_FLOAT_EQ(m_sound.started[0]->position.x, 12.0f);
        EXPECT_FLOAT_EQ(m_sound.started[0]->position.y, 2.0f);  // where the hand was
        Step(model, 4.0f);  // frames 5 and 7: the clap follows the hand; the nameless one is silent
        ASSERT_EQ(m_sound.started.size(), 2u);
        EXPECT_FLOAT_EQ(m_sound.started[1]->position.y, 8.0f);  // moved with the hand
        EXPECT_FLOAT_EQ(m_sound.started[0]->position.y, 2.0f);  // not following
        Step(model, 3.0f);                                      // frame 9: the shake at the model's box centre
        ASSERT_EQ(camera->shakes.size(), 1u);
        EXPECT_FLOAT_EQ(camera->shakes[0].strength, 2.5f);
        EXPECT_FLOAT_EQ(camera->shakes[0].scale, 0.5f);
        EXPECT_EQ(camera->shakes[0].mode, 0u);
        Step(model, 2.0f);  // frame 11: the voice
        ASSERT_TRUE(model.GetVoice());
        EXPECT_EQ(m_sound.started.back()->name, u"hey");
        Step(model, 2.0f);  // frame 13: channel 2 fades out over 16 frames
        EXPECT_FLOAT_EQ(m_sound.started[0]->fade, 16.0f * 0.016666668f);
        Step(model, 7.0f);  // frames 15 to 19: nothing else plays
        EXPECT_EQ(m_sound.started.size(), 3u);
        EXPECT_EQ(camera->shakes.size(), 1u);

        // Drawn by distance: LODs at 10 and 20.
        struct Case {
            float distance;
            const char* draw;
        };
        const Case kCases[] = {{5, "DrawIndexed(3,0,0)"},
                               {10, "DrawIndexed(6,0,0)"},
                               {15, "DrawIndexed(6,0,0)"},
                               {20, "DrawIndexed(9,0,0)"},
                               {25, "DrawIndexed(9,0,0)"}};
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.distance);
            occlusion.distanceSquared = c.distance * c.distance;
            Null().ClearCallLog();
            m_context.ownerTag = xgl::gs::Context::kNoOwner;
            model.Render(m_context, 1, nullptr);
            EXPECT_EQ(Draws("DrawIndexed("), 1u);
            EXPECT_EQ(Draws(c.draw), 1u);
        }
        EXPECT_EQ(model.drawnThisFrame, 1);
        EXPECT_FLOAT_EQ(model.nearestThisFrame, 25.0f);
        model.UpdateTransform();
        EXPECT_EQ(model.drawnLastFrame, 1);
        EXPECT_EQ(model.drawnThisFrame, 0);

        // The marks alone, as a view nothing shows leaves them: only the
        // opaque and translucent phases count, at the nearest distance, and
        // nothing is drawn.
        struct Mark {
            int32_t phase;
            float distance;
            uint8_t drawn;
            float nearest;
        };
        const Mark kMarks[] = {{0, 3, 0, FLT_MAX}, {3, 3, 0, FLT_MAX}, {1, 12, 1, 144}, {2, 7, 1, 49},
                               {1, 9, 1, 49}};
        Null().ClearCallLog();
        for (const Mark& m : kMarks) {
            SCOPED_TRACE(m.phase);
            occlusion.distanceSquared = m.distance * m.distance;
            model.MarkDrawn(m.phase);
            EXPECT_EQ(model.drawnThisFrame, m.drawn);
            EXPECT_FLOAT_EQ(model.nearestThisFrame, m.nearest);
        }
        EXPECT_EQ(Draws("DrawIndexed("), 0u);
    }
    scene->EndScene();
    xgs::game::System::DestroyInstance();
}

TEST_F(AnimationModelTest, ChannelsMasksAndStoppingSounds) {
    AnimationModel model;
    ASSERT_TRUE(Create(model));
    ASSERT_TRUE(model.Controller().Play(0, u"wave", 0));
    Step(model, 2.0f);  // frame 1 on channel 2 (mask 1 meets 255)
    ASSERT_EQ(m_sound.started.size(), 1u);
    Step(model, 4.0f);  // frame 3 restarts channel 2; frame 5 plays without a channel
    ASSERT_EQ(m_sound.started.size(), 3u);
    EXPECT_FLOAT_EQ(m_sound.started[0]->fade, 16.0f * 0.016666668f);
    size_t onChannel2 = 0;
    for (const AnimationModel::PlayingSe& p : model.GetPlayingSe()) onChannel2 += p.channel == 2;
    EXPECT_EQ(onChannel2, 1u);

    model.StopAllSe();
    EXPECT_FLOAT_EQ(m_sound.started[1]->fade, 0.0666667f);
    ASSERT_EQ(model.GetPlayingSe().size(), 1u);  // the sound without a channel plays on
    EXPECT_EQ(model.GetPlayingSe()[0].channel, -1);
    EXPECT_TRUE(m_sound.started[2]->playing);

    // Hidden, with sounds while hidden off: silent.
    model.shown = 0;
    model.seWhileHidden = 0;
    ASSERT_TRUE(model.Controller().Play(0, u"wave", xgl::anm::CASController::kPlayRestart));
    Step(model, 6.0f);
    EXPECT_EQ(m_sound.started.size(), 3u);
}

TEST_F(AnimationModelTest, StoppingEverySoundFadesThoseWithAndWithoutAChannel) {
    AnimationModel model;
    ASSERT_TRUE(Create(model));
    ASSERT_TRUE(model.Controller().Play(0, u"wave", 0));
    Step(model, 6.0f);  // channel 2 twice (the first faded by the second), then one without a channel
    ASSERT_EQ(m_sound.started.size(), 3u);
    ASSERT_EQ(model.GetPlayingSe().size(), 2u);
    model.StopEverySe(120);
    EXPECT_TRUE(model.GetPlayingSe().empty());
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_FALSE(m_sound.started[i]->playing) << i;
        EXPECT_FLOAT_EQ(m_sound.started[i]->fade, 120.0f * 0.016666668f) << i;
    }
    // Without a fade they stop at once.
    ASSERT_TRUE(model.Controller().Play(0, u"wave", xgl::anm::CASController::kPlayRestart));
    Step(model, 6.0f);
    ASSERT_EQ(model.GetPlayingSe().size(), 2u);
    const size_t first = m_sound.started.size() - 2;
    model.StopEverySe(0);
    EXPECT_TRUE(model.GetPlayingSe().empty());
    for (size_t i = first; i < m_sound.started.size(); ++i) {
        EXPECT_FALSE(m_sound.started[i]->playing) << i;
        EXPECT_FLOAT_EQ(m_sound.started[i]->fade, -1.0f) << i;
    }
}

TEST_F(AnimationModelTest, BadEventParametersAreIgnored) {
    AnimationModel model;
    ASSERT_TRUE(Create(model));
    model.voiceEnabled = 0;
    ASSERT_TRUE(model.Controller().Play(0, u"wave", 0));
    testsupport::TraceCapture trace;
    Step(model, 20.0f);
    // No voice while voices are off; the two se events without a sound stay
    // silent, the quake without power and the se_stop without channel do nothing.
    for (const auto& started : m_sound.started) EXPECT_NE(started->name, u"hey");
    EXPECT_TRUE(trace.Contains("invalid TPO data"));  // the voice blob at 19
}

TEST_F(AnimationModelTest, SeTablesAreSharedPerKeyAndBuiltOnce) {
    AnimationModel::SeTableRegistry& registry = AnimationModel::SeTableRegistry::Instance();
    const size_t before = registry.Count();
    testsupport::TraceCapture trace;
    auto count = [&](const char* prefix) {
        int n = 0;
        for (const std::string& line : trace.Lines()) n += line.rfind(prefix, 0) == 0;
        return n;
    };
    {
        AnimationModel first, second;
        ASSERT_TRUE(Create(first, 0));
        ASSERT_TRUE(Create(second, 0));
        EXPECT_EQ(first.GetSeTable().Get(), second.GetSeTable().Get());
        EXPECT_EQ(first.GetSeTable().Get()->count, 2);
        EXPECT_EQ(registry.Count(), before + 1);
        EXPECT_EQ(count("AnimationModel(new : APP:\\SOLDIER.RAB:SOLDIER.MDB:"), 1);
        // Four of the five "se" events name a preset; each is looked up once.
        EXPECT_EQ(m_sound.lookups.load(), 4);
        EXPECT_TRUE(trace.Contains("AnimationModel::Initialize( error se event: clip=wave, frame=7.000000)"));

        // Six threads asking at once for a key nobody has built: one build.
        const std::vector<xgl::anm::EventBinding*> se = first.Controller().CollectEventBindings(u"se");
        const AnimationModel::SeTableKey key{tpk::fs::PathKey(u"app:/other.rab:Other.mdb"), &se};
        constexpr int kThreads = 6;
        std::vector<AnimationModel::SeTableHandle> handles(kThreads);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                while (ready.load() < kThreads) std::this_thread::yield();
                handles[static_cast<size_t>(i)] = registry.GetOrCreate(key, se, first);
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(count("AnimationModel(new : APP:\\OTHER.RAB:OTHER.MDB:"), 1);
        EXPECT_EQ(m_sound.lookups.load(), 8);
        for (const auto& handle : handles) EXPECT_EQ(handle.Get(), handles[0].Get());
        EXPECT_EQ(handles[0].Get()->count, kThreads);
        EXPECT_EQ(handles[0].Get()->entries.size(), 5u);
        handles.clear();
        EXPECT_EQ(count("AnimationModel(delete : APP:\\OTHER.RAB:OTHER.MDB:"), 1);
    }
    // The last of the two models writes the delete line once; a third model
    // builds the table again.
    EXPECT_EQ(count("AnimationModel(delete : APP:\\SOLDIER.RAB:SOLDIER.MDB:"), 1);
    EXPECT_EQ(registry.Count(), before);
    AnimationModel third;
    ASSERT_TRUE(Create(third, 0));
    EXPECT_EQ(count("AnimationModel(new : APP:\\SOLDIER.RAB:SOLDIER.MDB:"), 2);
}

TEST_F(AnimationModelTest, TheLocatorSetReadsTheItemReadersAnswersAndSkipsALocatorWithoutItsNode) {
    AnimationModel model;
    ASSERT_TRUE(Create(model, 0));
    testsupport::TraceCapture trace;
    const ModelLocatorSet set(model);
    ASSERT_EQ(set.GetCount(0), 3u);
    struct Case {
        const char* name;
        uint32_t index;
        const char16_t* locator;
        const char16_t* node;
        float y;  // of the translation
        bool kept;
    };
    const Case kCases[] = {{"muzzle on the hand", 0, u"muzzle", u"Hand", 0.0f, true},
                           {"grip on the arm", 1, u"grip", u"Arm", 1.0f, true},
                           {"on a node the model lacks", 2, u"lost", u"Nowhere", 0.0f, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tpm::ModelLocatorItem item;
        ASSERT_TRUE(model.GetMabItem(&item, 0, static_cast<int32_t>(c.index)));
        EXPECT_EQ(std::u16string(item.name), c.locator);
        EXPECT_EQ(std::u16string(item.nodeName), c.node);
        LocatorSet::Locator locator;
        EXPECT_EQ(set.GetLocator(0, c.index, locator), c.kept);
        if (!c.kept) {
            EXPECT_EQ(item.locator.node, nullptr);
            EXPECT_EQ(locator.node, nullptr);
            continue;
        }
        ASSERT_NE(item.locator.node, nullptr);
        EXPECT_EQ(locator.name, c.locator);
        EXPECT_EQ(locator.node, &item.locator.node->world);
        EXPECT_FLOAT_EQ(locator.translation.y, c.y);
        EXPECT_EQ(locator.params, item.parameters);
        EXPECT_EQ(locator.paramsSize, item.parametersSize);
    }
    EXPECT_TRUE(trace.Contains("ModelLocatorSet : locator lost hangs from node Nowhere, which the model lacks; skipped"));
}

TEST_F(AnimationModelTest, MaterialSettingsLocatorsAndNodeOverrides) {
    AnimationModel model;
    ASSERT_TRUE(Create(model, 0));
    model.ApplyMaterialSettings(m_document.FindValue(u"material"));
    xgl::ren::Material& body = *model.Draw().materials[0].material;
    float color[4] = {};
    ASSERT_TRUE(body.GetParameter(body.FindParameter("color"), color, sizeof(color)));
    EXPECT_FLOAT_EQ(color[0], 0.5f);
    EXPECT_FLOAT_EQ(color[1], 0.25f);
    EXPECT_FLOAT_EQ(color[2], 0.0f);
    EXPECT_FLOAT_EQ(color[3], 1.0f);
    // "gloss" holds one float: one word of the four is written.
    float gloss = 0.0f;
    ASSERT_TRUE(body.GetParameter(body.FindParameter("gloss"), &gloss, sizeof(gloss)));
    EXPECT_FLOAT_EQ(gloss, 3.0f);
    // The levels of detail draw with the same material instances.
    EXPECT_EQ(model.Lods()[0]->draw.materials[0].material.Get(), &body);

    tpm::ModelLocator muzzle;
    ASSERT_TRUE(model.GetMabEntry(&muzzle, u"muzzle"));
    EXPECT_EQ(std::u16string(muzzle.node->name), u"Hand");
    tpk::mt::Matrix world;
    muzzle.GetWorldMatrix(world);
    EXPECT_FLOAT_EQ(world.m[3][0], 12.5f);  // the hand at 12, half a unit further
    tpm::ModelLocator grip;
    ASSERT_TRUE(model.GetMabEntryAt(&grip, 0, 1));
    grip.GetWorldMatrix(world);
    EXPECT_NEAR(world.m[0][1], 1.0f, 1e-6f);  // turned a quarter about Z
    EXPECT_FLOAT_EQ(world.m[3][1], 1.0f);
    tpm::ModelLocator none;
    EXPECT_FALSE(model.GetMabEntry(&none, u"lost"));  // its node is not in the model
    EXPECT_FALSE(model.GetMabEntry(&none, u"absent"));
    EXPECT_FALSE(model.GetMabEntryAt(&none, 0, 3));
    EXPECT_EQ(none.node, nullptr);

    // Kept below node 0: arm and hand stay, the root moves.
    model.Nodes().nodes[1].world = animtest::Translation(0, 5, 0);
    model.Nodes().nodes[2].world = animtest::Translation(0, 6, 0);
    model.ResetNodeOverrides(animtest::Translation(3, 0, 0), 0);
    animtest::ExpectNear(model.Nodes().nodes[0].world, animtest::Translation(3, 0, 0));
    animtest::ExpectNear(model.Nodes().nodes[0].local, tpk::mt::kIdentityMatrix);
    animtest::ExpectNear(model.Nodes().nodes[1].world, animtest::Translation(0, 5, 0));
    animtest::ExpectNear(model.Nodes().nodes[1].local, animtest::Translation(-3, 5, 0));
    animtest::ExpectNear(model.Nodes().nodes[2].local, animtest::Translation(0, 1, 0));
    // Kept below the hand (which has no children): everything moves.
    model.ResetNodeOverrides(animtest::Translation(7, 0, 0), 2);
    animtest::ExpectNear(model.Nodes().nodes[2].world, animtest::Translation(7, 0, 0));
}

TEST_F(AnimationModelTest, AMissingArchiveOrModelLeavesAnEmptyModelThatDrawsNothing) {
    struct Case {
        const char* name;
        std::u16string archive;
        std::u16string model;
    };
    const Case kCases[] = {{"no archive", u"app:/none.rab", u"Soldier.mdb"},
                           {"no model", u"app:/soldier.rab", u"None.mdb"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = Parameters(c.archive, c.model);
        tpk::TpoDocument document;
        ASSERT_TRUE(document.Attach(bytes.data(), bytes.size()));
        AnimationModel model;
        testsupport::TraceCapture trace;
        EXPECT_FALSE(model.CreateFromParameter(tpk::mt::kIdentityMatrix, document, u"animation_model",
                                               AnimationModel::kFlagOcclusion));
        EXPECT_FALSE(model.IsCreated());
        EXPECT_EQ(model.GetOcclusion(), nullptr);
        Null().ClearCallLog();
        for (int32_t phase = 0; phase < 4; ++phase) model.Render(m_context, phase, nullptr);
        EXPECT_EQ(Draws("DrawIndexed("), 0u);
        model.MarkDrawn(1);
        EXPECT_EQ(model.drawnThisFrame, 0) << "a model that draws nothing is never drawn";
        model.UpdateTransform();
    }
}

}  // namespace animation_model_test
