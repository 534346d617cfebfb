// The animation and ragdoll layers heard through the real audio layer: the
// sample data's banks and effect presets, the sound controller, the audio
// system with the kit's capture sink, a scene camera as the listener, and
// the kit-made doll model (loaded through the resource manager) whose "idle"
// clip carries sound events.
#include <gtest/gtest.h>

#include "animation_physics/animation/AudioSoundPresetPlayer.h"
#include "animation_physics/ragdoll/RagdollContactSound.h"
#include "base/text/Utf.h"
#include "tests/animation_physics/ragdoll/RagdollFixture.h"
#include "tests/audio_media/sound/SoundFixture.h"
#include "tests/graphics/render/RenderTestSupport.h"

namespace audio_join_test {

using namespace ragdolltest;
namespace anm = xgl::anm;

constexpr float kFrame = 1.0f / 60.0f;
// 0.12 s at 48000 frames a second, so one reading covers the whole cue.
constexpr size_t kDecideFrames = 5760;  // "決定" plays a 0.12 s cue

// Events of "idle": 2 "se" of the preset "決定"; 4 "voice" of the same
// preset; 6 "se" of a preset the table does not have.
std::vector<uint8_t> SoundEvents() {
    // Each event carries its own small parameter document with the preset's name, in the same byte
    // order as the bundle around it.
    auto params = [](const char16_t* name) {
        datakit::TpoWriter writer;
        writer.Add(u"name", TpoNode::String(name));
        return writer.Write(datakit::Endian::Big);
    };
    return datakit::WriteAnimationEventBundle(
        {{u"idle", {{u"se", 2, params(u"決定")}, {u"voice", 4, params(u"決定")}, {u"se", 6, params(u"無い")}}}},
        datakit::Endian::Big);
}

// The sound fixture's sample data and audio, the null device and model
// library of the render tests, and the doll's files in folders of their
// own, reached through the game's own path mappings.
class AudioJoinTest : public soundtest::SoundFixture {
protected:
    // The base comes first, as it provides the folder and the audio used below. Files must be
    // written and loaders registered before the archive is requested, and the device must exist
    // before the model is loaded.
    void SetUp() override {
        SoundFixture::SetUp();
        ASSERT_TRUE(pal::gpu::SelectBackend("null"));
        m_window.width = 64;
        m_window.height = 64;
        // The device is given a pointer, so the window is a member and TearDown clears the pointer
        // after Shutdown.
        xgl::gs::Device::SetWindow(&m_window);
        ASSERT_TRUE(xgl::gs::Device::Get().Create(xgl::gs::Device::InitParam{}));
        xgl::gs::Device::Get().WaitIdle();
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::GetInstance();
        converter->AddMount(u"/cri_bind/DOLL/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/DOLL/"));
        converter->AddMount(u"/cri_bind/SHADER/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/SHADER/"));
        tpm::SetupModelLibrary();
        for (const char* name : {"TEST_TPM", "LIT"}) {
            const std::vector<uint8_t> effect = modeltest::Effect(modeltest::AllTechniques());
            ASSERT_TRUE(m_dir.Write(std::string("SHADER/DX11/") + name + ".TPO", std::string(effect.begin(), effect.end())));
        }
        const std::vector<uint8_t> archive =
            datakit::WriteModelArchive({{u"Doll.mdb", u"Model", datakit::WriteMdb(DollModel())}});
        ASSERT_TRUE(m_dir.Write("DOLL/DOLL.RAB", std::string(archive.begin(), archive.end())));
        const std::vector<uint8_t> cas = datakit::WriteCas(IdleController());
        ASSERT_TRUE(m_dir.Write("DOLL/DOLL.CAS", std::string(cas.begin(), cas.end())));
        const std::vector<uint8_t> doll = datakit::WriteRagdollCollisionFile(DollSpec());
        ASSERT_TRUE(m_dir.Write("DOLL/DOLL.HKT", std::string(doll.begin(), doll.end())));
        const std::vector<uint8_t> map = datakit::WriteMapMeshCollisionFile(datakit::FlatGridMesh(4, 4.0f, 0.0f, 1));
        ASSERT_TRUE(m_dir.Write("DOLL/MAP.SHKT", std::string(map.begin(), map.end())));
        HktReader::StartUp();
        m_manager = tpk::res::ResourceManager::CreateInstance();
        tpk::res::RegisterResourceLoaders(*m_manager);
        tpm::res::InstallArchiveHolder();
        // The 4 is the group that TearDown frees again.
        m_manager->RequestLoad(u"app:/doll/doll.rab", 4, 0);
        // Finishes the load here, so that the tests can create the model at once.
        m_manager->Flush();
        datakit::TpoWriter writer;
        writer.Add(u"animation_model",
                   TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/doll/doll.rab"), TpoNode::String(u"Doll.mdb")}),
                                   TpoNode::String(u"app:/doll/doll.cas"), TpoNode::Data(SoundEvents())}));
        // Kept in a member because Attach is given a pointer to these bytes, and the tests read
        // the document later.
        m_parameters = writer.Write(datakit::Endian::Little);
        ASSERT_TRUE(m_document.Attach(m_parameters.data(), m_parameters.size()));
        anm::AudioSoundPresetPlayer::Install();
        // The listener: a camera at the origin.
        soundtest::Camera::Make(Scene(), 0, {0, 0, 0, 1});
        // Lets the scene and then the audio system take up the new camera before the first sound
        // starts.
        Scene().Step(0);
        m_system->Update(kFrame);
    }
    // Takes things down roughly in reverse of SetUp: the preset player first, then the group's
    // resources before their manager, the device, and the base with its folder and audio last.
    void TearDown() override {
        anm::AudioSoundPresetPlayer::Uninstall();
        m_manager->FreeGroup(4);
        tpm::res::UninstallArchiveHolder();
        tpk::res::ResourceManager::DestroyInstance();
        HktReader::ShutDown();
        tpm::SetRenderSystemResource({});
        xgl::gs::Device::Get().Shutdown();
        xgl::gs::Device::SetWindow(nullptr);
        SoundFixture::TearDown();
    }
    // One round of the model: advance time, compute the pose, send the events passed on the way,
    // then update the nodes. The amount is in animation frames, and the audio system is not
    // updated here.
    static void Step(AnimationModel& model, float frames) {
        model.Controller().Update(frames);
        model.Controller().ComputePose(0);
        model.Controller().DispatchEvents();
        model.Nodes().UpdateWorldMatrices(0);
    }

    xgl::gs::DeviceWindowValues m_window;
    tpk::res::ResourceManager* m_manager = nullptr;
    std::vector<uint8_t> m_parameters;
    tpk::TpoDocument m_document;
};

