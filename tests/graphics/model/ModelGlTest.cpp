// A kit-made archive with a skinned model and its texture, loaded and drawn
// offscreen on the OpenGL backend (EGL on Mesa's software renderer) through
// the device's render thread, in each of the four render phases: the
// read-back holds the material's colour where the model stands and the clear
// colour elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/ModelLibrary.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/effect/ShaderBlobWriter.h"
#include "tools/datakit/effectdoc/EffectDocWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"

namespace model_gl_test {

namespace gpu = pal::gpu;
// Pixel x has its centre at clip x = (x + 0.5) / 16 - 1, which is how the sample points below
// relate to the triangles.
constexpr uint32_t kSize = 32;

// Positions are given in clip space; the "Material" block (slot 2) carries
// the colour the pixel shader writes.
std::vector<uint8_t> GlEffect() {
    // The shader's block is a vec4 and a float, 20 bytes, which std140 rounds up to 32.
    datakit::ShaderBufferSpec block{"Material", 32, {}};
    const float white[4] = {1, 1, 1, 1};
    std::vector<uint8_t> defaults(16);
    std::memcpy(defaults.data(), white, 16);
    block.variables.push_back({"color", 0, 16, 0x2, 1, 3, 1, 4, 0, defaults});
    datakit::EffectDocSpec doc;
    // Variant 1 of the sub-meshes asks for the "_Skinning1" names.
    for (const char* name : {"Forward_Skinning1", "Deferred_Skinning1", "ZPass_Skinning1", "Forward", "ZPass"}) {
        datakit::ShaderBlobSpec vs;
        vs.stage = 0;
        // The technique's name goes into a GLSL comment, so the sources differ while the code is
        // the same. Bones are not read: positions pass straight through, and the picture shows
        // which lists are drawn and with what colour, not how skinning deforms.
        vs.glsl = std::string("#version 450\n// ") + name +
                  "\nlayout(location = 0) in vec3 position;\n"
                  "out gl_PerVertex { vec4 gl_Position; };\n"
                  "void main() { gl_Position = vec4(position, 1.0); }\n";
        vs.inputs = {{"POSITION", 0, 0, 3, 0x7}};
        datakit::ShaderBlobSpec ps;
        ps.stage = 4;
        ps.glsl =
            "#version 450\n"
            "layout(std140, binding = 2) uniform Material { vec4 color; float gloss; };\n"
            "layout(location = 0) out vec4 target;\n"
            "void main() { target = color; }\n";
        ps.buffers = {block};
        // Slot 2 for "Material" has to match the GLSL binding. The texture and sampler are
        // declared although the shader does not sample them, so the picture depends on the colour
        // alone.
        ps.resources = {{"Material", 0, 2, 1, 0, 0}, {"diffuse", 2, 0, 1, 4, 0}, {"diffuse_sampler", 3, 0, 1, 0, 0}};
        datakit::EffectPassSpec pass;
        pass.stages[0] = datakit::WriteShaderBlob(vs);
        pass.stages[4] = datakit::WriteShaderBlob(ps);
        doc.techniques.push_back({tpk::text::Utf8ToUtf16(name), {pass}});
    }
    return datakit::WriteEffectDoc(doc, datakit::Endian::Little);
}

class ModelGlTest : public deferredtest::DeviceOn {
protected:
    void SetUp() override {
        // The skip leaves SetUp at once, and the test body is not run.
        if (!Start("gl-offscreen")) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        tpm::SetupModelLibrary();
        // The effects are written before the test opens its archive, since its materials, with
        // template "skin", need one when the instance is set up.
        const std::vector<uint8_t> effect = GlEffect();
        for (const char* name : {"SHADER/DX11/TEST_TPM.TPO", "SHADER/DX11/SKIN.TPO"})
            ASSERT_TRUE(m_dir.Write(name, std::string(effect.begin(), effect.end())));
    }
    void TearDown() override {
        // The library's render resource is let go before the base class takes its turn, while the
        // device is still up.
        tpm::SetRenderSystemResource({});
        tpk::fs::IoPathConverter::DestroyInstance();
        DeviceOn::TearDown();
    }
    testsupport::TempDir m_dir;
};

TEST_F(ModelGlTest, SkinnedArchiveModelDrawsWhereItStandsInEveryPhase) {
    // Counter-clockwise triangles (model drawing culls clockwise, front,
    // faces): an opaque green one in the top-left corner and a translucent
    // red one in the bottom-left corner.
    datakit::MdbSpec spec;
    spec.names = {u"Root", u"Skin", u"Glass"};
    spec.nodes.resize(2);
    spec.nodes[1].parent = 0;
    datakit::LinkMdbNodes(spec.nodes);
    spec.meshes.push_back(datakit::MdbMeshSpec{});
    datakit::MdbSubMeshSpec& sub = spec.meshes[0].subMeshes[0];
    sub.skinned = 1;
    sub.variant = 1;
    sub.material = 0;
    // Three vertices of three floats, 36 bytes, matching the vertex shader's single POSITION
    // input. A depth of 0.5 lies inside the clip volume for both the 0 to 1 and the -1 to 1 range.
    const float positions[9] = {-1, 1, 0.5f, -1, 0, 0.5f, 0, 1, 0.5f};
    sub.vertices.resize(sizeof(positions));
    std::memcpy(sub.vertices.data(), positions, sizeof(positions));
    datakit::MdbSubMeshSpec glass = sub;
    const float lower[9] = {-1, 0, 0.5f, -1, -1, 0.5f, 0, 0, 0.5f};
    std::memcpy(glass.vertices.data(), lower, sizeof(lower));
    glass.material = 1;
    // push_back may move the sub-meshes, which leaves the reference sub dangling; the copy is made
    // before it, and sub is not used after it.
    spec.meshes[0].subMeshes.push_back(glass);
    datakit::MdbMaterialSpec material;
    material.name = 1;
    material.templateName = u"skin";
    // Bit 0 lets the material draw in the shadow phase, phase 3.
    material.flags = 1;
    material.params.push_back({{0, 1, 0, 1}, "color", 3});
    datakit::MdbTextureRefSpec ref;
    // The id ties this reference to the entry {4, "skin.dds"} in the model's texture table.
    ref.id = 4;
    material.textures.push_back(ref);
    spec.materials.push_back(material);
    // The second material reuses the first one's template, flags and texture. Name 2 is "Glass" in
    // the names list, and blend mode 2 moves it to the translucent list.
    material.name = 2;
    material.blendMode = 2;
    material.params[0] = {{1, 0, 0, 1}, "color", 3};
    spec.materials.push_back(material);
    spec.textures.push_back({4, u"skin.dds"});
    const std::vector<uint8_t> archive = datakit::WriteModelArchive(
        {{u"skin.dds", u"TEXTURE", datakit::WriteDds(datakit::DdsSpec{})}, {u"Soldier.mdb", u"Model", datakit::WriteMdb(spec)}});
    ASSERT_TRUE(m_dir.Write("SOLDIER.RAB", std::string(archive.begin(), archive.end())));

    tpm::res::ResourceArchive handle;
    // The archive and the model are asked for in lower case although they were written as
    // "SOLDIER.RAB" and "Soldier.mdb", so both lookups have to cope with the difference.
    ASSERT_TRUE(handle.Open(u"app:/soldier.rab"));
    auto* model = dynamic_cast<tpm::res::ModelResource*>(handle.FindResource(u"Model", u"soldier.mdb"));
    ASSERT_NE(model, nullptr);
    tpm::ModelGpuData data;
    tpm::ModelInstance instance;
    data.InitializeNodes(model);
    data.CopyWorldMatricesToPalette();
    ASSERT_TRUE(instance.Setup(handle, model, &data, nullptr));

    xgl::gs::Texture target;
    ASSERT_TRUE(MakeTarget(target, kSize, kSize, gpu::Format::R8G8B8A8_Unorm));
    // All phases share one target; DrawInto gets the black clear colour each time, so nothing from
    // the phase before remains.
    for (int32_t phase = 0; phase < 4; ++phase) {
        SCOPED_TRACE(phase);
        const float black[4] = {0, 0, 0, 1};
        const std::vector<uint8_t> picture = DrawInto(target, kSize, black, [&](xgl::gs::Context& context) {
            context.ownerTag = xgl::gs::Context::kNoOwner;
            instance.Draw(context, phase, data, false);
        });
        auto at = [&](uint32_t x, uint32_t y) { return &picture[(static_cast<size_t>(y) * kSize + x) * 4]; };
        // The instances' copies of the materials carry the model's colours;
        // phase 2 draws only the translucent list.
        const bool translucent = phase == 2;
        // Pixel (3, 3) is at about (-0.78, 0.78), inside the green triangle, and (2, 20) at about
        // (-0.84, -0.28), inside the red one. Phases 0 and 3 show green too, because the "ZPass"
        // techniques of this effect also write colour.
        EXPECT_EQ(at(3, 3)[1], translucent ? 0 : 255);
        EXPECT_EQ(at(2, 20)[0], translucent ? 255 : 0);
        // Both points have clip x of about 0.78, right of either triangle, so the clear colour
        // must survive there.
        for (const auto& [x, y] : {std::pair<uint32_t, uint32_t>{28, 28}, {28, 3}})
            EXPECT_EQ(at(x, y)[0] + at(x, y)[1] + at(x, y)[2], 0) << x << "," << y;
    }
    // The instance lets go of the model while the archive handle, the node data and the device
    // still exist.
    instance.Setup(tpm::res::ResourceArchive(), nullptr, nullptr, nullptr);
}

}  // namespace model_gl_test
