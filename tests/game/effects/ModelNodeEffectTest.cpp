// Damage smoke from a kit model's locators, as a vehicle-like kit owner
// drives it: the intensity and the number of streams by the owner's damage,
// spark bursts from half damage on, the locators' "speed" and "size"
// blocks, a wreck that keeps smoking, a lone locator that never cross-fades
// and a model without locators that emits nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/visibility/System.h"
#include "base/resource/ResourceKinds.h"
#include "base/resource/ResourceManager.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/ModelNodeEffect.h"
#include "game/objects/GameObjectBase.h"
#include "tests/animation_physics/animation/AnimationTestSupport.h"
#include "tests/animation_physics/animation/ArmModel.h"
#include "tests/graphics/model/ModelTestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace model_node_effect_test {

using namespace datakit;
using tpk::mt::Matrix;
using tpk::mt::Vector;

// A large object with a model and the damage smoke as a member, stepped by
// the scene as a vehicle steps its own.
class Wreckable : public GameObjectBase {
public:
    // Gives the class a parameter type of its own for CreateTyped<Wreckable>, with nothing added
    // to the base.
    struct InitParam : GameObjectBase::InitParam {};
    // Both flags are needed: the scene's Update advances the smoke, and SafeUpdate passes on its
    // matrices.
    explicit Wreckable(InitParam& param) : GameObjectBase(param) {
        EnableUpdates(UpdateFlags::Update | UpdateFlags::SafeUpdate);
    }
    void Update(const xgs::game::UpdateContext&) override { smoke.Update(); }
    void SafeUpdate() override { smoke.SetMatrices(); }
    // Held by value, so it goes with its owner. Setup gives it plain pointers to the owner and the
    // model, which is why owners must be gone before the model is.
    ModelNodeEffect smoke;
};

// Builds the bytes of one locator's parameter block. Values keep their type, so a test can store
// the same key as an integer or as a float.
std::vector<uint8_t> Block(std::vector<std::pair<std::u16string, TpoNode>> values) {
    TpoWriter writer;
    for (auto& [key, value] : values) writer.Add(key, value);
    return writer.Write(Endian::Little);
}

