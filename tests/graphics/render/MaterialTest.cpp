/*
 * Builds a small effect in memory and checks what materials made from it share, own and send to
 * the null GPU backend. LitEffect supplies the bytes for every material that is created here, and
 * the tables, registers and defaults that the tests expect come from its specs. The first fixture
 * works on materials from the test thread, while the draw fixture gives its context to the device
 * and reaches it through the command ring. Programs live in a process-wide cache and resources are
 * destroyed late, so tests that count programs first drop their materials and then call WaitIdle.
 */
#include "graphics/render/Material.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "graphics/device/CommandRing.h"
#include "tests/graphics/render/RenderTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/effect/ShaderBlobWriter.h"
#include "tools/datakit/effectdoc/EffectDocWriter.h"

namespace gpu = pal::gpu;
using xgl::ren::Material;
using xgl::ren::MaterialShare;

namespace material_test {

// Gives the values' raw bytes in host order, four per float, as the default contents of a shader
// variable.
std::vector<uint8_t> FloatBytes(std::initializer_list<float> values) {
    std::vector<uint8_t> out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// The block is 32 bytes: diffuse takes 0 to 15, gloss 16 to 19, and no variable covers the rest.
// Tests take a gloss of 8 as the sign of an untouched buffer, so changing this default breaks
// them.
datakit::ShaderBufferSpec MaterialBlock() {
    datakit::ShaderBufferSpec b{"Material", 32, {}};
    b.variables.push_back({"diffuse", 0, 16, 0x2, 1, 3, 1, 4, 0, FloatBytes({1.0f, 0.5f, 0.25f, 1.0f})});
    b.variables.push_back({"gloss", 16, 4, 0x2, 0, 3, 1, 1, 0, FloatBytes({8.0f})});
    return b;
}

// A vertex shader reading the material block, one texture and one sampler;
// a pixel shader reading the same plus a "Shared" and a "Palette" block and
// the texture over four registers.
std::vector<uint8_t> LitEffect(datakit::Endian endian = datakit::Endian::Little) {
    datakit::ShaderBlobSpec vs;
    vs.stage = 0;
    vs.buffers = {MaterialBlock()};
    // The number after the kind is the register: the material block sits at 2, the texture and
    // sampler at 0. The draw test expects exactly these in its bind calls, as in
    // SetConstantBuffers(0,2,1).
    vs.resources = {{"Material", 0, 2, 1, 0, 0}, {"tex", 2, 0, 1, 4, 0}, {"samp", 3, 0, 1, 0, 0}};
    datakit::ShaderBlobSpec ps;
    ps.stage = 4;
    datakit::ShaderBufferSpec shared{"Shared", 16, {}};
    shared.variables.push_back({"tint", 0, 16, 0x2, 1, 3, 1, 4, 0, {}});
    datakit::ShaderBufferSpec palette{"Palette", 64, {}};
    // Four vectors of 16 bytes each make up the 64 bytes.
    palette.variables.push_back({"colors", 0, 64, 0x2, 1, 3, 1, 4, 4, {}});
    ps.buffers = {MaterialBlock(), shared, palette};
    ps.resources = {{"Material", 0, 2, 1, 0, 0}, {"Shared", 0, 3, 1, 0, 0}, {"Palette", 0, 4, 1, 0, 0},
                    {"tex", 2, 1, 4, 4, 0},      {"samp", 3, 0, 1, 0, 0}};
    datakit::EffectDocSpec doc;
    datakit::EffectPassSpec pass;
    // The index into stages matches the stage number set in each spec, 0 and 4, which is also the
    // first argument of the logged bind calls.
    pass.stages[0] = datakit::WriteShaderBlob(vs);
    pass.stages[4] = datakit::WriteShaderBlob(ps);
    doc.techniques.push_back({u"Forward", {pass}});
    doc.techniques.push_back({u"ZPass", {pass, pass}});
    // Only the document writer is given the byte order; the shader blobs are written the same way
    // for either value.
    return datakit::WriteEffectDoc(doc, endian);
}

class MaterialTest : public rendertest::RenderFixture {
protected:
    // The effect bytes are a local that is freed on return, so a material made here must not need
    // them afterwards.
    bool Make(Material& m, const char16_t* name, const MaterialShare* share = nullptr) {
        auto doc = LitEffect();
        return m.CreateFromMemory(name, doc.data(), doc.size(), share);
    }
    // The result of GetParameter is not checked. If nothing is written, v stays -1, a value no
    // test expects, so a failed read shows up as a mismatch.
    static float ReadFloat(const Material& m, const char* name) {
        float v = -1;
        m.GetParameter(m.FindParameter(name), &v, 4);
        return v;
    }
    // Counts lines, not occurrences: a line that holds the fragment twice adds one.
    static size_t Count(const testsupport::TraceCapture& t, const std::string& fragment) {
        size_t n = 0;
        for (const auto& line : t.Lines()) n += line.find(fragment) != std::string::npos;
        return n;
    }
};

TEST_F(MaterialTest, MaterialsOfOneNameAndShareShareOneProgram) {
    // Declared outside the inner block so that it still records when the materials have gone and
    // the program is deleted.
    testsupport::TraceCapture trace;
    {
        Material a, b;
        ASSERT_TRUE(Make(a, u"fx/lit.tpo"));
        ASSERT_TRUE(Make(b, u"fx/lit.tpo"));
        EXPECT_EQ(a.Program(), b.Program());
        // The trace shows the path in upper case with backslashes. One line for two materials
        // means that the second took the program already built.
        EXPECT_EQ(Count(trace, "Material(new : FX\\LIT.TPO)"), 1u);
        // Each has its own buffer, filled with the shader's defaults.
        EXPECT_EQ(ReadFloat(a, "gloss"), 8.0f);
        const float g = 3.0f;
        ASSERT_TRUE(a.SetParameter(a.FindParameter("gloss"), &g, 4));
        EXPECT_EQ(ReadFloat(a, "gloss"), 3.0f);
        EXPECT_EQ(ReadFloat(b, "gloss"), 8.0f);
        EXPECT_EQ(a.FindParameter("missing"), -1);
    }
    // The resources go through the render thread's deferred destruction.
    Dev().WaitIdle();
    // Counted only after WaitIdle, since the deletion may still be pending when the block ends.
    EXPECT_EQ(Count(trace, "Material(delete : FX\\LIT.TPO)"), 1u);
    EXPECT_EQ(xgl::ren::MaterialProgramCache::Get().ProgramCount(), 0u);
}

TEST_F(MaterialTest, CaseAndSlashVariantsShareAnotherShareBuildsASecondProgram) {
    MaterialShare share;
    struct Case {
        const char* name;
        const char16_t* path;
        const MaterialShare* share;
        bool same;
    };
    // The first path differs from the base only in case and slashes and must meet the same
    // program. The second is the same text, so only the share can tell the two programs apart.
    const Case kCases[] = {{"upper case, backslashes", u"SHADERS\\Lit.TPO", nullptr, true},
                           {"same path, another share", u"shaders/lit.tpo", &share, false}};
    Material base;
    ASSERT_TRUE(Make(base, u"shaders/lit.tpo"));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Material other;
        ASSERT_TRUE(Make(other, c.path, c.share));
        EXPECT_EQ(other.Program() == base.Program(), c.same);
    }
}

TEST_F(MaterialTest, ProgramTablesMergeDeclarationsOverShaders) {
    Material m;
    ASSERT_TRUE(Make(m, u"tables"));
    const xgl::ren::MaterialProgram& p = *m.Program();
    const int64_t tex = p.FindTexture("tex");
    ASSERT_GE(tex, 0);
    // The vertex shader declares one register for this texture and the pixel shader four. The
    // merged entry has the larger count, not the sum of 5.
    EXPECT_EQ(p.textures[tex].slotCount, 4u);
    const int64_t block = p.FindConstantBuffer("Material");
    ASSERT_GE(block, 0);
    // The two shaders declare four blocks between them, but the material block appears in both and
    // is merged by name.
    EXPECT_EQ(p.constantBuffers.Count(), 3u);
    ASSERT_EQ(p.shaders.Count(), 6u);  // three passes of two shaders
    EXPECT_EQ(p.shaders[0].constantBuffers.Count(), 1u);
    EXPECT_EQ(p.shaders[1].constantBuffers.Count(), 3u);
    // A shader's entry refers to the program's merged table by index, so both stages reach one
    // buffer object for the same block.
    EXPECT_EQ(p.shaders[1].constantBuffers[0].index, static_cast<uint64_t>(block));
    EXPECT_EQ(p.FindTechnique("ZPass"), 1);
    EXPECT_EQ(p.techniques[1].Count(), 2u);
    EXPECT_EQ(m.GetResource()->textures[tex]->slots.Count(), 4u);
}

TEST_F(MaterialTest, SharedBlocksAreOneObjectAndNoneBlocksHaveNoStorage) {
    // Declared before the materials, so it is destroyed after them.
    MaterialShare share;
    // The 12 bytes asked for become 16, as the ByteSize check below shows.
    EXPECT_EQ(share.AddConstantBuffer("Shared", 1, 12), 0);
    // Kind 2 gets no entry in the share, hence -1 instead of index 1.
    EXPECT_EQ(share.AddConstantBuffer("Palette", 2, 64), -1);
    EXPECT_EQ(share.AddTexture("tex", 0, 2), 0);
    // A name already present returns its old index and keeps its first kind, 0, whatever the
    // second call asks for.
    EXPECT_EQ(share.AddTexture("tex", 1, 9), 0);
    EXPECT_EQ(share.FindTexture("tex")->kind, 0);
    EXPECT_EQ(share.ConstantBufferAt(0)->ByteSize(), 16u);

    Material a, b;
    ASSERT_TRUE(Make(a, u"shared", &share));
    ASSERT_TRUE(Make(b, u"shared", &share));
    const float tint[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    ASSERT_TRUE(a.SetParameter(a.FindParameter("tint"), tint, 16));
    float read[4] = {};
    ASSERT_TRUE(b.GetParameter(b.FindParameter("tint"), read, 16));
    EXPECT_EQ(read[2], 0.3f);
    // Of the three blocks, one comes from the share and one has no storage, which leaves only the
    // material block to own.
    EXPECT_EQ(a.GetResource()->ownConstantBuffers.Count(), 1u);

    const int64_t palette = a.Program()->FindConstantBuffer("Palette");
    // The table keeps a null entry for such a block so that indices still match the program's.
    // Code that walks it must expect null, and a write to the block's parameter reports failure.
    EXPECT_EQ(a.GetResource()->constantBuffers[palette], nullptr);
    const float colors[4][4] = {};
    EXPECT_FALSE(a.SetConstantVectorArray(a.FindParameter("colors"), colors, 4));
}

TEST_F(MaterialTest, CopiesOwnTheirBuffersAndKeepSharedEntries) {
    MaterialShare share;
    share.AddConstantBuffer("Shared", 1, 16);
    Material source, copy;
    ASSERT_TRUE(Make(source, u"copy", &share));
    ASSERT_TRUE(copy.CopyFrom(source));
    EXPECT_EQ(copy.Program(), source.Program());
    const float g = 42.0f;
    ASSERT_TRUE(copy.SetParameter(copy.FindParameter("gloss"), &g, 4));
    EXPECT_EQ(ReadFloat(copy, "gloss"), 42.0f);
    EXPECT_EQ(ReadFloat(source, "gloss"), 8.0f);
    const int64_t shared = source.Program()->FindConstantBuffer("Shared");
    EXPECT_EQ(copy.GetResource()->constantBuffers[shared], source.GetResource()->constantBuffers[shared]);
    const int64_t own = source.Program()->FindConstantBuffer("Material");
    // The copy's pointer table must lead to its own array. Pointers taken over from the source
    // would make a write to the copy change the source, and would dangle once the source is gone.
    EXPECT_EQ(copy.GetResource()->constantBuffers[own], &copy.GetResource()->ownConstantBuffers[0]);
}

TEST_F(MaterialTest, VectorArraysTakeOneSourceVectorPerElement) {
    Material m;
    ASSERT_TRUE(Make(m, u"vectors"));
    const float colors[4][4] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}};
    ASSERT_TRUE(m.SetConstantVectorArray(m.FindParameter("colors"), colors, 4));
    float stored[16] = {};
    ASSERT_TRUE(m.GetParameter(m.FindParameter("colors"), stored, 64));
    // Element 1 starts at float 4 and element 3 ends at float 15, so these two values show that no
    // vector was skipped or repeated.
    EXPECT_EQ(stored[4], 2.0f);
    EXPECT_EQ(stored[15], 4.0f);
}