TEST_F(AudioJoinTest, AnAnimationEventOfAKitMadeModelPlaysItsPresetIntoTheCaptureSink) {
    // Must exist before the model is created, since the message about the unknown preset comes out
    // then.
    testsupport::TraceCapture trace;
    AnimationModel model;
    ASSERT_TRUE(model.CreateFromParameter(animtest::Translation(0, 0, 5), m_document, u"animation_model", 0));
    ASSERT_TRUE(model.GetSeTable());
    // The clip has three events but the table two entries: the voice event adds none. An unknown
    // preset keeps its entry, with cue -1, so creating the model still succeeds.
    ASSERT_EQ(model.GetSeTable().Get()->entries.size(), 2u);
    EXPECT_NE(model.GetSeTable().Get()->entries[0].preset.cueId, -1);
    EXPECT_EQ(model.GetSeTable().Get()->entries[1].preset.cueId, -1);
    EXPECT_TRUE(trace.Contains("SoundController::GetSePreset( error name : 無い )"));
    ASSERT_TRUE(model.Controller().Play(0, u"idle", 0));
    // The clip is playing but no event has been passed, so the sink must be silent.
    EXPECT_EQ(Energy(kDecideFrames), 0.0);

    // Three frames pass the event at 2 but not the one at 4.
    Step(model, 3.0f);  // frame 2: the "se" event
    ASSERT_EQ(model.GetPlayingSe().size(), 1u);
    EXPECT_TRUE(model.GetPlayingSe()[0].playback->IsPlaying());
    EXPECT_EQ(m_system->LiveCount(), 1u);
    EXPECT_GT(Energy(kDecideFrames), 0.0);
    pal::soundkit::RenderCapture(480);  // the kit's release time
    // The system has to notice the end of the cue before UpdateSePositions can drop the finished
    // sound from the model's list.
    m_system->Update(kFrame);
    model.UpdateSePositions({0, 0, 5, 1});
    EXPECT_TRUE(model.GetPlayingSe().empty());  // the cue has ended

    Step(model, 2.0f);  // frame 4: the voice
    // The voice is held apart from the list of playing sounds.
    ASSERT_TRUE(model.GetVoice());
    EXPECT_TRUE(model.GetVoice()->IsPlaying());
    EXPECT_GT(Energy(kDecideFrames), 0.0);
    // Silence here shows two things: the unknown preset starts nothing, and the voice has run out.
    Step(model, 2.0f);  // frame 6: the unknown preset stays silent
    EXPECT_EQ(Energy(kDecideFrames), 0.0);
}

