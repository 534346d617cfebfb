// Terrain pieces: the height-field file's checks, conversion and half
// floats, the terrain body's heights, split and materials, and the preload
// made by a map load, in the world after the load and gone at unload.
#include "map/preload/Preload_Shf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "map/loading/MapMgr.h"
#include "map/physics/RigidBody.h"
#include "map/preload/HeightFieldData.h"
#include "map/preload/MapPreloads.h"
#include "platform/physics/World.h"
#include "tests/map/MapRig.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/map/ShfbWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tests/support/TestSupport.h"

namespace {

namespace ph = pal::physics;
using map::HeightFieldData;

// The rule differs from the usual half float at exponent field 0: the word is read as a normal
// number with exponent -15 and not as a denormal, and 0x0000 alone is zero. So 0x8000 is -2^-15
// instead of minus zero. An ordinary word such as 0xC500 has exponent field 17 and fraction
// 256/1024, giving -(1.25 * 2^2) = -5.
TEST(HeightFieldDataTest, HalfFloatsFollowTheLoadersRule) {
    struct Case {
        uint16_t word;
        float value;
    };
    const Case kCases[] = {{0x0000, 0.0f}, {0x3C00, 1.0f}, {0x8000, -std::ldexp(1.0f, -15)},
                           {0xC500, -5.0f}, {0x0001, std::ldexp(1.0f + 1.0f / 1024.0f, -15)}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(HeightFieldData::HalfToFloat(c.word), c.value);
        // The writer must be the exact inverse, or the test files built with it would not hold the
        // heights their specs name.
        EXPECT_EQ(datakit::ShfbHalf(c.value), c.word);
    }
    EXPECT_TRUE(std::signbit(HeightFieldData::HalfToFloat(0x8000)));
}

// A grid of 3 samples along x and 2 along z, with the heights numbered in storage order. The
// material indices run up to 3 although the table has three entries, so sample 3 points one past
// its end. The entries cover a document with a value, one lacking the key, and no document.
datakit::ShfbSpec ThreeByTwo() {
    datakit::ShfbSpec spec;
    spec.width = 3;
    spec.depth = 2;
    spec.cellX = 2.0f;
    spec.cellZ = 4.0f;
    spec.heights = {1, 2, 3, 4, 5, 6};
    spec.materialIndices = {0, 1, 2, 3, 0, 1};
    datakit::TpoWriter noKey;
    noKey.Add(u"other", datakit::TpoNode::Int(9));
    spec.materials = {datakit::ShfbMaterialDocument(7), noKey.Write(datakit::Endian::Little), std::nullopt};
    return spec;
}

TEST(HeightFieldDataTest, SamplesRunAlongXFirstInEitherByteOrderAndConvertOnce) {
    for (datakit::Endian endian : {datakit::Endian::Little, datakit::Endian::Big}) {
        SCOPED_TRACE(endian == datakit::Endian::Big ? "big" : "little");
        datakit::ShfbSpec spec = ThreeByTwo();
        // The material documents are written with their own byte order, so document 0 is swapped
        // along with the file. Entry 1 stays little-endian in both rounds, since 0 is expected for
        // it either way.
        if (endian == datakit::Endian::Big)
            spec.materials[0] = datakit::ShfbMaterialDocument(7, datakit::Endian::Big);
        std::vector<uint8_t> file = datakit::WriteShfb(spec, endian);
        ASSERT_TRUE(HeightFieldData::ConvertByteOrder(file.data(), file.size(), u"piece"));
        const std::vector<uint8_t> once = file;
        // Conversion works in place on the file's buffer. A second call must succeed and change no
        // byte, because swapping again would undo the first.
        ASSERT_TRUE(HeightFieldData::ConvertByteOrder(file.data(), file.size(), u"piece"));
        EXPECT_EQ(file, once);
        EXPECT_EQ(HeightFieldData::Width(file.data()), 3u);
        EXPECT_EQ(HeightFieldData::Depth(file.data()), 2u);
        EXPECT_EQ(HeightFieldData::CellZ(file.data()), 4.0f);
        EXPECT_EQ(HeightFieldData::Highest(file.data()), 6.0f);
        // The index is z * width + x: the sample at x = 1, z = 1 is 1 * 3 + 1 = 4 and has height
        // 5.
        for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(HeightFieldData::Height(file.data(), i), float(i + 1)) << i;
        EXPECT_EQ(HeightFieldData::MaterialIndex(file.data(), 3), 3u);
        // The terrain body: material 7 where entry 0 is named; 0 for an
        // entry without "material", one without a document, and an index
        // past the table.
        map::TerrainBody body(file.data(), file.size(), tpk::mt::kIdentityMatrix);
        ASSERT_NE(body.Body(), nullptr);
        EXPECT_EQ(body.Materials(), (std::vector<uint32_t>{7, 0, 0, 0, 7, 0}));
    }
}

TEST(HeightFieldDataTest, ADamagedPieceIsRefusedWithOneTraceLineAndLeftAlone) {
    struct Case {
        const char* name;
        size_t field;
        uint32_t value;
        const char* trace;
    };
    // The good file is big-endian so that ConvertByteOrder has swapping to do; a late refusal
    // would then show as changed bytes.
    const std::vector<uint8_t> good = datakit::WriteShfb(ThreeByTwo(), datakit::Endian::Big);
    const Case kCases[] = {
        {"one sample wide", 8, 1, "sample grid outside"},
        {"too deep", 12, 65536, "sample grid outside"},
        {"too wide", 8, 32768, "sample grid outside"},
        {"samples past the end", 80, 0x7FFFFFF0u, "samples outside the file"},
        {"material table past the end", 64, 1000, "material table outside the file"},
        {"version 2", 4, 2, "version 2"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = good;
        // The value is stored most significant byte first to match the file: 65536 goes in as 00
        // 01 00 00. Each case starts from a fresh copy, so damage does not add up.
        for (int k = 0; k < 4; ++k) file[c.field + k] = static_cast<uint8_t>(c.value >> (24 - 8 * k));
        const std::vector<uint8_t> before = file;
        testsupport::TraceCapture trace;
        EXPECT_FALSE(HeightFieldData::ConvertByteOrder(file.data(), file.size(), u"piece"));
        // The count is taken before the TerrainBody below is built, so a trace from its
        // constructor would not matter here. The assertion also guards the Lines()[0] in the next
        // check.
        ASSERT_EQ(trace.Lines().size(), 1u);
        EXPECT_TRUE(trace.Contains(c.trace)) << trace.Lines()[0];
        // Equal bytes mean that the checks run before the first swap, so a refused piece is never
        // left half converted.
        EXPECT_EQ(file, before);
        // Building from a refused file is allowed and leaves Body() null, so callers have to test
        // it before use.
        map::TerrainBody body(file.data(), file.size(), tpk::mt::kIdentityMatrix);
        EXPECT_EQ(body.Body(), nullptr);
    }
}

TEST(TerrainBodyTest, ARayDownACellsCentreMeetsTheSplitFromXPlusOneToZPlusOne) {
    datakit::ShfbSpec spec;
    spec.cellX = 2.0f;
    spec.cellZ = 2.0f;
    // Corners (0,0) 0, (1,0) 2, (0,1) 4, (1,1) 10: the split through (1,0)
    // and (0,1) puts the centre at 3; the other split would put it at 5.
    spec.heights = {0, 2, 4, 10};
    std::vector<uint8_t> file = datakit::WriteShfb(spec);
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    // Row 3 is the translation. Sample (0,0) lands at (10, 1, -6), and with cells of 2 by 2 the
    // cell's centre is at x = 10 + 1 and z = -6 + 1, where the ray goes down.
    world.SetRow(3, {10.0f, 1.0f, -6.0f, 1.0f});
    map::TerrainBody terrain(file.data(), file.size(), world);
    ASSERT_NE(terrain.Body(), nullptr);
    EXPECT_EQ(terrain.Body()->GetMotionType(), ph::MotionType::Fixed);
    EXPECT_EQ(terrain.Body()->GetCollisionFilterInfo(), 15u);
    EXPECT_FLOAT_EQ(terrain.Body()->GetFriction(), 0.8f);
    EXPECT_FLOAT_EQ(terrain.Body()->GetRestitution(), 0.4f);
    ph::Ref<ph::World> world3 = ph::World::Create(ph::WorldInfo());
    ASSERT_TRUE(world3);
    world3->AddEntity(terrain.Body());
    ph::RayInput ray;
    ray.from = {11.0f, 50.0f, -5.0f, 0.0f};
    ray.to = {11.0f, -50.0f, -5.0f, 0.0f};
    ph::ClosestRayHitCollector hit;
    world3->CastRay(ray, hit);
    ASSERT_TRUE(hit.HasHit());
    // The ray falls from 50 to -50, so the height hit is 50 - 100 * fraction. The expected 4 is
    // the matrix's 1 plus the centre's 3, at fraction 0.46; the other split would give 6.
    EXPECT_NEAR(50.0f - 100.0f * hit.GetHit().fraction, 1.0f + 3.0f, 0.01f);
    // Locals are destroyed in reverse order, so the world's reference would go before the terrain.
    // Taking the body out first ends the link while both exist.
    world3->RemoveEntity(terrain.Body());
}

class PreloadShfTest : public maptest::MapRig {
protected:
    void SetUp() override {
        maptest::MapRig::SetUp();
        // The preloads are installed once the rig is up and before a test calls Load, which needs
        // them to make its pieces. TearDown undoes the two steps in reverse.
        map::InstallMapPreloads();
    }
    void TearDown() override {
        map::UninstallMapPreloads();
        maptest::MapRig::TearDown();
    }
};

// The map places one good and one damaged piece. The damaged one must not fail the load, and must
// not shift the good one's slot.
TEST_F(PreloadShfTest, AMapsPieceEntersTheWorldWithTheLoadAndLeavesAtUnload) {
    datakit::MapbSpec placement;
    datakit::MapbClassSpec piece;
    piece.name = u"Field.shfb";
    piece.kind = 2;
    placement.classes.push_back(piece);
    datakit::MapbClassSpec broken;
    broken.name = u"Broken.shfb";
    placement.classes.push_back(broken);
    placement.entries.resize(2);
    placement.entries[1].classIndex = 1;
    std::vector<uint8_t> damaged = datakit::WriteShfb({});
    // This is the width field patched in the cases above; here setting its first byte is enough.
    damaged[8] = 1;  // one sample wide
    datakit::MarcSpec files;
    files.entries.push_back(datakit::MarcEntry(u"map.mapb", datakit::WriteMapb(placement)));
    files.entries.push_back(datakit::MarcEntry(u"map.mapo", datakit::WriteMapo({})));
    // The good piece is stored big-endian, so the load itself has to convert it before the body is
    // made.
    files.entries.push_back(datakit::MarcEntry(u"Field.shfb", datakit::WriteShfb(ThreeByTwo(), datakit::Endian::Big)));
    files.entries.push_back(datakit::MarcEntry(u"Broken.shfb", damaged));
    ASSERT_TRUE(WriteFile("Map/Field.mac", datakit::WriteMarc(files)));
    ASSERT_TRUE(WriteFile("Map/Field.rab", datakit::WriteModelArchive({})));
    map::MapMgr* manager = Manager();
    testsupport::TraceCapture trace;
    ASSERT_TRUE(manager->Load(tpk::fs::PathKey(u"app:/Map/Field.mac"), u"clear", true));
    EXPECT_TRUE(trace.Contains("sample grid outside"));
    // There is a slot for each placement entry, and the refused piece leaves its slot null. Code
    // that walks preloads must expect that; TerrainPreloadCount leaves the null slot out.
    ASSERT_EQ(manager->preloads.size(), 2u);
    EXPECT_FALSE(manager->preloads[1]);
    EXPECT_EQ(manager->TerrainPreloadCount(), 1u);
    const auto* shf = dynamic_cast<const map::Preload_Shf*>(manager->preloads[0].Get());
    ASSERT_NE(shf, nullptr);
    // This reference keeps the body alive past Unload, so that its world can still be asked for at
    // the end.
    const ph::Ref<ph::RigidBody> body(shf->Terrain()->Body());
    EXPECT_EQ(body->GetWorld(), World());
    // The piece's own user information, whatever its class record.
    EXPECT_EQ(body->GetProperty(map::kBodyPropertyClassWord), 3u);
    EXPECT_EQ(body->GetProperty(map::kBodyPropertyIndex), 0u);
    manager->Unload();
    EXPECT_EQ(body->GetWorld(), nullptr);
}

}  // namespace
