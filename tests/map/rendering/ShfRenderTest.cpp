// The terrain: the height-field file's byte order and checks, the shared
// block mesh (levels, strips, stitched lists), and the blocks the renderer
// makes from a file (level of detail, constants, layer slots, boxes), on the
// CPU side without a device, and the level a block picks on the null device
// whether it draws or only keeps account.
#include "map/rendering/ShfRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "framework/scene/SceneCamera.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "map/rendering/ShfMesh.h"
#include "map/rendering/ShfbFile.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/map/ShfbWriter.h"

namespace {

using map::ShfRender;
using map::ShfbHeader;

// A field of n x m cells per block, bx x bz blocks, cell size `cell`; two
// layers (grass, rock) and a third without textures; every block lists the
// layers given.
datakit::ShfbSpec Field(int32_t n, int32_t m, int32_t bx, int32_t bz, float cell = 1.0f,
                        std::vector<uint32_t> layers = {0, 1}) {
    datakit::ShfbSpec spec;
    spec.width = static_cast<uint32_t>(bx * n + 1);
    spec.depth = static_cast<uint32_t>(bz * m + 1);
    spec.cellX = spec.cellZ = cell;
    for (uint32_t z = 0; z < spec.depth; ++z)
        for (uint32_t x = 0; x < spec.width; ++x) {
            spec.heights.push_back(static_cast<float>((x * 7 + z * 3) % 11));
            spec.materialIndices.push_back(static_cast<uint16_t>(x % 2));
        }
    spec.materials = {datakit::ShfbMaterialDocument(1), datakit::ShfbMaterialDocument(2), std::nullopt};
    spec.names = {u"grass", u"rock", u"rock_n", u"loose"};
    datakit::ShfbTextureSpec grass;
    grass.nameIndex = 0;
    grass.mipBias = -0.5f;
    grass.scale[0] = 0.25f;
    grass.scale[1] = 0.5f;
    datakit::ShfbTextureSpec rock;
    rock.nameIndex = 1;
    rock.translation[0] = 3.0f;
    datakit::ShfbTextureSpec rockNormal;
    rockNormal.nameIndex = 2;
    rockNormal.rotation[1] = 90.0f;
    datakit::ShfbTextureSpec loose;
    loose.nameIndex = 3;
    spec.layers = {{{grass}, {}}, {{rock, loose}, {rockNormal}}};
    datakit::ShfbTileBlocks(spec, n, m, layers);
    for (size_t i = 0; i < spec.blocks.size(); ++i) spec.blocks[i].words = {uint32_t(i), 1, 2, 3};
    spec.pairs = {1, 2, 3, 4};
    spec.shorts = {5, 6, 7};
    spec.reserved[0] = 11;
    datakit::ShfbGrowSpec grow;
    grow.divisions = 2;
    grow.entries.push_back({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    grow.grid.assign(size_t(spec.width - 1) * 2 * (spec.depth - 1) * 2 * 2, 0xFF);
    spec.grow = grow;
    return spec;
}

std::vector<uint8_t> Slices(std::vector<std::pair<std::u16string, int32_t>> slices) {
    return datakit::ShfbSliceDocument(slices);
}

TEST(ShfbFileTest, ABigEndianTwinReadsLikeTheNativeFileAndASecondSwapChangesNothing) {
    const datakit::ShfbSpec spec = Field(8, 8, 2, 2);
    datakit::ShfbSpec bigSpec = spec;
    for (auto& doc : bigSpec.materials)
        if (doc) doc = datakit::ShfbMaterialDocument(doc == spec.materials[0] ? 1 : 2, datakit::Endian::Big);
    const std::vector<uint8_t> native = datakit::WriteShfb(spec);
    std::vector<uint8_t> big = datakit::WriteShfb(bigSpec, datakit::Endian::Big);
    ASSERT_EQ(native.size(), big.size());
    ASSERT_NE(native, big);
    EXPECT_EQ(ShfbHeader::Check(big.data(), big.size(), true), nullptr);
    ShfbHeader::SwapEndian(big.data(), big.size());
    // Embedded documents convert themselves when attached: compare around them.
    std::vector<uint8_t> nativeCopy = native;
    ShfbHeader::SwapEndian(nativeCopy.data(), nativeCopy.size());
    EXPECT_EQ(nativeCopy, native);
    const map::ShfbView view(big.data(), big.size());
    const map::ShfbView expected(native.data(), native.size());
    EXPECT_EQ(std::memcmp(&view.Header(), &expected.Header(), sizeof(ShfbHeader)), 0);
    for (size_t at = 0; at < native.size(); ++at) {
        // Bytes of the two parameter documents differ by their own order.
        const size_t docs = expected.Header().layerOffset + 3 * sizeof(map::ShfbLayerRecord);
        if (at >= docs && at < docs + 2 * spec.materials[0]->size() + 8) continue;
        ASSERT_EQ(big[at], native[at]) << "byte " << at;
    }
    size_t length = 0;
    const char16_t* name = view.Name(2, &length);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name, length), u"rock_n");
    const std::vector<uint8_t> once = big;
    ShfbHeader::SwapEndian(big.data(), big.size());
    EXPECT_EQ(big, once);
}

// Twice the signed area of a triangle in (column, row) units.
int64_t Cross(int32_t n, uint16_t a, uint16_t b, uint16_t c) {
    auto col = [n](uint16_t v) { return int64_t{v % (n + 1)}; };
    auto row = [n](uint16_t v) { return int64_t{v / (n + 1)}; };
    return (col(b) - col(a)) * (row(c) - row(a)) - (row(b) - row(a)) * (col(c) - col(a));
}

bool Inside(int32_t n, const uint16_t* t, double x, double z) {
    double s[3];
    for (int i = 0; i < 3; ++i) {
        const uint16_t a = t[i], b = t[(i + 1) % 3];
        const double ax = a % (n + 1), az = a / (n + 1), bx = b % (n + 1), bz = b / (n + 1);
        s[i] = (bx - ax) * (z - az) - (bz - az) * (x - ax);
    }
    return (s[0] > 0 && s[1] > 0 && s[2] > 0) || (s[0] < 0 && s[1] < 0 && s[2] < 0);
}

TEST(ShfMeshTest, EightByEightHasFourLevelsWhoseListsCoverTheBlockOnceWithOneWinding) {
    constexpr int32_t kN = 8;
    const std::vector<map::ShfLodIndices> levels = map::ShfBuildLodIndices(kN, kN);
    ASSERT_EQ(levels.size(), 4u);
    // Level 0: 8 rows of 18 indices joined by 7 restarts.
    const std::vector<uint16_t>& strip = levels[0].strip;
    ASSERT_EQ(strip.size(), 8u * 18u + 7u);
    for (size_t row = 1; row < 8; ++row) EXPECT_EQ(strip[row * 19 - 1], 0xFFFF) << row;
    EXPECT_EQ((std::vector<uint16_t>(strip.begin(), strip.begin() + 4)), (std::vector<uint16_t>{0, 9, 1, 10}));
    // The one-cell level keeps only its strip.
    EXPECT_EQ(levels[3].strip, (std::vector<uint16_t>{0, 72, 8, 80}));
    for (uint32_t mask = 0; mask < 16; ++mask) EXPECT_TRUE(levels[3].lists[mask].empty()) << mask;
    EXPECT_EQ(levels[1].lists[15].size(), 24u * 3u);
    EXPECT_EQ(levels[1].lists[1].size(), 30u * 3u);
    EXPECT_TRUE(levels[1].lists[0].empty());

    const int64_t winding = Cross(kN, strip[0], strip[1], strip[2]) > 0 ? 1 : -1;
    for (uint32_t l = 0; l < 3; ++l)
        for (uint32_t mask = 1; mask < 16; ++mask) {
            SCOPED_TRACE(testing::Message() << "level " << l << " mask " << mask);
            const std::vector<uint16_t>& list = levels[l].lists[mask];
            ASSERT_FALSE(list.empty());
            ASSERT_EQ(list.size() % 3, 0u);
            int64_t area = 0;
            for (size_t t = 0; t < list.size(); t += 3) {
                const int64_t cross = Cross(kN, list[t], list[t + 1], list[t + 2]);
                ASSERT_EQ(cross > 0 ? 1 : -1, winding) << "triangle " << t / 3;
                area += cross * winding;
            }
            EXPECT_EQ(area, 2 * kN * kN);
            // Points off every grid line and diagonal: each in one triangle.
            for (int32_t r = 0; r < kN; ++r)
                for (int32_t c = 0; c < kN; ++c)
                    for (double dz : {0.13, 0.61})
                        for (double dx : {0.29, 0.83}) {
                            int hits = 0;
                            for (size_t t = 0; t < list.size(); t += 3) hits += Inside(kN, &list[t], c + dx, r + dz);
                            ASSERT_EQ(hits, 1) << "point " << c + dx << "," << r + dz;
                        }
            // A stitched edge leaves out its on-edge vertices at odd steps.
            const int32_t s = 1 << l;
            std::set<uint16_t> used(list.begin(), list.end());
            if (mask & 1u) {
                for (int32_t p = s; p < kN; p += 2 * s) EXPECT_EQ(used.count(uint16_t(p * (kN + 1))), 0u) << p;
            }
        }
}

TEST(ShfMeshTest, GridVerticesAreTruncatedSinglePrecisionFractions) {
    const std::vector<uint16_t> grid = map::ShfGridVertices(8, 16);
    ASSERT_EQ(grid.size(), 2u * 9u * 17u);
    EXPECT_EQ(grid[2], 8191);                  // 1/8 x 65535 = 8191.875
    EXPECT_EQ(grid[2 * 8], 65535);             // column N
    EXPECT_EQ(grid[2 * 9 + 1], 4095);          // row 1 of 16 = 4095.9375
    EXPECT_EQ(grid[2 * (16 * 9 + 8) + 1], 65535);
}

// A renderer set up from a file without a device, a manager or resources.
struct Terrain {
    std::vector<uint8_t> file, cols, norm;
    ShfRender render{nullptr, nullptr};
    bool ok = false;
    explicit Terrain(const datakit::ShfbSpec& spec, bool withIndex = true) : file(datakit::WriteShfb(spec)) {
        if (withIndex) {
            cols = Slices({{u"grass", 0}, {u"rock", 0x101}});
            norm = Slices({{u"rock_n", 4}});
        }
        ok = render.Setup(u"Map/Ground", file.data(), file.size(), cols.empty() ? nullptr : cols.data(), cols.size(),
                          norm.empty() ? nullptr : norm.data(), norm.size(), tpk::mt::kIdentityMatrix);
    }
};

TEST(ShfRenderTest, LevelAndStitchingFollowTheHorizontalDistanceBands) {
    struct Case {
        float distance;
        int32_t level;
        uint32_t mask;
    };
    // Bands end at 200, 328, 456, 584, 712; at 712 the neighbours beyond x - 64
    // and along z lie past the band.
    const Case kCases[] = {{150.0f, 0, 1}, {500.0f, 3, 0}, {712.0f, 4, 13}, {713.0f, 5, 0}, {5000.0f, 5, 0}};
    Terrain t(Field(64, 64, 1, 1));
    ASSERT_TRUE(t.ok);
    ASSERT_EQ(t.render.Blocks().size(), 1u);
    ShfRender::Block& block = *t.render.Blocks()[0];
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.distance);
        for (float height : {0.0f, 400.0f}) {
            const tpk::mt::Vector& centre = block.Centre();
            block.SelectLod({centre.x + c.distance, height, centre.z, 1.0f});
            EXPECT_EQ(block.Level(), c.level);
            EXPECT_EQ(block.Mask(), c.mask);
            EXPECT_EQ(block.Cells(), 64 >> c.level);
        }
    }
}

