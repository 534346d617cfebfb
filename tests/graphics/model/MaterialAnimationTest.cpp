/*
 * Animates material parameters on a one-mesh model and checks the outcome by reading the values
 * back from the material. A specification is written to a byte block in memory, the block is bound
 * through a track or a bare state, and each update pushes the values for the current time into the
 * material. Binding may convert the block's bytes in place, so the vector that holds them has to
 * stay alive and unmoved while it is in use. Tests that check accumulated values wait for the
 * device to go idle before reading, because the changes are applied on the render thread. Damaged
 * blocks must leave the material at its starting values.
 */
#include "graphics/model/MaterialAnimation.h"

#include <gtest/gtest.h>

#include "base/data/Tpo.h"
#include "graphics/model/ModelInstance.h"
#include "tests/graphics/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using modeltest::ModelFixture;
using tpm::MaterialAnimation;
using tpm::MaterialAnimationState;

// A model whose material "Body" (template "lit") has the parameters "color"
// (float4) and "gloss" (float), set up as one instance.
class MaterialAnimationTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        datakit::MdbSpec spec = modeltest::OneMeshModel();
        // These are the values a test sees when nothing was applied: color (0.2, 0.4, 0.6, 1) and
        // gloss 2. The animation's first gloss key is 1, so an applied track can be told from an
        // idle one.
        spec.materials[0].params = {{{0.2f, 0.4f, 0.6f, 1.0f}, "color", 3}, {{2.0f, 0, 0, 0}, "gloss", 0}};
        m_model = Load(datakit::WriteMdb(spec));
        ASSERT_TRUE(m_model);
        // The instance is given pointers to both the model and this data, so the nodes are
        // prepared before Setup uses them.
        m_data.InitializeNodes(m_model.Get());
        ASSERT_TRUE(m_instance.Setup(tpm::res::ResourceArchive(), m_model.Get(), &m_data, nullptr));
    }
    void TearDown() override {
        // Setting up with nulls detaches the instance from the model and its data before the model
        // is released; the base fixture is torn down last.
        m_instance.Setup(tpm::res::ResourceArchive(), nullptr, nullptr, nullptr);
        m_model.Reset();
        ModelFixture::TearDown();
    }
    // Works only for parameters the material has, as neither lookup is checked. The 16 is the size
    // of v in bytes. Components that a shorter parameter such as gloss does not fill should be
    // left unread.
    float Param(const char* name, int component) {
        xgl::ren::Material& m = *m_instance.FindMaterial(u"Body")->material;
        float v[4] = {};
        m.GetParameter(m.FindParameter(name), v, 16);
        return v[component];
    }
    // color.x goes 0 -> 10 over frames 0..10, gloss 1 -> 3 over 0..20.
    static datakit::MtabSpec Spec(bool loop, float length) {
        datakit::MtabSpec spec;
        spec.loop = loop;
        spec.length = length;
        datakit::MtabChannelSpec color{"color", {{1, 0, {{0, 0}, {10, 10}}}}};
        datakit::MtabChannelSpec gloss{"gloss", {{4, 0, {{0, 1}, {20, 3}}}}};
        // This channel and the track below name things the model lacks. They are present in every
        // block made here, so each successful bind also proves that unknown names are skipped
        // without failing the rest.
        datakit::MtabChannelSpec missing{"nothing", {{1, 0, {{0, 5}}}}};
        spec.tracks.push_back({u"Body", {color, gloss, missing}});
        spec.tracks.push_back({u"NoSuchMaterial", {color}});
        return spec;
    }

    tpk::ut::SmartPtr<tpm::res::ModelResource> m_model;
    tpm::ModelGpuData m_data;
    tpm::ModelInstance m_instance;
};