TEST_F(AudioJoinTest, ARagdollImpactPlaysItsPresetIntoTheCaptureSink) {
    xgs::game::PhysicsWorld holder;
    xgs::game::PhysicsWorld::SetScene(&holder);
    holder.Create(nullptr);
    CollisionFilter::CreateInstance();
    {
        // The inner block makes the model, ragdoll and body references go before the filter and
        // the world are destroyed.
        HktReader mapFile;
        ASSERT_TRUE(mapFile.Open(u"app:/doll/map.shkt"));
        // A clone goes into the world, so the body held by the file stays as it was loaded.
        pal::physics::Ref<pal::physics::RigidBody> map = mapFile.GetFirstPhysicsSystem()->bodies[0]->Clone();
        ASSERT_TRUE(holder.GetWorld()->AddEntity(map.Get()));
        AnimationModel model;
        ASSERT_TRUE(model.CreateFromParameter(animtest::Translation(0, 1, 5), m_document, u"animation_model", 0));
        // Gives the nodes their world placement before the ragdoll is set up on them.
        model.Nodes().UpdateWorldMatrices(0);
        std::vector<uint8_t> binding = DollBinding();
        RagdollController ragdoll;
        int32_t ids = 0;
        ASSERT_TRUE(ragdoll.Initialize(&model, u"app:/doll/doll.hkt", binding.data(), binding.size(),
                                       RagdollController::kModeKeyframed, &ids, nullptr));
        datakit::TpoWriter writer;
        writer.Add(u"ragdoll_contact", TpoNode::Array({TpoNode::String(u"決定"), TpoNode::Float(40.0f),
                                                       TpoNode::Float(1.0f), TpoNode::Float(1.0f), TpoNode::Int(600)}));
        std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Big);
        tpk::TpoDocument parameters;
        ASSERT_TRUE(parameters.Attach(bytes.data(), bytes.size()));
        // Declared after the ragdoll and so destroyed before it; the explicit Release below runs
        // while this callback is still alive.
        RagdollDefaultContactCallback impact;
        RagdollController::SetupContactSound(&impact, &ragdoll, parameters.FindValue(u"ragdoll_contact"));
        // An unknown preset name would leave no cue here, and the impact could not be heard.
        ASSERT_NE(impact.preset.cueId, audio::kNoCue);

        // The ragdoll starts out following the animation; from here on the physics moves this
        // part, so it can fall onto the map.
        ASSERT_TRUE(ragdoll.ActivateNode(u"Pelvis", 0));
        size_t started = 0;
        // At most 1.5 s. A fall of 1 takes about 0.37 s at the world's gravity of 14.7, so there
        // is time to spare.
        for (int i = 0; i < 90; ++i) {
            // The pose goes in before the world steps, and Update comes after it to take up the
            // result.
            ragdoll.ApplyAnimationPose();
            holder.GetWorld()->Step(1.0f / 60.0f);
            ragdoll.Update();
            // The peak is taken before the loop can break, so the sound started by the impact
            // itself is counted.
            started = std::max(started, m_system->LiveCount());
            if (impact.cooldown > 0) break;
        }
        // The value is the last number of the parameters. The loop ends in the same pass that sets
        // it, so it has not yet counted down.
        EXPECT_EQ(impact.cooldown, 600);
        EXPECT_EQ(started, 1u);
        EXPECT_GT(Energy(kDecideFrames), 0.0);
        ragdoll.Release();
        holder.EmptyWorld();
    }
    CollisionFilter::DestroyInstance();
    holder.Destroy();
    // The holder is local to this test, so the shared pointer must not outlive it.
    xgs::game::PhysicsWorld::SetScene(nullptr);
}

}  // namespace audio_join_test