TEST_F(MaterialTest, FilesThatCannotBeReadOrParsedGiveNoMaterial) {
    Material m;
    EXPECT_FALSE(m.CreateFromFile(&Dev(), u"no/such/effect.tpo", nullptr));
    std::vector<uint8_t> junk(64, 0x5A);
    // Started after the failed file load, so the message can only come from the junk bytes.
    testsupport::TraceCapture trace;
    EXPECT_FALSE(m.CreateFromMemory(u"junk", junk.data(), junk.size(), nullptr));
    EXPECT_FALSE(m.IsCreated());
    EXPECT_TRUE(trace.Contains("invalid TPO data"));
}

TEST_F(MaterialTest, ThreadsTakingAndDroppingProgramsAlwaysGetABuiltOne) {
    // Each builder makes and drops materials of its own two keys in turn, so
    // that every round builds a program and erases it again; its finder looks
    // the same keys up and drops what it gets as fast as it can, so that it
    // meets every moment of those builds. A third key is shared by all
    // builders and copied.
    auto doc = LitEffect();
    // Parsed once before the threads start and then used by all builders at the same time, so the
    // rounds spend their time on programs and not on parsing.
    xgl::ren::EffectDescription description;
    ASSERT_TRUE(description.Parse(doc.data(), doc.size()));
    constexpr int kBuilders = 4;
    constexpr int kRounds = 1000;
    // Each builder owns the pair at 2 * builder, and the key for all stands last, at 2 *
    // kBuilders. A change to kBuilders must keep this layout.
    static const char16_t* const kNames[] = {u"fx/a0", u"fx/a1", u"fx/b0", u"fx/b1", u"fx/c0",
                                             u"fx/c1", u"fx/d0", u"fx/d1", u"fx/all"};
    xgl::ren::MaterialProgramCache& cache = xgl::ren::MaterialProgramCache::Get();
    std::atomic<int> buildersLeft{kBuilders};
    std::atomic<int> failures{0};
    std::atomic<int> unbuilt{0};
    std::atomic<int> found{0};
    // Threads 0 to 3 build and 4 to 7 look up. Thread 6, for example, belongs to builder 2 and
    // asks for fx/c0 and fx/c1 in turn.
    testsupport::RunTogether(2 * kBuilders, [&](int thread) {
        const int builder = thread % kBuilders;
        if (thread >= kBuilders) {
            for (uint32_t i = 0; buildersLeft.load() > 0; ++i) {
                const xgl::ren::MaterialProgramKey key{0, tpk::fs::PathKey(kNames[2 * builder + i % 2])};
                xgl::ren::MaterialProgramHandle handle = cache.Find(key);
                // A miss is normal here, since the program exists only while some material holds
                // it.
                if (!handle) continue;
                ++found;
                // A program handed out before its build ended has no tables.
                if (handle->FindTechnique("ZPass") != 1) ++unbuilt;
            }
            return;
        }
        for (int round = 0; round < kRounds; ++round) {
            // Rounds 0, 8, 16 and so on use the common key, 125 of the 1000; the others alternate
            // between the builder's own two by odd and even round.
            const bool shared = round % 8 == 0;
            Material m;
            if (!m.Create(&Dev(), kNames[shared ? 2 * kBuilders : 2 * builder + round % 2], description, nullptr)) {
                ++failures;
                // Goes on to the next round instead of leaving, because a builder that skipped the
                // decrement at the end would keep the finders looping forever.
                continue;
            }
            if (m.Program()->FindTechnique("ZPass") != 1) ++unbuilt;
            if (shared) {
                Material copy;
                if (!copy.CopyFrom(m) || copy.Program() != m.Program()) ++failures;
            }
        }
        --buildersLeft;
    });
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(unbuilt.load(), 0);
    // Without a single hit the finders would have checked nothing, and a zero in unbuilt would
    // mean little.
    EXPECT_GT(found.load(), 0);
    Dev().WaitIdle();
    EXPECT_EQ(cache.CheckLeaks(), 0u);
    EXPECT_EQ(cache.ProgramCount(), 0u);
}