TEST(ShfRenderTest, ShadowViewsPickTheLevelByTheViewsOwnCamera) {
    xgs::game::OcclusionCameraRecord view, sun;
    xgs::umbra::RenderSetting setting;
    setting.mainCamera = &view;
    setting.occlusionCamera = &sun;
    using Block = ShfRender::Block;
    EXPECT_EQ(Block::LodCamera(xgs::umbra::kPhaseShadow, setting), &view);
    EXPECT_EQ(Block::LodCamera(xgs::umbra::kPhaseOccluder, setting), &view);
    EXPECT_EQ(Block::LodCamera(xgs::umbra::kPhaseOpaque, setting), nullptr);
    setting.mainCamera = nullptr;
    EXPECT_EQ(Block::LodCamera(xgs::umbra::kPhaseShadow, setting), &sun);
    EXPECT_EQ(Block::LodCamera(xgs::umbra::kPhaseOccluder, setting), nullptr);
}

// The ground drawn on the null device, and kept account of where no view is
// shown: the same level picked by the same camera, nothing drawn.
class ShfAccountTest : public deferredtest::DeviceOn {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start("null"));
        ASSERT_TRUE(xgl::ren::DeferredRenderSystem::Utility::Create());
    }
    void TearDown() override {
        Dev().WaitIdle();
        xgl::ren::DeferredRenderSystem::Release();
        DeviceOn::TearDown();
    }
};