TEST_F(MaterialAnimationTest, LoopingModeTwoWrapsAndModeZeroStopsAtItsEnd) {
    std::vector<uint8_t> looping = datakit::WriteMtab(Spec(true, 60));
    std::vector<uint8_t> once = datakit::WriteMtab(Spec(false, 10));
    MaterialAnimation animation(&m_instance);
    const int32_t a = animation.AddTrack(looping.data(), looping.size(), 0);
    const int32_t b = animation.AddTrack(once.data(), once.size(), 0);
    animation.Play(a, 2);
    animation.Play(b, 0);
    // Track a, 60 frames long, wraps at step 60 and stands at 1 after step 61 with one loop
    // counted. Track b, 10 frames long, still plays after step 9; step 10 reaches its length, so
    // it stops and its time is held at 9, the last frame.
    for (int step = 1; step <= 61; ++step) {
        animation.Update(0, 1.0f);
        if (step == 9) {
            EXPECT_TRUE(animation.GetTrack(b)->playing);
        }
        if (step == 10) {
            EXPECT_FALSE(animation.GetTrack(b)->playing);
            EXPECT_EQ(animation.GetTrack(b)->state.time, 9.0f);
        }
    }
    EXPECT_EQ(animation.GetTrack(a)->state.time, 1.0f);
    EXPECT_EQ(animation.GetTrack(a)->state.loopCount, 1);
    // Unbound channels and tracks are left out.
    ASSERT_EQ(animation.GetTrack(a)->state.groups.size(), 1u);
    // The two are color and gloss of Body; the group for the unknown material is missing
    // altogether.
    EXPECT_EQ(animation.GetTrack(a)->state.groups[0].bindings.size(), 2u);
}

TEST_F(MaterialAnimationTest, KeysGiveExactValuesAndBlendBetweenThemInEitherByteOrder) {
    // One of the two orders is foreign to whatever machine runs the test, so both the direct and
    // the converting path are covered.
    for (datakit::Endian endian : {datakit::Endian::Little, datakit::Endian::Big}) {
        SCOPED_TRACE(endian == datakit::Endian::Big ? "big" : "little");
        datakit::MtabSpec spec = Spec(false, 60);
        spec.endian = endian;
        std::vector<uint8_t> block = datakit::WriteMtab(spec);
        MaterialAnimationState state;
        ASSERT_TRUE(state.Bind(block.data(), block.size(), m_instance));
        struct Case {
            float time;
            float color;
            float gloss;
        };
        // Times outside the keys hold the nearest one: -5 gives the first values and 99 the last.
        // Between keys the blend is linear, so gloss at 5 is 1 + 2 * 5 / 20 = 1.5. At 20 color
        // stays at its last key, 10, while gloss has just reached 3.
        const Case kCases[] = {{-5, 0, 1}, {0, 0, 1}, {10, 10, 2}, {5, 5, 1.5f}, {20, 10, 3}, {99, 10, 3}};
        for (const auto& c : kCases) {
            SCOPED_TRACE(c.time);
            state.Evaluate(c.time);
            state.Apply(0);
            EXPECT_FLOAT_EQ(Param("color", 0), c.color);
            EXPECT_FLOAT_EQ(Param("gloss", 0), c.gloss);
            EXPECT_FLOAT_EQ(Param("color", 1), 0.4f);  // untouched component
        }
        // Binding the converted block again does not swap it back.
        ASSERT_TRUE(state.Bind(block.data(), block.size(), m_instance));
        state.Evaluate(5);
        state.Apply(0);
        EXPECT_FLOAT_EQ(Param("color", 0), 5.0f);
    }
}