// The device's render thread runs the registered context: commands reach
// it through the ring as the renderers' do.
class MaterialDrawTest : public ::testing::Test {
protected:
    // Window and context are registered before Create and withdrawn only after Shutdown, so the
    // device has both for as long as it runs.
    void SetUp() override {
        ASSERT_TRUE(gpu::SelectBackend("null"));
        xgl::gs::Device::SetWindow(&m_window);
        Dev().SetRenderContext(&m_context);
        ASSERT_TRUE(Dev().Create(xgl::gs::Device::InitParam{}));
    }
    void TearDown() override {
        Dev().Shutdown();
        Dev().SetRenderContext(nullptr);
        xgl::gs::Device::SetWindow(nullptr);
    }
    static xgl::gs::Device& Dev() { return xgl::gs::Device::Get(); }
    // Runs on the render thread. It must read exactly what was pushed after the callback, here one
    // pointer, or the reader would be out of step with the ring.
    static void SetShadersCommand(void* device, xgl::gs::CommandRing::Reader& reader) {
        auto* material = static_cast<const xgl::ren::MaterialResource*>(reader.ReadPointer());
        auto& context = *xgl::gs::Device::ContextOf(device);
        context.SetShaders(material, 0, 0);
    }
    std::vector<std::string> DrawAndLog(const Material& m) {
        auto* null = gpu::null::AsNull(Dev().GetGpuDevice());
        // Lets earlier commands finish before the log is cleared, so that their calls do not count
        // as part of this draw. The second wait lets the pushed command run before the log is
        // read.
        Dev().WaitIdle();
        null->ClearCallLog();
        Dev().Ring().PushCallback(&SetShadersCommand);
        Dev().Ring().PushPointer(m.GetResource());
        Dev().WaitIdle();
        std::vector<std::string> out;
        // The bracket in "SetShader(" matters: without it a SetShaderResources line would match
        // two prefixes and be added twice. Upload lines are cut to "Update", so only their place
        // in the order is compared.
        for (const auto& line : null->CallLog())
            for (const char* p : {"SetShader(", "SetConstantBuffers", "SetSamplers", "SetShaderResources", "UpdateSubresource"})
                if (line.rfind(p, 0) == 0) out.push_back(line.rfind("UpdateSubresource", 0) == 0 ? "Update" : line);
        return out;
    }