class ModelNodeEffectTest : public modeltest::ModelFixture {
protected:
    // The order matters: the device comes first, then the occlusion system, the scene and last the
    // resources. The archive holder is installed before the archive is requested.
    void SetUp() override {
        ModelFixture::SetUp();
        ASSERT_NE(xgs::umbra::System::CreateInstance(), nullptr);
        m_scene = xgs::game::System::CreateInstance();
        m_scene->BeginScene();
        // A fixed seed makes the random choices of the emitters repeat from run to run.
        xgs::GlobalRandomSeed() = 0xD00Du;
        const std::vector<uint8_t> archive =
            WriteModelArchive({{u"Tank.mdb", u"Model", WriteMdb(animtest::ArmModel(3))}});
        ASSERT_TRUE(m_dir.Write("TANK.RAB", std::string(archive.begin(), archive.end())));
        m_manager = tpk::res::ResourceManager::CreateInstance();
        tpk::res::RegisterResourceLoaders(*m_manager);
        tpm::res::InstallArchiveHolder();
        m_manager->RequestLoad(u"app:/tank.rab", 4, 0);
        // MakeModel uses the archive straight away, so the load has to be finished here.
        m_manager->Flush();
    }
    // Takes things down from user to used. EndScene lets go of the owners that point at the model,
    // then the model goes, and only then the archive group it was created from, the holder and the
    // manager.
    void TearDown() override {
        Dev().WaitIdle();
        m_scene->EndScene();
        m_model.reset();
        xgs::game::System::DestroyInstance();
        xgs::umbra::System::DestroyInstance();
        m_manager->FreeGroup(4);
        tpm::res::UninstallArchiveHolder();
        tpk::res::ResourceManager::DestroyInstance();
        ModelFixture::TearDown();
    }
    // The model at x = 10 with the locators (all on "Hand", at x + 0.5 + i)
    // and their blocks.
    AnimationModel* MakeModel(size_t locators, const std::vector<MabLocatorExtraSpec>& blocks = {}) {
        // Names run smokea, smokeb and so on. The fixture owns the returned model, and another
        // call replaces it together with its parameter bytes, so an owner of the earlier model
        // must not be stepped afterwards.
        std::vector<MabLocatorSpec> specs;
        for (size_t i = 0; i < locators; ++i)
            specs.push_back({u"smoke" + std::u16string(1, static_cast<char16_t>(u'a' + i)), u"Hand", 0,
                             {0.5f + static_cast<float>(i), 0.0f, 0.0f, 1.0f}, {}});
        TpoWriter writer;
        writer.Add(u"animation_model",
                   TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/tank.rab"), TpoNode::String(u"Tank.mdb"),
                                                   TpoNode::Array({})}),
                                   TpoNode::Int(0),
                                   TpoNode::Data(WriteAnimationEventBundle({}, Endian::Little, specs, blocks))}));
        // The document is attached to these bytes by pointer, so they are kept in a member and not
        // in a local that would end with this call.
        m_parameters = writer.Write(Endian::Little);
        EXPECT_TRUE(m_document.Attach(m_parameters.data(), m_parameters.size()));
        m_model = std::make_unique<AnimationModel>();
        Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, {10.0f, 0.0f, 0.0f, 1.0f});
        EXPECT_TRUE(m_model->CreateFromParameter(world, m_document, u"animation_model", 0));
        // Brings the node matrices up to date with the model's place at x = 10 before anything
        // asks for a locator's world matrix.
        m_model->Nodes().UpdateWorldMatrices(0);
        return m_model.get();
    }
    // With a maximum of 100, the damage in percent is 100 minus the durability. Setup runs before
    // the first step of the scene, and the model may be null.
    Wreckable* MakeOwner(AnimationModel* model, float durability, bool keep = true, float scale = 1.0f) {
        Wreckable::InitParam p;
        Wreckable* owner = m_scene->CreateTyped<Wreckable>(p);
        EXPECT_NE(owner, nullptr);
        owner->maxDurability = 100.0f;
        owner->durability = durability;
        ModelNodeEffect::Settings settings;
        settings.m_scale = scale;
        settings.m_keep_when_dead = keep;
        owner->smoke.Setup(owner, model, settings);
        return owner;
    }
    // The render thread first runs what the last frame queued for the
    // owner's renders, then the owner goes.
    void Drop(Wreckable* owner) {
        owner->Remove();
        Dev().WaitIdle();
        m_scene->Step(1);
    }
    // Counts the particles of all channels together, since an owner has a single smoke render.
    static uint64_t Smoke(Wreckable* owner) { return owner->smoke.SmokeRender().GetCore().RingCount(); }
    static uint64_t Sparks(Wreckable* owner) { return owner->smoke.SparkRender().GetCore().RingCount(); }
    // A channel with a negative phase is idle and is not counted as a stream.
    static int32_t Streams(Wreckable* owner) {
        int32_t n = 0;
        for (int32_t i = 0; i < ModelNodeEffect::kChannels; ++i) n += owner->smoke.Channel(i).phase >= 0 ? 1 : 0;
        return n;
    }

    xgs::game::System* m_scene = nullptr;
    tpk::res::ResourceManager* m_manager = nullptr;
    // Declared before the document that points into it, so it is destroyed after it.
    std::vector<uint8_t> m_parameters;
    tpk::TpoDocument m_document;
    std::unique_ptr<AnimationModel> m_model;
};

// The expected values fit the damage share plus 0.1, capped at 1, with nothing below half damage:
// 0.5 gives 0.6, 0.75 gives 0.85, 0.9 gives 1, and a wreck's 1.1 is cut to 1.
TEST_F(ModelNodeEffectTest, TheDamageSetsTheIntensityAndTheNumberOfStreams) {
    struct Case {
        const char* name;
        float durability;  // of 100
        float intensity;
        int32_t streams;
    };
    const Case kCases[] = {{"49 % damage", 51.0f, 0.0f, 0},  {"50 %", 50.0f, 0.6f, 1},
                           {"75 %", 25.0f, 0.85f, 2},        {"90 %", 10.0f, 1.0f, 3},
                           {"wrecked, kept smoking", 0.0f, 1.0f, 3}};
    // Three locators, as many as the highest number of streams expected below.
    AnimationModel* model = MakeModel(3);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Wreckable* owner = MakeOwner(model, c.durability);
        m_scene->Step(1);
        for (int i = 0; i < 30; ++i) m_scene->Step(1);
        EXPECT_NEAR(owner->smoke.LastIntensity(), c.intensity, 1e-5f);
        EXPECT_EQ(Streams(owner), c.streams);
        // A stream fading in from nothing starts with particles of no life.
        if (c.streams == 0) EXPECT_EQ(Smoke(owner), 0u);
        else EXPECT_GT(Smoke(owner), 0u);
        // 31 steps have run, and at one particle every third step that allows 10 for each stream.
        EXPECT_LE(Smoke(owner), static_cast<uint64_t>(c.streams) * 10u) << "one particle a stream every third step";
        Drop(owner);
    }
    // A maximum of zero has no damage share to compute, so it is treated as undamaged.
    EXPECT_EQ(ModelNodeEffect::Intensity(50.0f, 0.0f), 0.0f) << "no maximum: no smoke";
}

