/*
 * Tests the font from layout to draw calls. Text becomes six vertices per visible character,
 * handed out in batches of up to 512 characters; drawing uploads the transform and colours and
 * issues one draw call per batch. The font keeps two sets of parameters, one for measuring and one
 * for drawing, and on a device the ordinary setters reach the drawing set through the command
 * ring. FontTest runs without a device and checks layout and measuring, FontDeviceTest adds the
 * null device, and FontDrawTest adds an open context whose calls and buffers are read back.
 * Drawing has to stand between BeginDraw and EndDraw, and the font is released before its device.
 */
#include "graphics/font/Font.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "base/math/Matrix.h"
#include "graphics/font/FontEffect.h"
#include "graphics/render/Context.h"
#include "tests/graphics/device/DeviceTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using xgl::Font;

// One callback's worth of layout. The vertices are copied so that they can be examined after
// LayoutText has returned.
struct Batch {
    uint32_t page;
    std::vector<Font::Vertex> vertices;
};

// user is the vector that Layout passed in, so the batches arrive in the order in which the text
// was laid out.
void Collect(void* user, uint32_t page, const Font::Vertex* vertices, uint32_t count) {
    static_cast<std::vector<Batch>*>(user)->push_back({page, std::vector<Font::Vertex>(vertices, vertices + count)});
}

// Quads of a layout: each one's top-left corner (third vertex) and its
// bottom-right (first vertex).
struct Quad {
    Font::Vertex topLeft, bottomRight;
};
// Flattens the batches into quads of six vertices each. Vertex 2 is the top-left corner and vertex
// 0 the bottom-right one.
std::vector<Quad> Quads(const std::vector<Batch>& batches) {
    std::vector<Quad> out;
    for (const Batch& b : batches) {
        for (size_t i = 0; i + 6 <= b.vertices.size(); i += 6) out.push_back({b.vertices[i + 2], b.vertices[i]});
    }
    return out;
}

// A 32-pixel font of the default face, without a device: layouts are
// collected, nothing is drawn.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::TraceCapture quiet;  // no device: atlas textures are refused
        Font::InitParam param;
        param.size = 32;
        ASSERT_TRUE(m_font.Create(param)) << "the default gothic face is not installed (fonts-ipafont-gothic)";
    }
    std::vector<Batch> Layout(const char16_t* text) {
        std::vector<Batch> batches;
        m_font.LayoutText(text, &Collect, &batches);
        return batches;
    }
    // The unscaled advance, without letter spacing. Asking for it does not add the glyph to the
    // cache, which the measuring test relies on when it expects a glyph count of 0.
    float Advance(char16_t c) { return m_font.Cache().GetAdvance(c, 1.0f, 1.0f); }

    Font m_font;
};

TEST_F(FontTest, LongTextIsDrawnInBatchesOf512Characters) {
    // 600 characters split into 512 and 88, which gives 3072 and 528 vertices.
    const std::u16string text(600, u'A');
    const std::vector<Batch> batches = Layout(text.c_str());
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].vertices.size(), 512u * 6);
    EXPECT_EQ(batches[1].vertices.size(), 88u * 6);
    // The second batch goes on where the first stopped.
    EXPECT_FLOAT_EQ(batches[1].vertices[2].x, 512 * Advance(u'A'));
    // Empty and null text give no callback at all, rather than one with zero vertices.
    EXPECT_TRUE(Layout(u"").empty());
    EXPECT_TRUE(Layout(nullptr).empty());
}

// Drawn lines are exactly the font size apart, 32 here. Measured lines are one pixel taller, as
// the wrapping test shows.
TEST_F(FontTest, LineFeedStartsTheNextLineOneCellLower) {
    const std::vector<Quad> quads = Quads(Layout(u"A\nB"));
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].topLeft.x, 0.0f);
    EXPECT_FLOAT_EQ(quads[0].topLeft.y, 0.0f);
    EXPECT_FLOAT_EQ(quads[1].topLeft.x, 0.0f);
    EXPECT_FLOAT_EQ(quads[1].topLeft.y, 32.0f);
    EXPECT_FLOAT_EQ(quads[1].bottomRight.y, 64.0f);
}