TEST_F(ShfAccountTest, AccountingPicksTheLevelRenderPicksAndDrawsNothing) {
    Terrain t(Field(64, 64, 1, 1));
    ASSERT_TRUE(t.ok);
    ShfRender::Block& block = *t.render.Blocks()[0];
    xgs::game::OcclusionCameraRecord view;
    xgs::umbra::RenderSetting setting;
    setting.mainCamera = &view;
    auto placeAt = [&](float distance) {
        const tpk::mt::Vector& centre = block.Centre();
        view.cameraToCell.SetRow(3, {centre.x + distance, 0.0f, centre.z, 1.0f});
    };
    placeAt(500.0f);
    Null().ClearCallLog();
    OnRenderThread([&](xgl::gs::Context& context) { block.Render(context, xgs::umbra::kPhaseOccluder, setting); });
    ASSERT_EQ(Calls({"DrawIndexed("}).size(), 1u) << "the ground draws on this device";
    ASSERT_EQ(block.Level(), 3);
    struct Case {
        const char* name;
        xgs::umbra::RenderPhase phase;
        float distance;
        int32_t level;
    };
    // The opaque phase draws the level its view's occluder pass picked.
    const Case kCases[] = {{"occluder, near", xgs::umbra::kPhaseOccluder, 150.0f, 0},
                           {"opaque keeps it", xgs::umbra::kPhaseOpaque, 500.0f, 0},
                           {"shadow, by the view's camera", xgs::umbra::kPhaseShadow, 500.0f, 3}};
    Null().ClearCallLog();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        placeAt(c.distance);
        OnRenderThread([&](xgl::gs::Context& context) { block.Account(context, c.phase, setting); });
        EXPECT_EQ(block.Level(), c.level);
    }
    EXPECT_TRUE(Null().CallLog().empty());
}