// The interval is 240 - 195 x intensity, cut to whole steps: 122 at 0.6 and 45 at 1. Below half
// damage the intensity is 0 and there is no burst at all.
TEST_F(ModelNodeEffectTest, SparksBurstFromHalfDamageEveryFortyFiveStepsAtFullIntensity) {
    struct Case {
        const char* name;
        float durability;
        int32_t period;  // 0: never
    };
    // 240 - 195 x 0.6 in float lies just below 123.
    const Case kCases[] = {{"49 %", 51.0f, 0}, {"50 %", 50.0f, 122}, {"full", 0.0f, 45}};
    AnimationModel* model = MakeModel(2);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Wreckable* owner = MakeOwner(model, c.durability);
        // The first step activates the owner and updates it.
        const int32_t until = c.period > 0 ? c.period : 130;
        // Stops one step short of the burst. For a period of 45 it runs 44 steps, and the single
        // step below is the 45th. The case without sparks runs to 130, past the longest period in
        // the table.
        for (int32_t step = 1; step < until; ++step) m_scene->Step(1);
        EXPECT_EQ(Sparks(owner), 0u);
        m_scene->Step(1);
        EXPECT_EQ(Sparks(owner), c.period > 0 ? 20u : 0u);
        Drop(owner);
    }
}

// Two owners share one model and differ in the flag that keeps a wreck smoking. The second starts
// at 80 % damage, so it has live smoke when its durability is set to zero.
TEST_F(ModelNodeEffectTest, ADestroyedOwnerStopsSmokingUnlessKeptAndTheLastParticlesLiveOut) {
    AnimationModel* model = MakeModel(1);
    Wreckable* kept = MakeOwner(model, 0.0f, true);
    Wreckable* gone = MakeOwner(model, 20.0f, false);
    m_scene->Step(31);
    EXPECT_GT(Smoke(kept), 0u);
    const uint64_t before = Smoke(gone);
    EXPECT_GT(before, 0u);
    gone->durability = 0.0f;
    m_scene->Step(3);
    // At most the earlier count, not equal to it, because old particles may die during these three
    // steps.
    EXPECT_LE(Smoke(gone), before) << "no new smoke";
    EXPECT_GT(Smoke(gone), 0u) << "the old still alive";
    // Far longer than the 180 steps the locator block test gives as the longest particle life at
    // full intensity, so whatever is left in the ring must be newly emitted.
    m_scene->Step(400);
    EXPECT_EQ(Smoke(gone), 0u);
    EXPECT_GT(Smoke(kept), 0u);
}

// A value that is absent or cannot be read becomes -1, which SetSmokeParams takes as a request for
// its built-in value. An unreadable block costs the locator its settings but not its place among
// the sources.
TEST_F(ModelNodeEffectTest, TheLocatorBlocksGiveSpeedAndSizeAsIntOrFloat) {
    const std::vector<uint8_t> bad = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<MabLocatorExtraSpec> blocks = {
        {0.0f, Block({{u"speed", TpoNode::Int(2)}, {u"size", TpoNode::Float(0.25f)}})},
        {0.0f, Block({{u"speed", TpoNode::Float(2.0f)}})},
        {0.0f, Block({{u"other", TpoNode::Int(1)}})},
        {0.0f, bad},
        {}};
    // Has to exist before the model and the owner are made, or the message about the unreadable
    // block would be missed.
    testsupport::TraceCapture trace;
    AnimationModel* model = MakeModel(5, blocks);
    Wreckable* owner = MakeOwner(model, 0.0f);
    // The loop below indexes sources, blocks and cases with the same number, so it must not start
    // with fewer than five sources.
    ASSERT_EQ(owner->smoke.SourceCount(), 5u);
    struct Case {
        const char* name;
        float speed, size;
    };
    const Case kCases[] = {{"int speed, float size", 2.0f, 0.25f},
                           {"float speed", 2.0f, -1.0f},
                           {"neither key", -1.0f, -1.0f},
                           {"no parameter block", -1.0f, -1.0f},
                           {"no block", -1.0f, -1.0f}};
    for (uint64_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(kCases[i].name);
        EXPECT_EQ(owner->smoke.Source(i).speed, kCases[i].speed);
        EXPECT_EQ(owner->smoke.Source(i).size, kCases[i].size);
    }
    EXPECT_TRUE(trace.Contains("invalid TPO data : "));

    // The emission at a locator: its speed along its normalised Z axis,
    // from its place on the model.
    ParticleEmitterCore::InitParam p;
    // The locator gives the top speed and the smallest size. The other ends follow from them: 2 x
    // 0.1 = 0.2 for the lowest speed and 0.25 x 1.5 = 0.375 for the largest size.
    owner->smoke.SetSmokeParams(p, 1.0f, owner->smoke.Source(0).speed, owner->smoke.Source(0).size);
    EXPECT_FLOAT_EQ(p.m_speed_max, 2.0f);
    EXPECT_FLOAT_EQ(p.m_speed_min, 0.2f);
    EXPECT_FLOAT_EQ(p.m_size_min, 0.25f);
    EXPECT_FLOAT_EQ(p.m_size_max, 0.375f);
    EXPECT_EQ(p.m_life_min, 120u);
    EXPECT_EQ(p.m_life_max, 180u);
    // The same parameters are filled again, now at half intensity and with -1 for both values, so
    // the results come from the built-in speed and size. The cone angle is halved along with the
    // intensity.
    owner->smoke.SetSmokeParams(p, 0.5f, -1.0f, -1.0f);
    EXPECT_FLOAT_EQ(p.m_speed_max, 0.015f);
    EXPECT_FLOAT_EQ(p.m_size_min, 0.5f);
    EXPECT_FLOAT_EQ(p.m_cone_angle_max, 0.1308997f * 0.5f);
    EXPECT_FLOAT_EQ(p.m_color_end.w, 0.0f);
    EXPECT_FLOAT_EQ(p.m_color_start_a.w, 0.6f);
}