TEST_F(FontTest, SpaceAdvancesWithoutAQuad) {
    m_font.SetLetterSpacing(3.0f);
    const std::vector<Quad> quads = Quads(Layout(u"A B"));
    ASSERT_EQ(quads.size(), 2u);
    // Letter spacing follows each character, the space included, so it is counted twice before the
    // B.
    EXPECT_FLOAT_EQ(quads[1].topLeft.x, Advance(u'A') + 3.0f + Advance(u' ') + 3.0f);
}

// Both cases set a border width of 3, but the plain material ignores it. With the bordered one, a
// glyph at texel x = 10 with an advance of 16 gets a quad sampling from 7 to 29, while rect stays
// at 10 to 26 so that the effect can tell the cell from its neighbours in the atlas.
TEST_F(FontTest, BorderedQuadsWidenByTheBorderOnEverySide) {
    struct Case {
        const char* name;
        uint32_t material;
        float pad;
    };
    const Case kCases[] = {{"plain", 0, 0.0f}, {"bordered", 1, 3.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const float black[4] = {0, 0, 0, 1};
        m_font.SetBorder(c.material, black, 3.0f);
        const std::vector<Quad> quads = Quads(Layout(u"W"));
        ASSERT_EQ(quads.size(), 1u);
        // The layout above has put the glyph into the cache, so it can be looked up under the same
        // scale.
        const xgl::GlyphCache::Glyph* g = m_font.Cache().Find(u'W', 1.0f, 1.0f);
        ASSERT_TRUE(g);
        const Font::Vertex& tl = quads[0].topLeft;
        const Font::Vertex& br = quads[0].bottomRight;
        EXPECT_FLOAT_EQ(br.x - tl.x, g->advance + 2 * c.pad);
        EXPECT_FLOAT_EQ(br.y - tl.y, 32.0f + 2 * c.pad);
        EXPECT_FLOAT_EQ(tl.x, -c.pad);
        // Texels reach pad beyond the glyph's rectangle, which stays the cell's.
        EXPECT_FLOAT_EQ(tl.u, g->x - c.pad);
        EXPECT_FLOAT_EQ(tl.v, g->y - c.pad);
        EXPECT_FLOAT_EQ(br.u, g->x + g->advance + c.pad);
        EXPECT_FLOAT_EQ(br.v, g->y + 32.0f + c.pad);
        EXPECT_EQ(tl.rect[0], static_cast<int16_t>(g->x));
        EXPECT_EQ(tl.rect[1], static_cast<int16_t>(g->y));
        EXPECT_EQ(tl.rect[2], static_cast<int16_t>(g->x + g->advance));
        EXPECT_EQ(tl.rect[3], static_cast<int16_t>(g->y + 32.0f));
    }
}

TEST_F(FontTest, WrappedLinesMoveDownOneCellWhenDrawnAndOneLineWhenMeasured) {
    const float a = Advance(u'A');
    // Room for two and a half letters: with an advance of 16 the limit is 40, two letters end at
    // 32 and fit, and the third would end at 48 and wraps.
    m_font.SetWrapWidth(static_cast<uint32_t>(a * 2.5f));
    const std::vector<Quad> quads = Quads(Layout(u"AAA"));
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(quads[2].topLeft.x, 0.0f);
    EXPECT_FLOAT_EQ(quads[2].topLeft.y, 32.0f);
    float width = 0, height = 0;
    m_font.MeasureText(u"AAA", &width, &height, m_font.MeasureParam(), false);
    // The width is that of the widest line, here the first one with two letters.
    EXPECT_FLOAT_EQ(width, 2 * a);
    EXPECT_FLOAT_EQ(height, 66.0f);  // two lines of size + 1
    // Without a limit nothing wraps.
    m_font.SetWrapWidth(Font::kNoWrap);
    const std::u16string longLine(400, u'A');
    // The height is measured again with the limit removed: 400 letters stay on one line of 33.
    m_font.MeasureText(longLine.c_str(), &width, &height, m_font.MeasureParam(), false);
    EXPECT_FLOAT_EQ(height, 33.0f);
    EXPECT_FLOAT_EQ(Quads(Layout(longLine.c_str())).back().topLeft.y, 0.0f);
}

// Measuring works from advances alone and must not rasterise glyphs or fill atlas pages, which the
// glyph count at the end confirms.
TEST_F(FontTest, MeasuringUsesLineHeightAndLetterSpacingButNotTheCache) {
    m_font.SetLetterSpacing(3.0f);
    struct Case {
        const char16_t* text;
        bool stopAtBreak;
        float width;   // in advances of 'A' plus letter spacings
        int lines;
    };
    // The spacing after the last letter counts as well, so a single A measures its advance plus 3.
    const float a = Advance(u'A') + 3.0f;
    // Empty text still has the height of one line, and an empty line in the middle counts too: A,
    // nothing, A is 3 * 33 = 99 high. With stopAtBreak set, the text after the line feed adds
    // neither width nor height.
    const Case kCases[] = {
        {u"", false, 0, 1},           {u"A", false, a, 1},          {u"AA\nA", false, 2 * a, 2},
        {u"AA\nAAA", true, 2 * a, 1}, {u"A\n\nA", false, a, 3},
    };
    for (const Case& c : kCases) {
        // Narrows each character to a char for the message, which is enough because the texts are
        // plain ASCII.
        SCOPED_TRACE(testing::Message() << c.stopAtBreak << " " << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        // Starting at -1 makes a result that was never written show up, even where 0 is expected.
        float width = -1, height = -1;
        m_font.MeasureText(c.text, &width, &height, m_font.MeasureParam(), c.stopAtBreak);
        EXPECT_FLOAT_EQ(width, c.width);
        EXPECT_FLOAT_EQ(height, 33.0f * c.lines);
    }
    EXPECT_EQ(m_font.Cache().GlyphCount(), 0u);
}

TEST_F(FontTest, ScaleAppliesToMeasuringAtOnce) {
    float width1 = 0, height1 = 0, width2 = 0, height2 = 0;
    m_font.MeasureText(u"AB", &width1, &height1, m_font.MeasureParam(), false);
    m_font.SetScale(2.0f, 2.0f);
    m_font.MeasureText(u"AB", &width2, &height2, m_font.MeasureParam(), false);
    // The doubled width is held to within one pixel, since the advances are taken at the new scale
    // and need not double exactly. The height is exact: 2 * 33 = 66.
    EXPECT_NEAR(width2, 2 * width1, 1.0f);
    EXPECT_FLOAT_EQ(height2, 66.0f);
}

// What the render thread sets for its own drawing leaves the measuring copy
// (which the main thread may be reading) alone.
TEST_F(FontTest, DrawSettersWriteOnlyTheDrawingCopy) {
    m_font.SetDrawScale(0.5f, 0.75f);
    m_font.SetDrawLetterSpacing(3.0f);
    EXPECT_EQ(m_font.DrawParam().scaleX, 0.5f);
    EXPECT_EQ(m_font.DrawParam().scaleY, 0.75f);
    EXPECT_EQ(m_font.DrawParam().letterSpacing, 3.0f);
    EXPECT_EQ(m_font.MeasureParam().scaleX, 1.0f);
    EXPECT_EQ(m_font.MeasureParam().letterSpacing, 0.0f);
}

TEST(FontCreateTest, RefusedRequestsLeaveNothingMade) {
    // trace is a piece of the message that the refusal has to log, so a request refused for
    // another reason does not pass.
    struct Case {
        const char* name;
        const char16_t* file;
        const char16_t* face;
        int32_t size;
        const char* trace;
    };
    // The long face name has 26 + 6 = 32 characters, one more than the limit.
    const Case kCases[] = {
        {"missing file", u"font/missing.ttf", u"", 32, "cannot open font/missing.ttf"},
        {"face name too long", u"", u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef", 32, "longer than 31 characters"},
        {"unknown face", u"", u"No Such Face", 32, "no font for \"No Such Face\""},
        {"zero size", u"", u"", 0, "no font for"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh capture per case keeps an earlier case's message from satisfying this one.
        testsupport::TraceCapture trace;
        Font font;
        Font::InitParam param;
        param.file = c.file;
        param.face = c.face;
        param.size = c.size;
        EXPECT_FALSE(font.Create(param));
        EXPECT_FALSE(font.IsCreated());
        EXPECT_TRUE(trace.Contains(c.trace));
        // A refused Create must not leave an atlas page behind either.
        EXPECT_EQ(font.Cache().PageCount(), 0u);
    }
}

// On the null device: setters reach the drawing copy through the ring, and
// DrawText draws one call per batch with the page bound.
class FontDeviceTest : public devicetest::DeviceFixture {
protected:
    // The device has to exist before Create, which makes the font's materials, buffers and
    // samplers on it.
    void SetUp() override {
        DeviceFixture::SetUp();
        Font::InitParam param;
        param.size = 32;
        ASSERT_TRUE(m_font.Create(param));
    }
    void TearDown() override {
        // The font owns GPU objects, so it lets go of them while the device is still there.
        m_font.Release();
        DeviceFixture::TearDown();
    }
    Font m_font;
};

// A setter changes the measuring copy at once and queues the same change for the drawing copy. The
// test looks at both sides before and after the queue has run.
TEST_F(FontDeviceTest, SettersReachTheDrawingCopyInQueueOrder) {
    m_font.SetScale(1.5f, 2.0f);
    m_font.SetWrapWidth(300);
    const float black[4] = {0, 0, 0, 1};
    m_font.PushBorder(Font::kMaterialBordered, black, 3.0f);
    EXPECT_EQ(m_font.MeasureParam().scaleY, 2.0f);
    EXPECT_EQ(m_font.MeasureParam().wrapWidth, 300u);
    // Nothing of it reaches the drawing side before the ring is published.
    EXPECT_EQ(m_font.DrawParam().scaleX, 1.0f);
    EXPECT_EQ(m_font.MaterialIndex(), Font::kMaterialPlain);
    // Publish hands the queued commands to the render thread and WaitIdle waits until they have
    // run. Only then may this thread read the drawing copy.
    Dev().Ring().Publish();
    Dev().WaitIdle();
    EXPECT_EQ(m_font.DrawParam().scaleX, 1.5f);
    EXPECT_EQ(m_font.DrawParam().scaleY, 2.0f);
    EXPECT_EQ(m_font.DrawParam().wrapWidth, 300u);
    EXPECT_EQ(m_font.MaterialIndex(), Font::kMaterialBordered);
    EXPECT_EQ(m_font.BorderWidth(), 3.0f);
}

TEST_F(FontDeviceTest, DrawTextDrawsOneCallPerBatch) {
    // The test draws from its own thread with the immediate context, so the render thread must
    // have finished with it first.
    Dev().WaitIdle();
    xgl::gs::Context context;
    context.Begin(Dev(), Dev().GetGpuDevice(), Dev().GetImmediateContext(), Dev().GetDynamicVertexBuffer(),
                  Dev().GetDynamicIndexBuffer());
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    m_font.BeginDraw(context);
    // Cleared after BeginDraw, so the check below sees only what the empty string causes, which
    // must be no device call at all.
    Null().ClearCallLog();
    m_font.DrawText(context, identity, white, u"");
    EXPECT_TRUE(Null().CallLog().empty());
    // The same letter 600 times: one new glyph, hence one atlas upload, but two batches.
    const std::u16string text(600, u'A');
    m_font.DrawText(context, identity, white, text.c_str());
    std::vector<std::string> draws, copies;
    for (const std::string& call : Null().CallLog()) {
        if (call.rfind("Draw(", 0) == 0) draws.push_back(call);
        if (call.rfind("CopyResource", 0) == 0) copies.push_back(call);
    }
    ASSERT_EQ(draws.size(), 2u);
    // The vertex counts of the two batches: 512 * 6 = 3072 and 88 * 6 = 528.
    EXPECT_NE(draws[0].find("3072"), std::string::npos) << draws[0];
    EXPECT_NE(draws[1].find("528"), std::string::npos) << draws[1];
    EXPECT_EQ(copies.size(), 1u) << "the page is uploaded once, when the glyph was new";
    // Stage 4 is the pixel stage, called kPixel further down. The atlas page stays bound there
    // after the draw, until EndDraw clears the slot and gives up the ownership tag.
    EXPECT_FALSE(context.BoundResource(4, 0).Holds(nullptr));
    m_font.EndDraw(context);
    EXPECT_TRUE(context.BoundResource(4, 0).Holds(nullptr));
    EXPECT_EQ(context.ownerTag, xgl::gs::Context::kNoOwner);
    context.End();
}


namespace gpu = pal::gpu;

// The GPU objects of a font on a device: two materials with both passes,
// the font's own bindings declared unbound in the share, three samplers.
TEST_F(FontDeviceTest, CreateMakesMaterialsSamplersAndBuffers) {
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Font::MaterialSlot& slot = m_font.GetMaterialSlot(i);
        ASSERT_TRUE(slot.material.IsCreated());
        for (const Font::MaterialSlot::Pass& pass : slot.passes) {
            // Lookups return a negative index when a name is not found, so a result of 0 or more
            // means that the pass was resolved.
            EXPECT_GE(pass.technique, 0);
            EXPECT_NE(pass.vertexDecl.Native(), nullptr);
        }
        EXPECT_NE(slot.passes[0].technique, slot.passes[1].technique);
        EXPECT_GE(slot.view, 0);
        EXPECT_GE(slot.viewInverse, 0);
        EXPECT_GE(slot.projection, 0);
        EXPECT_GE(slot.viewProjection, 0);
        EXPECT_GE(slot.material.FindTechnique("ZPass"), 0);
        const xgl::ren::MaterialProgram* program = slot.material.Program();
        const int64_t transform = program->FindConstantBuffer("xgl_transform");
        // Checked before the cast: a negative index turned into size_t would be huge and read far
        // outside the array.
        ASSERT_GE(transform, 0);
        // kKindNone leaves a binding to the font, which sets the transform, the sampler and the
        // atlas page itself. xgl_system is kKindOwn here because no share was passed in; the last
        // test gives it a shared one.
        EXPECT_EQ(program->constantBuffers[static_cast<size_t>(transform)].kind, xgl::ren::kKindNone);
        const int64_t system = program->FindConstantBuffer("xgl_system");
        ASSERT_GE(system, 0);
        EXPECT_EQ(program->constantBuffers[static_cast<size_t>(system)].kind, xgl::ren::kKindOwn);
        EXPECT_EQ(program->samplers[static_cast<size_t>(program->FindSampler(xgl::kFontSampler))].kind,
                  xgl::ren::kKindNone);
        EXPECT_EQ(program->textures[static_cast<size_t>(program->FindTexture(xgl::kFontTexture))].kind,
                  xgl::ren::kKindNone);
    }
    // The transform is one matrix of 16 floats, 64 bytes. The parameter block is 12 floats, 48
    // bytes: the text colour first, then the border colour, then the border width at index 8.
    EXPECT_EQ(m_font.TransformBuffer().Current()->byteWidth, 64u);
    EXPECT_EQ(m_font.ParamBuffer().Current()->byteWidth, 48u);

    struct Case {
        uint32_t index;
        gpu::Filter filter;
        uint32_t anisotropy;
    };
    const Case kCases[] = {{Font::kSamplerPoint, gpu::Filter::MinMagMipPoint, 1},
                           {Font::kSamplerLinear, gpu::Filter::MinMagMipLinear, 1},
                           {Font::kSamplerAnisotropic, gpu::Filter::Anisotropic, 16}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        ASSERT_NE(m_font.Sampler(c.index).Native(), nullptr);
        gpu::SamplerDesc desc;
        m_font.Sampler(c.index).Native()->GetDesc(&desc);
        EXPECT_EQ(desc.Filter, c.filter);
        EXPECT_EQ(desc.MaxAnisotropy, c.anisotropy);
        EXPECT_EQ(desc.AddressU, gpu::AddressMode::Wrap);
        EXPECT_EQ(desc.AddressV, gpu::AddressMode::Wrap);
        EXPECT_EQ(desc.AddressW, gpu::AddressMode::Wrap);
        // The full float range leaves the choice of mip level unclamped.
        EXPECT_EQ(desc.MinLOD, -FLT_MAX);
        EXPECT_EQ(desc.MaxLOD, FLT_MAX);
    }
    EXPECT_EQ(m_font.SamplerIndex(), Font::kSamplerLinear);
}

// Drawing on the null device: the buffers hold the transposed transform and
// the colours, the per-view block the screen projection; the state set-up
// runs once per material, and EndDraw leaves nothing of the font bound.
class FontDrawTest : public FontDeviceTest {
protected:
    void SetUp() override {
        FontDeviceTest::SetUp();
        // As in the batch test, the render thread must be done before this thread begins a context
        // on the immediate context.
        Dev().WaitIdle();
        m_context.Begin(Dev(), Dev().GetGpuDevice(), Dev().GetImmediateContext(), Dev().GetDynamicVertexBuffer(),
                        Dev().GetDynamicIndexBuffer());
        // The projection is built from the viewport, so these sizes are where the 640 and 360 in
        // the tests below come from.
        gpu::Viewport viewport;
        viewport.Width = 640;
        viewport.Height = 360;
        m_context.SetViewport(viewport);
    }
    // The context ends first, because the base class then releases the font and the device it was
    // drawing with.
    void TearDown() override {
        m_context.End();
        FontDeviceTest::TearDown();
    }
    // Reads the bytes the null device holds for the buffer's current version. They are copied with
    // memcpy because a byte vector may not simply be read as floats.
    std::vector<float> Contents(const xgl::gs::ConstantBuffer& buffer) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(Null().ReadContents(buffer.Current()->buffer.Get(), 0, &bytes));
        std::vector<float> floats(bytes.size() / 4);
        std::memcpy(floats.data(), bytes.data(), floats.size() * 4);
        return floats;
    }
    // Counts the logged calls that start with the prefix, so an opening bracket in it rules out
    // longer call names.
    size_t CountCalls(const char* prefix) {
        size_t n = 0;
        for (const std::string& call : Null().CallLog()) n += call.rfind(prefix, 0) == 0;
        return n;
    }
    // Vertices of every draw call since the log was cleared.
    std::vector<uint32_t> DrawCounts() {
        // substr(5) skips "Draw(", and stoul stops at the first character that is not a digit, so
        // the first argument, the vertex count, is what gets stored.
        std::vector<uint32_t> counts;
        for (const std::string& call : Null().CallLog())
            if (call.rfind("Draw(", 0) == 0) counts.push_back(static_cast<uint32_t>(std::stoul(call.substr(5))));
        return counts;
    }

    xgl::gs::Context m_context;
};

TEST_F(FontDrawTest, DrawTextFillsTheBuffersAndSetsUpOncePerMaterial) {
    m_font.BeginDraw(m_context);
    // Scales by 2 and 3 and moves by 10 and 20. The translation sits in elements 12 and 13 here
    // and, once transposed, in elements 3 and 7 of the buffer.
    const float transform[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1};
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    Null().ClearCallLog();
    m_font.DrawText(m_context, transform, color, u"AB");
    const std::vector<float> world = Contents(m_font.TransformBuffer());
    ASSERT_EQ(world.size(), 16u);
    EXPECT_EQ(world[0], 2.0f);
    EXPECT_EQ(world[5], 3.0f);
    EXPECT_EQ(world[3], 10.0f);  // the translation row arrives as the last column
    EXPECT_EQ(world[7], 20.0f);
    EXPECT_EQ(world[12], 0.0f);
    std::vector<float> params = Contents(m_font.ParamBuffer());
    ASSERT_EQ(params.size(), 12u);
    EXPECT_EQ(std::vector<float>(params.begin(), params.begin() + 4), std::vector<float>(color, color + 4));

    // The projection maps the viewport's corners to (-1, 1) and (1, -1).
    const Font::MaterialSlot& plain = m_font.GetMaterialSlot(0);
    float viewProjection[16];
    ASSERT_TRUE(plain.material.GetParameter(plain.viewProjection, viewProjection, sizeof(viewProjection)));
    // In x, 0 gives -1 and 640 gives 640 * 2 / 640 - 1 = 1. In y, 0 gives 1 and 360 gives -1, so y
    // grows downwards on the screen.
    EXPECT_FLOAT_EQ(viewProjection[0], 2.0f / 640);
    EXPECT_FLOAT_EQ(viewProjection[5], -2.0f / 360);
    EXPECT_FLOAT_EQ(viewProjection[3], -1.0f);
    EXPECT_FLOAT_EQ(viewProjection[7], 1.0f);
    const size_t shadersAtFirst = CountCalls("SetShader(");
    // At least a vertex and a pixel shader have to be set.
    EXPECT_GE(shadersAtFirst, 2u);
    EXPECT_EQ(CountCalls("IASetInputLayout"), 1u);
    EXPECT_EQ(m_context.ownerTag, Font::kOwnerTag);

    Null().ClearCallLog();
    // Another string with the same material redoes neither shaders nor input layout; the new
    // glyphs alone do not call for a set-up.
    m_font.DrawText(m_context, transform, color, u"CD");
    EXPECT_EQ(CountCalls("SetShader("), 0u) << "same material: no second set-up";
    EXPECT_EQ(CountCalls("IASetInputLayout"), 0u);

    const float red[4] = {1, 0, 0, 1};
    // SetBorder acts on the drawing side directly, without the ring, so the next string already
    // uses the bordered material and needs a new set-up.
    m_font.SetBorder(Font::kMaterialBordered, red, 3.0f);
    Null().ClearCallLog();
    m_font.DrawText(m_context, transform, color, u"EF");
    EXPECT_GE(CountCalls("SetShader("), 2u);
    EXPECT_EQ(CountCalls("IASetInputLayout"), 1u);
    params = Contents(m_font.ParamBuffer());
    // Elements 4 to 7 are the border colour and element 8 is the border width.
    EXPECT_EQ(std::vector<float>(params.begin() + 4, params.begin() + 9), (std::vector<float>{1, 0, 0, 1, 3.0f}));

    // Everything the font bound has to be cleared again, on the vertex stage as well as the pixel
    // stage, so that later drawing does not inherit it.
    m_font.EndDraw(m_context);
    constexpr uint32_t kVertex = 0, kPixel = 4;
    EXPECT_TRUE(m_context.BoundConstantBuffer(kVertex, 0).Holds(nullptr));
    EXPECT_TRUE(m_context.BoundConstantBuffer(kVertex, 1).Holds(nullptr));
    EXPECT_TRUE(m_context.BoundConstantBuffer(kPixel, 2).Holds(nullptr));
    EXPECT_TRUE(m_context.BoundResource(kPixel, 0).Holds(nullptr));
    EXPECT_TRUE(m_context.BoundSampler(kPixel, 0).Holds(nullptr));
}

TEST_F(FontDrawTest, DrawFormatFormatsTranslatesAndCutsLongText) {
    const float white[4] = {1, 1, 1, 1};
    m_font.BeginDraw(m_context);
    Null().ClearCallLog();
    m_font.DrawFormat(m_context, 12.0f, 34.0f, white, u"%d-%ls", 42, u"AB");
    // The formatted text is 42-AB, five characters and so 30 vertices.
    EXPECT_EQ(DrawCounts(), std::vector<uint32_t>{5 * 6});
    const std::vector<float> world = Contents(m_font.TransformBuffer());
    EXPECT_EQ(world[3], 12.0f);
    EXPECT_EQ(world[7], 34.0f);
    EXPECT_EQ(world[0], 1.0f);

    // 3000 characters are cut at 2047: three full batches and 511 more.
    const std::u16string longText(3000, u'A');
    const float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    Null().ClearCallLog();
    m_font.DrawFormatTransform(m_context, transform, white, u"%ls", longText.c_str());
    EXPECT_EQ(DrawCounts(), (std::vector<uint32_t>{3072, 3072, 3072, 511 * 6}));
    // The given transform is used whole; its x translation, element 12 above, arrives transposed
    // at index 3.
    EXPECT_EQ(Contents(m_font.TransformBuffer())[3], 5.0f);
    m_font.EndDraw(m_context);
}

// A caller's camera (a menu's perspective space) replaces the pixel
// projection, also after a string of another camera was drawn.
TEST_F(FontDrawTest, ACallersCameraReplacesThePixelProjection) {
    const float white[4] = {1, 1, 1, 1};
    m_font.BeginDraw(m_context);
    // This string sets the material up with the pixel projection. The second BeginDraw must
    // therefore get new matrices uploaded even though the material has not changed.
    m_font.DrawFormat(m_context, 0, 0, white, u"x");
    tpk::mt::Matrix view = tpk::mt::kIdentityMatrix;
    view.m[3][2] = -10.0f;
    tpk::mt::Matrix projection;
    tpk::mt::Matrix::PerspectiveFov(projection, 1.0f, 16.0f / 9.0f, 0.01f, 4000.0f);
    m_font.BeginDraw(m_context, view, projection);
    m_font.DrawFormat(m_context, 0, 0, white, u"y");
    const Font::MaterialSlot& plain = m_font.GetMaterialSlot(0);
    float uploaded[16];
    ASSERT_TRUE(plain.material.GetParameter(plain.projection, uploaded, sizeof(uploaded)));
    // Stored transposed: row r, column c at c * 4 + r.
    EXPECT_FLOAT_EQ(uploaded[0], projection.m[0][0]);
    EXPECT_FLOAT_EQ(uploaded[14], projection.m[2][3]);
    ASSERT_TRUE(plain.material.GetParameter(plain.view, uploaded, sizeof(uploaded)));
    // Row 3, column 2 of the view is stored at 2 * 4 + 3 = 11.
    EXPECT_FLOAT_EQ(uploaded[11], -10.0f);
    m_font.EndDraw(m_context);
}

// A caller's share: a shared per-view block receives the font's matrices.
TEST_F(FontDrawTest, MaterialsJoinTheCallersShare) {
    auto share = tpk::ut::MakeShared<xgl::ren::MaterialShare>();
    // Declared before Create, so the font finds a shared block under this name and uses it in
    // place of one of its own.
    share->AddConstantBuffer("xgl_system", xgl::ren::kKindShared, 576);
    Font font;
    Font::InitParam param;
    param.size = 18;
    param.materialShare = share;
    ASSERT_TRUE(font.Create(param));
    EXPECT_EQ(font.Share(), share.Get());
    // Create has added the font's own binding to the caller's share, marked as one the font sets
    // itself.
    EXPECT_EQ(share->FindConstantBuffer("xgl_transform")->kind, xgl::ren::kKindNone);
    const float white[4] = {1, 1, 1, 1};
    font.BeginDraw(m_context);
    font.DrawFormat(m_context, 0, 0, white, u"x");
    font.EndDraw(m_context);
    float projection[16];
    // The projection is read from byte 128 of the shared block, which shows that the matrices went
    // there and not into a private buffer.
    ASSERT_TRUE(share->FindConstantBuffer("xgl_system")->constantBuffer->Read(128, projection, sizeof(projection)));
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 640);
    EXPECT_FLOAT_EQ(projection[5], -2.0f / 360);
    // This font is local to the test, so the fixture's TearDown does not release it; it has to go
    // while the context and the device are still up.
    font.Release();
}

}  // namespace