float ConstantFloat(const uint8_t (&c)[ShfRender::kConstantBytes], size_t byte) {
    float v;
    std::memcpy(&v, c + byte, 4);
    return v;
}

TEST(ShfRenderTest, TheConstantBlockCarriesStepLayersAndTheirTransforms) {
    Terrain t(Field(64, 64, 2, 1, 1.0f, {0, 1, 2}));
    ASSERT_TRUE(t.ok);
    ASSERT_EQ(t.render.Blocks().size(), 2u);
    ShfRender::Block& block = *t.render.Blocks()[1];
    uint8_t c[ShfRender::kConstantBytes];
    block.SelectLod(block.Centre());
    block.FillConstants(c);
    EXPECT_EQ(ConstantFloat(c, 32), 0.015625f);
    block.SelectLod({block.Centre().x + 5000.0f, 0.0f, block.Centre().z, 1.0f});
    block.FillConstants(c);
    EXPECT_EQ(ConstantFloat(c, 32), 0.5f);
    EXPECT_EQ(ConstantFloat(c, 0), 64.0f);
    // The corner of block (1, 0) and the sample counts.
    EXPECT_EQ(ConstantFloat(c, 16), 64.0f);
    EXPECT_EQ(ConstantFloat(c, 20), 5.0f);  // heights run 0 to 10
    EXPECT_EQ(ConstantFloat(c, 48), 129.0f);
    EXPECT_EQ(ConstantFloat(c, 52), 65.0f);
    uint32_t count;
    std::memcpy(&count, c + 2112, 4);
    EXPECT_EQ(count, 3u);

    // Layer 0: grass at slice 0, no normal texture: identity columns.
    const uint8_t* slot0 = c + 64;
    EXPECT_EQ(slot0[0], 0);
    EXPECT_EQ(slot0[1], 0xFF);
    EXPECT_EQ(slot0[2], 0xFF);
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ConstantFloat(c, 64 + 4 * (20 + i)), identity[i]) << i;
    // Grass's transform: u = x / 4, v = z / 2 (X turned by -90 degrees).
    const float u[4] = {0.25f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(ConstantFloat(c, 64 + 4 * (4 + i)), u[i], 1e-6f) << i;
    EXPECT_NEAR(ConstantFloat(c, 64 + 4 * 10), 0.5f, 1e-6f);  // m21
    // Layer 1: rock at the low byte of its value; "loose" is no key of the
    // index; the normal slice and rock_n's matrix.
    const uint8_t* slot1 = c + 64 + 128;
    EXPECT_EQ(slot1[0], 0x01);
    EXPECT_EQ(slot1[1], 0xFF);
    EXPECT_EQ(slot1[2], 4);
    EXPECT_EQ(slot1[3], 0xFF);
    EXPECT_EQ(ConstantFloat(c, 64 + 128 + 4 * 7), 3.0f);  // translation x in column 0
    // Layer 2 has no textures at all.
    EXPECT_EQ(c[64 + 256], 0xFF);
    EXPECT_EQ(ConstantFloat(c, 64 + 256 + 4 * 20), 1.0f);
}

