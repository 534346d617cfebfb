/*
 * Checks that sampler states and vertex declarations share native objects through the device's
 * caches, and that failed creations leave the state they should. The tests create wrappers from
 * equal or slightly different descriptions, then count the create calls in the null backend's log
 * to tell a cache hit from a miss. Vertex declarations also need the bytecode of a vertex shader,
 * which the fixture builds in memory. Two table tests cover the vertex format codes and the
 * checksum routine.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/device/DeviceCaches.h"
#include "graphics/device/SamplerState.h"
#include "graphics/device/VertexDecl.h"
#include "tests/graphics/device/DeviceTestSupport.h"
#include "tools/datakit/effect/ShaderBlobWriter.h"

namespace gpu = pal::gpu;
using namespace xgl::gs;

namespace {

class SamplerVertexDeclTest : public devicetest::DeviceFixture {
protected:
    // Counts the log lines that begin with the call's name. The search is pinned to position 0,
    // and the added parenthesis keeps a longer name with the same start from matching. Tests clear
    // the log first if they need the count from a certain point on.
    size_t Created(const std::string& call) {
        size_t n = 0;
        for (const std::string& line : Null().CallLog()) n += line.rfind(call + "(", 0) == 0;
        return n;
    }
    // A vertex shader reading a position and a texture coordinate.
    static std::vector<uint8_t> VertexBlob(const char* glsl = "void main() {}") {
        datakit::ShaderBlobSpec spec;
        spec.stage = 0;
        spec.glsl = glsl;
        spec.inputs = {{"POSITION", 0, 0, 3, 0x7}, {"TEXCOORD", 0, 1, 3, 0x3}};
        return datakit::WriteShaderBlob(spec);
    }
};

// Each SamplerState gets a record of its own, while the native sampler behind it comes from a
// cache keyed by the description.
TEST_F(SamplerVertexDeclTest, EqualSamplerDescriptionsShareOneNativeSampler) {
    SamplerStateDesc desc;
    desc.Filter = gpu::Filter::Anisotropic;
    desc.MaxAnisotropy = 16;
    Null().ClearCallLog();
    SamplerState a, b;
    ASSERT_TRUE(a.CreateFromDesc(Dev(), desc));
    ASSERT_TRUE(b.CreateFromDesc(Dev(), desc));
    EXPECT_EQ(Created("CreateSamplerState"), 1u);
    EXPECT_NE(a.Resource().Get(), b.Resource().Get());
    EXPECT_EQ(a.Native(), b.Native());

    gpu::SamplerDesc expanded;
    a.Native()->GetDesc(&expanded);
    EXPECT_EQ(expanded.Filter, gpu::Filter::Anisotropic);
    EXPECT_EQ(expanded.MaxAnisotropy, 16u);
    EXPECT_EQ(expanded.ComparisonFunc, gpu::ComparisonFunc::Never);
    for (float c : expanded.BorderColor) EXPECT_EQ(c, 0.0f);

    // The sign of a zero is part of the description's words.
    SamplerStateDesc negative = desc;
    // As floats, -0.0 and 0.0 compare equal, but their bits differ in the sign, so a key made of
    // raw words treats them as two descriptions and a second sampler is created.
    negative.MipLODBias = -0.0f;
    SamplerState c;
    ASSERT_TRUE(c.CreateFromDesc(Dev(), negative));
    EXPECT_EQ(Created("CreateSamplerState"), 2u);
    EXPECT_NE(c.Native(), a.Native());

    // Handles come and go; the cache keeps the native object.
    a.Release();
    b.Release();
    Dev().WaitIdle();
    SamplerState again;
    ASSERT_TRUE(again.CreateFromDesc(Dev(), desc));
    // Still 2: both handles were released and the queue drained, yet the description is found
    // again without a native call.
    EXPECT_EQ(Created("CreateSamplerState"), 2u);
}

// A failed creation must not be cached. The second attempt uses the same description, so a
// remembered failure would make it fail as well.
TEST_F(SamplerVertexDeclTest, FailedSamplerCreationLeavesNoRecord) {
    SamplerState s;
    Null().FailNextCreate("CreateSamplerState", 1);
    SamplerStateDesc desc;
    desc.MaxLOD = 3.0f;
    EXPECT_FALSE(s.CreateFromDesc(Dev(), desc));
    EXPECT_EQ(s.Native(), nullptr);
    EXPECT_TRUE(s.CreateFromDesc(Dev(), desc));
    EXPECT_NE(s.Native(), nullptr);
}

// The layout's key covers the elements and the shader's bytecode. A shader that differs only in
// its text therefore gets a second layout, even though its inputs are the same.
TEST_F(SamplerVertexDeclTest, SameElementsAndShaderMakeOneLayout) {
    const std::vector<uint8_t> code = VertexBlob();
    static const char kPosition[] = "POSITION";
    static const char kTexcoord[] = "TEXCOORD";
    const VertexElement elements[] = {
        {0, kPosition, 0, VF_R32G32B32_FLOAT, 0, 0, 0},
        {0, kTexcoord, 0, VF_R32G32_FLOAT, 12, 0, 0},
    };
    Null().ClearCallLog();
    VertexDecl a, b;
    ASSERT_TRUE(a.Create(Dev(), elements, 2, code.data(), static_cast<uint32_t>(code.size())));
    ASSERT_TRUE(b.Create(Dev(), elements, 2, code.data(), static_cast<uint32_t>(code.size())));
    EXPECT_EQ(Created("CreateInputLayout"), 1u);
    EXPECT_EQ(a.Native(), b.Native());

    // Another shader with the same inputs is another key.
    const std::vector<uint8_t> other = VertexBlob("void main() { gl_Position = vec4(0.0); }");
    VertexDecl c;
    ASSERT_TRUE(c.Create(Dev(), elements, 2, other.data(), static_cast<uint32_t>(other.size())));
    EXPECT_EQ(Created("CreateInputLayout"), 2u);
}

// Create has to reject bad input before it touches the current layout, so a declaration that
// worked stays usable after a failed call.
TEST_F(SamplerVertexDeclTest, BadElementsKeepTheEarlierLayout) {
    const std::vector<uint8_t> code = VertexBlob();
    VertexElement elements[] = {
        {0, "POSITION", 0, VF_R32G32B32_FLOAT, 0, 0, 0},
        {0, "TEXCOORD", 0, VF_R32G32_FLOAT, 12, 0, 0},
    };
    VertexDecl decl;
    ASSERT_TRUE(decl.Create(Dev(), elements, 2, code.data(), static_cast<uint32_t>(code.size())));
    gpu::InputLayout* before = decl.Native();
    struct Case {
        const char* name;
        uint32_t classification;
        uint32_t format;
        uint32_t count;
    };
    const Case kCases[] = {
        {"classification 2", 2, VF_R32G32_FLOAT, 2},
        {"format code 70", 0, VF_COUNT, 2},
        {"17 elements", 0, VF_R32G32_FLOAT, 17},
    };
    // Copied before the loop overwrites elements[1], so these entries keep their valid
    // classification and format.
    std::vector<VertexElement> many(17, elements[1]);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both fields are set in each case, so a bad value from one case does not reach the next.
        elements[1].classification = c.classification;
        elements[1].format = c.format;
        const VertexElement* list = c.count > 2 ? many.data() : elements;
        EXPECT_FALSE(decl.Create(Dev(), list, c.count, code.data(), static_cast<uint32_t>(code.size())));
        EXPECT_EQ(decl.Native(), before);
    }
}

// The shader reads POSITION and TEXCOORD; a list with the position alone leaves an input without
// data and is refused. Matching ignores the case of semantic names.
TEST_F(SamplerVertexDeclTest, LayoutMustFeedEveryShaderInput) {
    const std::vector<uint8_t> code = VertexBlob();
    const VertexElement onlyPosition[] = {{0, "POSITION", 0, VF_R32G32B32_FLOAT, 0, 0, 0}};
    VertexDecl decl;
    EXPECT_FALSE(decl.Create(Dev(), onlyPosition, 1, code.data(), static_cast<uint32_t>(code.size())));
    EXPECT_EQ(decl.Native(), nullptr);
    // Per-instance data and lower-case semantic names are fine.
    const VertexElement instanced[] = {
        {0, "position", 0, VF_R32G32B32_FLOAT, 0, 0, 0},
        {1, "TexCoord", 0, VF_R16G16_FLOAT, 0, 1, 1},
    };
    EXPECT_TRUE(decl.Create(Dev(), instanced, 2, code.data(), static_cast<uint32_t>(code.size())));
}

// The gap between code and native number grows unevenly (1 to 2, 15 to 20, 69 to 115), so the
// mapping needs a table and cannot be an added constant. Code 70 lies past the end and gives 0.
TEST(VertexFormatTest, CodesNameTheirNativeFormats) {
    struct Case {
        uint32_t code;
        uint32_t native;
    };
    const Case kCases[] = {{0, 0},   {1, 2},   {4, 6},   {15, 20}, {19, 28}, {29, 40}, {33, 45}, {48, 65},
                           {49, 71}, {58, 84}, {62, 88}, {64, 93}, {65, 95}, {68, 99}, {69, 115}, {70, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(static_cast<uint32_t>(VertexFormatToNative(c.code)), c.native);
    }
}

TEST(Crc32TableTest, StandardChecksum) {
    EXPECT_EQ(ShaderCrc32("", 0), 0u);
    // This is the published check value of the common CRC-32 for the digits 1 to 9; a wrong
    // polynomial, bit order or final inversion would change it.
    EXPECT_EQ(ShaderCrc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(BuildCrc32Table()[1], 0x77073096u);
}

}  // namespace