TEST_F(MaterialAnimationTest, AddAndMultiplyCompoundAndCommandsRunOnTheRenderThread) {
    std::vector<uint8_t> block = datakit::WriteMtab(Spec(true, 60));
    MaterialAnimation animation(&m_instance);
    // Kind 1 adds the animated value to what the material holds at that moment, not to a
    // remembered starting value. That is why the results build up from 0.2 to 2.2 and then 5.2.
    const int32_t t = animation.AddTrack(block.data(), block.size(), 1);
    animation.Play(t, 1);
    // The first argument is the number of steps still to come in this frame. Time advances
    // regardless, which is why the next update evaluates time 2 and not 1.
    animation.Update(1, 1.0f);  // more steps follow: nothing evaluated
    Dev().WaitIdle();
    EXPECT_FLOAT_EQ(Param("color", 0), 0.2f);
    animation.Update(0, 1.0f);  // time 2: color.x adds 2
    Dev().WaitIdle();
    EXPECT_FLOAT_EQ(Param("color", 0), 2.2f);
    animation.Update(0, 1.0f);  // time 3: adds 3 more
    Dev().WaitIdle();
    EXPECT_FLOAT_EQ(Param("color", 0), 5.2f);
}

TEST_F(MaterialAnimationTest, DamagedBlocksBindNothing) {
    std::vector<uint8_t> good = datakit::WriteMtab(Spec(false, 10));
    // Overwrites one 32-bit word in a copy, so good stays intact for the other cases.
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Each case breaks a different check made before any record is used. The track count
    // 0x7FFFFFFF is chosen so that multiplying it by the 12-byte record size overflows 32 bits; a
    // check done in that width could pass by mistake.
    const Case kCases[] = {
        {"short", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"bad magic", patched(16, 0x12345678)},
        {"track table outside", patched(24, 0x10000000)},
        {"huge track count", patched(12, 0x7FFFFFFF)},
        {"truncated keys", std::vector<uint8_t>(good.begin(), good.end() - 8)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // AddTrack needs writable bytes because binding may convert them, and the cases are const.
        std::vector<uint8_t> bytes = c.bytes;
        MaterialAnimation animation(&m_instance);
        const int32_t t = animation.AddTrack(bytes.data(), bytes.size(), 0);
        // A track is handed out even for a block that fails to bind, so callers get a valid index
        // and may play and update it; it simply changes nothing.
        EXPECT_FALSE(animation.GetTrack(t)->bound);
        animation.Play(t, 2);
        animation.Update(0, 1.0f);
        EXPECT_FLOAT_EQ(Param("color", 0), 0.2f);
    }
}

// A block of the other byte order whose records share words: the keys of the
// last key list are pointed at the track table, so turning them to host
// order turns the already checked track records back. The converted block is
// refused rather than read through the records it no longer holds.
TEST_F(MaterialAnimationTest, OverlappingRecordsOfTheOtherByteOrderBindNothing) {
    std::vector<uint8_t> block = datakit::WriteMtab([] {
        datakit::MtabSpec spec = Spec(false, 10);
        spec.endian = datakit::Endian::Big;
        return spec;
    }());
    // Builds the value byte by byte with the highest first, which gives the same result on a host
    // of either byte order.
    auto read = [&](int64_t at) {
        return static_cast<int32_t>(uint32_t{block[at]} << 24 | uint32_t{block[at + 1]} << 16 |
                                    uint32_t{block[at + 2]} << 8 | uint32_t{block[at + 3]});
    };
    auto write = [&](int64_t at, int32_t value) {
        for (int i = 0; i < 4; ++i) block[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (24 - 8 * i));
    };
    const int64_t tracks = read(24);
    // Track records are 12 bytes long, so this is the second of the two, the one for the unknown
    // material. It holds only the color channel, so its first channel is also the last in the
    // block.
    const int64_t lastTrack = tracks + 12;
    // The offsets inside records count from the record that holds them, not from the start of the
    // block, so each step adds the word it reads to its own position.
    const int64_t channels = lastTrack + read(lastTrack + 8);
    const int64_t list = channels + read(channels + 8);
    // The key offset counts from the list, so tracks - list makes the keys begin exactly at the
    // track table. Every offset still lies inside the block; only the overlap is wrong, and a
    // plain range check would not catch it.
    write(list + 16, static_cast<int32_t>(tracks - list));
    testsupport::TraceCapture trace;
    MaterialAnimation animation(&m_instance);
    const int32_t t = animation.AddTrack(block.data(), block.size(), 0);
    EXPECT_FALSE(animation.GetTrack(t)->bound);
    EXPECT_TRUE(trace.Contains("MTAB: records overlap in a block of the other byte order"));
    animation.Play(t, 2);
    animation.Update(0, 1.0f);
    EXPECT_FLOAT_EQ(Param("color", 0), 0.2f);
}

TEST_F(MaterialAnimationTest, MaterialParametersScaleAddAndApplyToBoundMaterials) {
    struct Case {
        const char* name;
        const char16_t* material;
        size_t bindings;
    };
    // A null material name matches every material in the instance, but a binding is made only
    // where the parameter exists, which here is Body alone.
    const Case kCases[] = {{"named", u"Body", 1}, {"every material", nullptr, 1}, {"unknown material", u"Arm", 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tpm::MaterialParameter p;
        p.Bind(m_instance, c.material, u"color");
        ASSERT_EQ(p.bindings.size(), c.bindings);
        if (!c.bindings) continue;
        EXPECT_FLOAT_EQ(p.base[0].v[2], 0.6f);
        const float two[4] = {2, 2, 2, 2}, one[4] = {1, 0, 0, 0};
        p.Scale(two);
        p.Add(one);
        p.Apply();
        // Scaling comes before adding: 0.2 * 2 + 1 = 1.4 for x, and 0.6 * 2 + 0 = 1.2 for z.
        EXPECT_FLOAT_EQ(Param("color", 0), 1.4f);
        EXPECT_FLOAT_EQ(Param("color", 2), 1.2f);
        // Puts the starting values back into the material, since the next case binds to the same
        // one and checks the base it picks up there.
        p.current = p.base;
        p.Apply();
    }
    tpm::MaterialParameter none;
    none.Bind(m_instance, nullptr, u"missing");
    EXPECT_TRUE(none.bindings.empty());
    // Applying with no bindings must be harmless.
    none.Apply();
}

}  // namespace

namespace {

TEST_F(MaterialAnimationTest, ParameterFileEntriesAddOneTrackEach) {
    datakit::TpoWriter writer;
    // Three entries, three outcomes: a block with kind 2 becomes a bound track; a pair whose block
    // is just a number still takes up index 1 but stays unbound; the bare 5 is no pair, so it is
    // reported and gets no track.
    writer.Add(u"material_animation",
               datakit::TpoNode::Array({datakit::TpoNode::Array({datakit::TpoNode::Data(datakit::WriteMtab(Spec(true, 60))),
                                                                 datakit::TpoNode::Int(2)}),
                                        datakit::TpoNode::Array({datakit::TpoNode::Int(0), datakit::TpoNode::Int(0)}),
                                        datakit::TpoNode::Int(5)}));
    std::vector<uint8_t> blob = writer.Write(datakit::Endian::Big);
    tpk::TpoDocument document;
    ASSERT_TRUE(document.Attach(blob.data(), blob.size()));
    MaterialAnimation animation(&m_instance);
    testsupport::TraceCapture trace;
    EXPECT_EQ(animation.Load(document.FindValue(u"material_animation")), 0);
    ASSERT_NE(animation.GetTrack(1), nullptr);
    EXPECT_EQ(animation.GetTrack(2), nullptr);
    EXPECT_TRUE(trace.Contains("entry 2 is not a {block, kind} pair"));
    EXPECT_TRUE(animation.GetTrack(0)->bound);
    EXPECT_EQ(animation.GetTrack(0)->kind, 2);
    EXPECT_FALSE(animation.GetTrack(1)->bound);
    animation.Play(0, 1);
    for (int i = 0; i < 5; ++i) animation.Update(0, 1.0f);
    Dev().WaitIdle();
    // Kind 2 multiplies the current value, and color.x equals the time over these frames, so x
    // runs through 0.2, 0.4, 1.2, 4.8 and 24.
    EXPECT_FLOAT_EQ(Param("color", 0), 0.2f * 1 * 2 * 3 * 4 * 5);  // multiplied at times 1 to 5
}

}  // namespace