TEST(ShfRenderTest, LayerTransformTurnsXZYThenXByMinusNinetyThenScales) {
    map::ShfbLayerTexture t{};
    t.rotation[1] = 90.0f;
    t.scale[0] = t.scale[1] = t.scale[2] = 2.0f;
    t.translation[2] = 7.0f;
    const tpk::mt::Matrix m = ShfRender::MakeLayerTransform(t);
    // (1, 0, 0) about Y by 90 goes to (0, 0, -1), about X by -90 to (0, -1, 0), scaled.
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(m.m[0][1], -2.0f, 1e-6f);
    EXPECT_NEAR(m.m[0][2], 0.0f, 1e-6f);
    EXPECT_EQ(m.m[3][2], 7.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(ShfRenderTest, BlocksStandAtTheirRecordsWithTheBoxOfTheirHeights) {
    Terrain t(Field(32, 32, 2, 2));
    ASSERT_TRUE(t.ok);
    ASSERT_EQ(t.render.Blocks().size(), 4u);
    const ShfRender::Block& block = *t.render.Blocks()[0];
    EXPECT_EQ(block.Centre().x, 15.984375f);
    EXPECT_EQ(block.Box().m[0][0], 16.0f);
    EXPECT_EQ(block.Box().m[2][2], 16.0f);
    EXPECT_EQ(t.render.Blocks()[3]->RecordIndex(), 3u);
    EXPECT_EQ(t.render.Blocks()[3]->Centre().z, 15.984375f + 32.0f);
    // A flat block keeps a box of height 0.00001.
    datakit::ShfbSpec flat = Field(8, 8, 1, 1);
    for (float& h : flat.heights) h = 2.0f;
    datakit::ShfbTileBlocks(flat, 8, 8, {0});
    Terrain f(flat);
    ASSERT_EQ(f.render.Blocks().size(), 1u);
    EXPECT_EQ(f.render.Blocks()[0]->Box().m[1][1], 0.00001f);
    EXPECT_EQ(f.render.Blocks()[0]->Box().m[3][1], 2.0f);
    // The mip bias of the sampler: the first colour entry's, else -0.0.
    EXPECT_EQ(ShfRender::MipBias(t.render.File()), -0.5f);
}

TEST(ShfRenderTest, AFileItCannotDrawIsRefusedWithOneTraceAndNoBlock) {
    struct Case {
        const char* name;
        datakit::ShfbSpec spec;
        size_t field;  // a header word to overwrite, 0 for none
        uint32_t value;
        const char* trace;
    };
    datakit::ShfbSpec wrongFirst = Field(8, 8, 2, 1);
    wrongFirst.blocks[0].cellsX = 4;
    datakit::ShfbSpec badLayer = Field(8, 8, 1, 1, 1.0f, {0, 9});
    const Case kCases[] = {
        {"N = 12", Field(12, 12, 1, 1), 0, 0, "not a power of two"},
        {"M = 12 with N = 8", Field(8, 12, 1, 1), 0, 0, "not a multiple"},
        {"256 by 256", Field(256, 256, 1, 1), 0, 0, "past 16-bit indices"},
        {"an offset past the end", Field(8, 8, 1, 1), 0x54, 0x7FFFFFF0u, "pairs outside the file"},
        {"block records past the end", Field(8, 8, 1, 1), 0x24, 4000, "block records outside the file"},
        {"the first record disagrees", wrongFirst, 0, 0, "first block record"},
        {"a layer index past the table", badLayer, 0, 0, "layer index past"},
        {"version 2", Field(8, 8, 1, 1), 4, 2, "not a height field"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = datakit::WriteShfb(c.spec);
        if (c.field) std::memcpy(file.data() + c.field, &c.value, 4);
        testsupport::TraceCapture trace;
        ShfRender render(nullptr, nullptr);
        EXPECT_FALSE(render.Setup(u"Ground", file.data(), file.size(), nullptr, 0, nullptr, 0,
                                  tpk::mt::kIdentityMatrix));
        EXPECT_TRUE(render.Blocks().empty());
        ASSERT_EQ(trace.Lines().size(), 1u);
        EXPECT_TRUE(trace.Contains(c.trace)) << trace.Lines()[0];
    }
}

TEST(ShfRenderTest, LayersPastSixteenAndTexturesPastTwoAreLeftOut) {
    datakit::ShfbSpec spec = Field(8, 8, 1, 1);
    spec.layers[0].colors.push_back(spec.layers[1].colors[0]);
    spec.layers[0].colors.push_back(spec.layers[1].colors[0]);  // a third colour entry
    std::vector<uint32_t> many(20, 1);
    many[0] = 0;
    datakit::ShfbTileBlocks(spec, 8, 8, many);
    Terrain t(spec);
    ASSERT_TRUE(t.ok);
    ASSERT_EQ(t.render.Blocks().size(), 1u);
    uint8_t c[ShfRender::kConstantBytes];
    t.render.Blocks()[0]->FillConstants(c);
    uint32_t count;
    std::memcpy(&count, c + 2112, 4);
    EXPECT_EQ(count, 16u);
    EXPECT_EQ(c[64 + 0], 0);     // grass
    EXPECT_EQ(c[64 + 1], 0x01);  // rock, second entry
    EXPECT_EQ(c[64 + 2], 0xFF);  // the third entry does not spill into the normal bytes
    EXPECT_EQ(c[64 + 15 * 128], 0x01);
}

}  // namespace