    gpu::null::ScopedCallLog m_callLog;
    xgl::gs::DeviceWindowValues m_window;
    xgl::gs::Context m_context;
};

TEST_F(MaterialDrawTest, AKitMadeMaterialBindsProgramConstantsTexturesAndSamplers) {
    auto doc = LitEffect(datakit::Endian::Big);
    Material m;
    ASSERT_TRUE(m.CreateFromMemory(u"draw", doc.data(), doc.size(), nullptr));
    xgl::gs::SamplerState sampler;
    ASSERT_TRUE(sampler.Create(Dev(), gpu::SamplerDesc{}));
    ASSERT_TRUE(m.SetSampler(m.FindSampler("samp"), sampler));
    xgl::gs::Texture texture;
    gpu::Texture2DDesc desc;
    desc.Width = desc.Height = 4;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = gpu::Format::R8G8B8A8_Unorm;
    desc.BindFlags = gpu::kBindShaderResource;
    ASSERT_TRUE(texture.Create(desc));
    // Only the first of the four slots is filled, and one register per stage is expected in the
    // bind calls.
    Material::AssignTextureSlot(*m.GetResource()->textures[m.FindTexture("tex")], texture, 0);
    const float g = 2.0f;
    m.SetParameter(m.FindParameter("gloss"), &g, 4);

    const auto& p = *m.Program();
    char vs[64], ps[64];
    std::snprintf(vs, sizeof(vs), "SetShader(0,%p)", static_cast<void*>(p.shaders[0].native));
    std::snprintf(ps, sizeof(ps), "SetShader(4,%p)", static_cast<void*>(p.shaders[1].native));
    // The material block is uploaded once, before its vertex bind, and the pixel stage then binds
    // it without a second upload. The other two blocks were never written, so they are bound with
    // no upload at all.
    const std::vector<std::string> expected = {
        vs, "Update", "SetConstantBuffers(0,2,1)", "SetSamplers(0,0,1)", "SetShaderResources(0,0,1)",
        ps, "SetConstantBuffers(4,2,1)", "SetConstantBuffers(4,3,1)", "SetConstantBuffers(4,4,1)",
        "SetSamplers(4,0,1)", "SetShaderResources(4,1,1)"};
    EXPECT_EQ(DrawAndLog(m), expected);
    // Everything is as the shadows say: a second bind sends nothing.
    EXPECT_EQ(DrawAndLog(m), std::vector<std::string>{});
    // Released by hand because the texture and sampler are declared later and would otherwise be
    // destroyed before the material that uses them.
    m.Release();
    Dev().WaitIdle();
}

}  // namespace material_test