TEST_F(ModelNodeEffectTest, SmokeRisesFromTheLocatorsPlaces) {
    AnimationModel* model = MakeModel(2);
    Wreckable* owner = MakeOwner(model, 0.0f);
    m_scene->Step(31);
    ASSERT_GT(Smoke(owner), 0u);
    tpm::ModelLocator a, b;
    // The last argument picks the locator, in the order MakeModel wrote them.
    ASSERT_TRUE(model->GetMabEntryAt(&a, 0, 0));
    ASSERT_TRUE(model->GetMabEntryAt(&b, 0, 1));
    Matrix wa, wb;
    a.GetWorldMatrix(wa);
    b.GetWorldMatrix(wb);
    EXPECT_GT(wa.GetRow(3).x, 10.0f) << "the model's place counts";
    owner->smoke.SmokeRender().GetCore().Ring().ForEach([&](const ParticleRecord& r) {
        // Born at a locator, moved at most a few steps of smoke speed since.
        const float da = std::fabs(r.draw.position[0] - wa.GetRow(3).x);
        // The particle may come from either locator, so the nearer one decides. MakeModel sets the
        // two a whole unit apart, which makes 0.2 a narrow bound.
        const float db = std::fabs(r.draw.position[0] - wb.GetRow(3).x);
        EXPECT_LT(std::min(da, db), 0.2f);
    });
}

// A phase below the fade length means a channel is still blending from one locator to another.
// With one locator there is nothing to blend with, so an active channel must stay at or above it
// and on source 0.
TEST_F(ModelNodeEffectTest, ALoneLocatorNeverCrossFadesAfterTheFirstCycle) {
    AnimationModel* model = MakeModel(1);
    Wreckable* owner = MakeOwner(model, 0.0f);
    m_scene->Step(1);
    bool cycled = false;
    for (int step = 0; step < 3 * 500; ++step) {
        m_scene->Step(1);
        for (int32_t i = 0; i < ModelNodeEffect::kChannels; ++i) {
            const ModelNodeEffect::SmokeChannel& c = owner->smoke.Channel(i);
            // An idle channel has no source, and its phase says nothing about fading.
            if (c.current == -1) continue;
            ASSERT_GE(c.phase, c.fade) << "channel " << i << " step " << step;
            ASSERT_EQ(c.current, 0);
            cycled = cycled || c.phase == c.fade;
        }
    }
    // Guards against an empty pass: at least one channel must have been seen exactly at the fade
    // length, where a cycle without a cross-fade begins.
    EXPECT_TRUE(cycled);
}

// Covers a model with no locators and an owner with no model. Both are wrecks at full intensity,
// and 200 steps span several spark periods of 45, so any emission would have shown.
TEST_F(ModelNodeEffectTest, AModelWithoutLocatorsEmitsNothing) {
    AnimationModel* model = MakeModel(0);
    Wreckable* owner = MakeOwner(model, 0.0f);
    Wreckable* modelless = MakeOwner(nullptr, 0.0f);
    m_scene->Step(200);
    EXPECT_EQ(owner->smoke.SourceCount(), 0u);
    EXPECT_EQ(Smoke(owner), 0u);
    EXPECT_EQ(Sparks(owner), 0u);
    EXPECT_EQ(Smoke(modelless), 0u);
}

}  // namespace model_node_effect_test
