// Mission-map data: both byte orders, lookups by name across files, global
// route indices, point matrices, chain walks, refused data, and a file that
// comes in through the resource manager's path.
#include "script/mission/RmpaManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/fs/FileBufferCache.h"
#include "base/fs/IoPathConverter.h"
#include "base/resource/ResourceKinds.h"
#include "base/resource/ResourceManager.h"
#include "base/text/Utf.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/rmpa/RmpaWriter.h"

using namespace datakit;

namespace {

// Data aligned as loaded data is, kept alive for the manager.
struct Blob {
    // Rounds the storage up to whole words with at least one word to spare, so it is never empty
    // and zeros follow the data: 10 bytes take 3 words, and 8 bytes also take 3.
    explicit Blob(const std::vector<uint8_t>& bytes) : size(bytes.size()), words(bytes.size() / 4 + 1, 0) {
        std::memcpy(words.data(), bytes.data(), bytes.size());
    }
    // Points into the blob's own words and is writable, because Add converts the byte order in
    // place. The blob has to outlive every manager and record that refers to it.
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(words.data()); }
    // Copies just the first `size` bytes, leaving out the padding, so two blobs compare equal
    // exactly when their file data does.
    std::vector<uint8_t> Bytes() const {
        const auto* p = reinterpret_cast<const uint8_t*>(words.data());
        return std::vector<uint8_t>(p, p + size);
    }
    // The length in bytes as given, which is less than the storage in `words`; this is what the
    // tests pass to Add.
    size_t size;
    std::vector<uint32_t> words;
};

// Files in a temporary folder reached as "app:/" (the cache upper-cases
// paths, so files are written under upper-case names).
struct MountedFolder {
    // `dir` is declared last but is still constructed before this body runs, so its path exists
    // when the mount is added.
    MountedFolder() {
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        // The mount name is upper-case to match the converted paths: "app:/m.rmpa" is looked up as
        // "APP:/M.RMPA" and ends at M.RMPA in the folder.
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(dir.Path() + "/"));
    }
    // Runs before `dir` is destroyed, so the mount is gone before the folder it points to. The
    // converter is a single shared instance, so two of these folders must not be alive at once.
    ~MountedFolder() { tpk::fs::IoPathConverter::DestroyInstance(); }
    testsupport::TempDir dir;
};

// Links are indices of points within the same route, not names. Only x varies, which is enough to
// tell the points apart in the checks.
RmpaRoutePointSpec RoutePoint(const char16_t* name, float x, std::vector<int32_t> links) {
    RmpaRoutePointSpec p;
    p.name = name;
    p.position = {x, 0.0f, 0.0f, 1.0f};
    p.links = std::move(links);
    return p;
}

// With no points given, the route is just a name, which is all that the index tests need.
RmpaRouteSpec Route(const char16_t* name, std::vector<RmpaRoutePointSpec> points = {}) {
    return RmpaRouteSpec{name, std::move(points), {}};
}

// A map-sized file: every kind of record, parameters on a route point,
// arrays of values, and one name used by two records.
RmpaSpec MapSpec() {
    // Many tests depend on the exact numbers here, and the damage table also depends on which
    // records come first. A change to the first route, area set or camera moves what those tests
    // read.
    RmpaSpec spec;
    RmpaRoutePointSpec first = RoutePoint(u"p0", 1.0f, {1});
    // The parameters are optional and start out absent, so they have to be created before anything
    // is added. Only p0 gets them.
    first.parameters.emplace();
    first.parameters->Add(u"rmpa_float_WayPointWidth", TpoNode::Float(3.5f));
    first.values = {7, 8, 9};
    spec.routeGroups.push_back(
        {u"routes",
         {Route(u"Patrol", {first, RoutePoint(u"p1", 2.0f, {0, 2}), RoutePoint(u"p2", 3.0f, {1})}),
          Route(u"Escape", {RoutePoint(u"e0", 4.0f, {})})},
         {0xAABBCCDD}});
    // A group without routes lies between two that have some, so the global route numbering has to
    // pass over it: Patrol 0, Escape 1, then r2 to r4 as 2 to 4.
    spec.routeGroups.push_back({u"empty", {}, {}});
    spec.routeGroups.push_back({u"more", {Route(u"r2"), Route(u"r3"), Route(u"r4")}, {}});

    // The shape's values are position, half extents, rotation, radius and height. Each of the
    // three shape types fills only those it uses, so a sphere has radius 5 and leaves the extents
    // empty.
    RmpaAreaSpec sphere{u"Home", u"Sphere", {{{1, 2, 3, 1}, {}, {}, 5.0f, 0.0f}}, {1, 2}};
    RmpaAreaSpec box{u"Yard", u"Rectangle", {{{0, 0, 0, 1}, {4, 5, 6, 0}, {0.1f, 0.2f, 0.3f, 0}, 0, 0}}, {}};
    RmpaAreaSpec tube{u"Well", u"Cylinder", {{{0, 0, 0, 1}, {}, {}, 2.0f, 7.0f}}, {}};
    spec.areaGroups.push_back({u"areas", {{u"move_limit", {sphere, box}, 1, {}}, {u"others", {tube}, 0, {3}}}, {}});

    RmpaCameraSpec camera;
    camera.name = u"Intro";
    camera.keys.resize(2);
    camera.keys[0].name = u"k0";
    // Hold 1 and move 2 of this key add up to the path duration of 3 that later tests expect.
    camera.keys[0].holdTime = 1.0f;
    camera.keys[0].moveTime = 2.0f;
    camera.keys[0].values = {5};
    camera.keys[1].name = u"k1";
    camera.keys[1].position = {10, 0, 0, 1};
    camera.fieldOfView.keys = {{0.0f, 30.0f, 1, 0, 45.0f, 0, 1.0f}, {2.0f, 60.0f, 0}};
    spec.cameraGroups.push_back({u"cameras", {camera}, {11}});

    // Each point has a position and an aim point. The offsets are (0,0,4) for Start, (3,0,0) for
    // Side and (0,7,0) for Up, which gives the matrix test one case along each axis. Home
    // deliberately shares its name with an area.
    spec.pointGroups.push_back(
        {u"points",
         {{u"spawn",
           {{u"Start", {1, 0, 1, 1}, {1, 0, 5, 1}, {4}},
            {u"Side", {0, 0, 0, 1}, {3, 0, 0, 1}, {}},
            {u"Up", {2, 2, 2, 1}, {2, 9, 2, 1}, {}},
            {u"Home", {0, 1, 0, 1}, {0, 1, 1, 1}, {}}},
           {}}},
         {}});
    return spec;
}

// Every answer of a manager about MapSpec, as text, to compare two loads.
std::string Answers(const rmpaManager& m) {
    std::string out;
    // Appends the values from left to right, each followed by a space. Floats come out with six
    // decimals, so 3.5 reads "3.500000" and smaller differences do not show.
    auto add = [&](auto... values) { ((out += std::to_string(values) + " "), ...); };
    for (const char16_t* name : {u"Patrol", u"Escape", u"r2", u"r4"}) add(m.RouteIndexOf(m.FindRoute(name)));
    const rmpa::Route patrol = m.FindRoute(u"Patrol");
    for (int32_t i = 0; i < patrol.PointCount(); ++i) {
        const rmpa::RoutePoint p = patrol.Point(i);
        add(p.Position().x, p.Position().w, p.LinkCount(), p.Link(0), p.Link(1), p.Word(0x0C), p.Word(0x00));
    }
    add(patrol.Point(0).Parameters().GetFloat(u"rmpa_float_WayPointWidth"));
    const rmpa::Area yard = m.FindArea(u"Yard");
    add(yard.ShapeCount(), yard.Shape(0).HalfExtents().z, yard.Shape(0).Rotation().y, yard.Word(0x04));
    out += tpk::text::Utf16ToUtf8(yard.ShapeType().Text()) + " ";
    add(m.FindArea(u"Well").Shape(0).Height(), m.FindAreaSet(u"move_limit").Word(0x10));
    const rmpa::Point start = m.FindPoint(u"Start");
    add(start.Position().z, start.AimPoint().z, start.Word(0x00), start.Word(0x30));
    const rmpa::CameraPath intro = m.FindCameraPath(u"Intro");
    add(intro.KeyCount(), intro.Key(0).HoldTime(), intro.Key(1).Position().x, intro.Word(0x20));
    out += tpk::text::Utf16ToUtf8(intro.Key(1).Name().Text()) + " ";
    add(intro.FieldOfView().Evaluate(1.0f, 45.0f), CameraPathDuration(intro));
    return out;
}

TEST(RmpaManagerTest, BothByteOrdersGiveTheSameData) {
    Blob little(WriteRmpa(MapSpec(), Endian::Little));
    Blob big(WriteRmpa(MapSpec(), Endian::Big));
    // Without a real difference at the start, the equality checks below would prove nothing. It
    // has to come before the Add calls, which rewrite the bytes.
    ASSERT_NE(little.Bytes(), big.Bytes());
    rmpaManager fromLittle;
    rmpaManager fromBig;
    ASSERT_TRUE(fromLittle.Add(little.Data(), little.size));
    ASSERT_TRUE(fromBig.Add(big.Data(), big.size));
    EXPECT_EQ(Answers(fromLittle), Answers(fromBig));
    // Two loads that both failed to find anything could also give equal texts. The width 3.5 from
    // p0's parameters shows that real data was read.
    EXPECT_NE(Answers(fromLittle).find("3.5"), std::string::npos);
    // Every word and string converted once (shared names too), the bytes
    // that are never converted left: the two are now the same bytes.
    EXPECT_EQ(little.Bytes(), big.Bytes());

    // Already converted: a second load converts nothing.
    const std::vector<uint8_t> before = big.Bytes();
    // A separate manager over the same storage, so nothing remembered by `fromBig` can explain why
    // the bytes stay as they are; the data itself has to show that it was converted.
    rmpaManager again;
    ASSERT_TRUE(again.Add(big.Data(), big.size));
    EXPECT_EQ(big.Bytes(), before);
}

TEST(RmpaManagerTest, LookupsByName) {
    Blob map(WriteRmpa(MapSpec(), Endian::Little));
    rmpaManager m;
    ASSERT_TRUE(m.Add(map.Data(), map.size));
    EXPECT_TRUE(m.FindRoute(u"Patrol"));
    // Names match exactly: a different case, a shorter prefix and a longer name all find nothing.
    EXPECT_FALSE(m.FindRoute(u"patrol"));
    EXPECT_FALSE(m.FindRoute(u"Patro"));
    EXPECT_FALSE(m.FindRoute(u"Patrols"));
    EXPECT_FALSE(m.FindRoute(u"p1"));  // a route point, not a route
    // A route point's name gives both its route and its index there, since the index alone would
    // be ambiguous between routes: p1 is 1 in Patrol, while e0 is the first point of Escape.
    const rmpaManager::RoutePointRef p1 = m.FindRoutePoint(u"p1");
    ASSERT_TRUE(p1);
    EXPECT_EQ(p1.route, m.FindRoute(u"Patrol"));
    EXPECT_EQ(p1.index, 1);
    EXPECT_FALSE(m.FindRoutePoint(u"Patrol"));
    EXPECT_EQ(m.FindRoutePoint(u"e0").route, m.FindRoute(u"Escape"));
    // "Home" is an area and a point: each lookup searches its own tables.
    EXPECT_FLOAT_EQ(m.FindArea(u"Home").Shape(0).Radius(), 5.0f);
    EXPECT_FLOAT_EQ(m.FindPoint(u"Home").Position().y, 1.0f);
    EXPECT_EQ(m.FindAreaSet(u"move_limit").AreaCount(), 2);
    // The name of a set does not find an area, just as a camera key's name below does not find a
    // camera path.
    EXPECT_FALSE(m.FindArea(u"move_limit"));
    EXPECT_TRUE(m.FindCameraPath(u"Intro"));
    EXPECT_FALSE(m.FindCameraPath(u"k0"));
    EXPECT_FALSE(m.FindPoint(u""));

    // The same name in the map's blob and in a mission file: the blob's,
    // even when the file came first.
    RmpaSpec missionSpec;
    // This Start lies at x = 9 and the map's at x = 1, so the x that a lookup returns tells which
    // source answered.
    missionSpec.pointGroups.push_back({u"mission", {{u"set", {{u"Start", {9, 9, 9, 1}, {9, 9, 10, 1}, {}}}, {}}}, {}});
    MountedFolder folder;
    ASSERT_TRUE(folder.dir.Write("M.RMPA", WriteRmpa(missionSpec, Endian::Big)));
    rmpaManager both;
    // The file is loaded first and checked alone, which proves that its Start can be found. Only
    // then does the change from 9 to 1 after Add show that blobs take precedence over files.
    ASSERT_TRUE(both.Load(u"app:/m.rmpa"));
    EXPECT_FLOAT_EQ(both.FindPoint(u"Start").Position().x, 9.0f);
    ASSERT_TRUE(both.Add(map.Data(), map.size));
    EXPECT_FLOAT_EQ(both.FindPoint(u"Start").Position().x, 1.0f);
}

TEST(RmpaManagerTest, RouteIndicesRunOnAcrossFiles) {
    Blob map(WriteRmpa(MapSpec(), Endian::Little));  // 5 routes: 2, none, 3
    RmpaSpec missionSpec;
    missionSpec.routeGroups.push_back({u"m", {Route(u"m0"), Route(u"m1"), Route(u"m2")}, {}});
    Blob mission(WriteRmpa(missionSpec, Endian::Little));
    rmpaManager m;
    rmpaManager::Handle mapHandle = m.Add(map.Data(), map.size);
    ASSERT_TRUE(mapHandle);
    EXPECT_EQ(mapHandle->GetRouteCount(), 5);
    // The first and last routes lie in different groups with the empty one between them, so the
    // entry's range has to span all of its groups.
    EXPECT_EQ(mapHandle->GetFirstRoute(), m.FindRoute(u"Patrol"));
    EXPECT_EQ(mapHandle->GetLastRoute(), m.FindRoute(u"r4"));
    ASSERT_TRUE(m.Add(mission.Data(), mission.size));
    const char16_t* kOrder[] = {u"Patrol", u"Escape", u"r2", u"r3", u"r4", u"m0", u"m1", u"m2"};
    // Checks both directions, so a name's index and the route at that index agree. The map takes 0
    // to 4, and the second blob continues at 5 with m0.
    for (int32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.RouteIndexOf(m.FindRoute(kOrder[i])), i);
        EXPECT_EQ(m.RouteByIndex(i), m.FindRoute(kOrder[i]));
    }
    EXPECT_FALSE(m.RouteByIndex(8));
    EXPECT_FALSE(m.RouteByIndex(-1));
    EXPECT_EQ(m.RouteIndexOf(rmpa::Route()), -1);
    // An address inside the loaded data that is not the start of a route record has no index
    // either.
    EXPECT_EQ(m.RouteIndexOf(rmpa::Route(map.Data() + 4)), -1);

    // The map is unloaded and loaded again: its routes start at 8.
    m.Remove(mapHandle);
    EXPECT_FALSE(mapHandle);
    EXPECT_EQ(m.EntryCount(), 1u);
    EXPECT_FALSE(m.FindRoute(u"Patrol"));
    ASSERT_TRUE(m.Add(map.Data(), map.size));
    // Indices given out are not reused while the manager keeps counting: 5 map routes and 3
    // mission routes make 8 the next one. The mission's m0 keeps 5, so an index stored for it
    // stays valid when other data goes.
    EXPECT_EQ(m.RouteIndexOf(m.FindRoute(u"Patrol")), 8);
    EXPECT_EQ(m.RouteIndexOf(m.FindRoute(u"m0")), 5);
    m.Clear();
    // Clear, unlike Remove, restarts the numbering, so indices kept from before it must be
    // dropped.
    EXPECT_EQ(m.GetNextRouteIndex(), 0);
    ASSERT_TRUE(m.Add(map.Data(), map.size));
    EXPECT_EQ(m.RouteIndexOf(m.FindRoute(u"Patrol")), 0);
}

TEST(RmpaManagerTest, PointMatrices) {
    Blob map(WriteRmpa(MapSpec(), Endian::Little));
    rmpaManager m;
    ASSERT_TRUE(m.Add(map.Data(), map.size));
    const struct {
        const char16_t* name;
        // The turn about the y axis that takes +z to the aim direction seen from above. Side's
        // offset (3,0,0) gives a quarter turn; Up has no horizontal offset, so no direction is
        // defined and 0 is expected.
        float yaw;
    } kCases[] = {
        {u"Start", 0.0f},                   // aim straight ahead (+z)
        {u"Side", 1.5707963f},              // aim along +x
        {u"Up", 0.0f},                      // aim straight above: yaw 0
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(c.name));
        tpk::mt::Matrix matrix;
        // Fills every element with a value no expected result contains, so elements that the call
        // leaves unwritten can be recognised afterwards.
        for (auto& row : matrix.m)
            for (float& v : row) v = 7.0f;
        ASSERT_TRUE(m.GetPointMatrix(c.name, matrix));
        const tpk::mt::Vector p = m.FindPoint(c.name).Position();
        // Rows 0 to 2 are the axes and row 3 is the position. For Side, the sine is 1 and the
        // cosine 0, so row 2 becomes (1,0,0): the z axis points along +x, towards the aim.
        const float expect[4][3] = {{std::cos(c.yaw), 0, -std::sin(c.yaw)},
                                    {0, 1, 0},
                                    {std::sin(c.yaw), 0, std::cos(c.yaw)},
                                    {p.x, p.y, p.z}};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(matrix.m[r][k], expect[r][k], 1e-6f) << r << "," << k;
        for (int r = 0; r < 3; ++r) EXPECT_EQ(matrix.m[r][3], 7.0f);  // w of the axes left alone
        EXPECT_EQ(matrix.m[3][3], 1.0f);
    }
    tpk::mt::Matrix untouched = tpk::mt::kIdentityMatrix;
    // Marks the identity matrix with a 5, so that a failed lookup which wrote an identity or zeros
    // would be noticed. Callers can rely on their matrix staying as it was when the result is
    // false.
    untouched.m[0][0] = 5.0f;
    EXPECT_FALSE(m.GetPointMatrix(u"Nowhere", untouched));
    EXPECT_FALSE(m.GetPointLookAtMatrix(u"Nowhere", untouched));
    EXPECT_EQ(untouched.m[0][0], 5.0f);

    // Look-at: the Z axis points from the point to its aim, pitch included.
    tpk::mt::Matrix look;
    ASSERT_TRUE(m.GetPointLookAtMatrix(u"Up", look));
    // Up's offset (0,7,0) normalises to (0,1,0), so the z axis points straight up. GetPointMatrix
    // ignores that pitch and gives the same point an unturned matrix.
    EXPECT_NEAR(look.m[2][1], 1.0f, 1e-6f);
    EXPECT_EQ(look.m[3][0], 2.0f);
    EXPECT_EQ(look.m[3][3], 1.0f);
}

TEST(RmpaManagerTest, ChainWalks) {
    RmpaSpec spec;
    spec.routeGroups.push_back(
        {u"g",
         {// 0 - 1 - 2 - 3 < (4, 5): point 3 forks.
          Route(u"Chain", {RoutePoint(u"c0", 0, {1}), RoutePoint(u"c1", 0, {0, 2}), RoutePoint(u"c2", 0, {1, 3}),
                           RoutePoint(u"c3", 0, {2, 4, 5}), RoutePoint(u"c4", 0, {3}), RoutePoint(u"c5", 0, {3})}),
          // A triangle: the walk comes back to where it started from.
          Route(u"Ring", {RoutePoint(u"r0", 0, {1, 2}), RoutePoint(u"r1", 0, {0, 2}), RoutePoint(u"r2", 0, {1, 0})}),
          // 1, 2 and 3 circle among themselves and never meet 0.
          Route(u"Loop", {RoutePoint(u"l0", 0, {1, 3}), RoutePoint(u"l1", 0, {2, 3}), RoutePoint(u"l2", 0, {1, 3}),
                          RoutePoint(u"l3", 0, {1, 2})}),
          Route(u"Broken", {RoutePoint(u"b0", 0, {1}), RoutePoint(u"b1", 0, {0, 99})})},
         {}});
    Blob data(WriteRmpa(spec, Endian::Little));
    rmpaManager m;
    ASSERT_TRUE(m.Add(data.Data(), data.size));
    const struct {
        const char16_t* route;
        // The walk comes from this point and steps onto `start`, so the link back to `from` is not
        // a way on. `end` is the index of the point where the walk stops, or -1 when it finds
        // none.
        int32_t from;
        int32_t start;
        int32_t end;
    } kCases[] = {
        {u"Chain", 0, 1, 3}, {u"Chain", 4, 3, 3},  {u"Chain", 3, 4, -1}, {u"Chain", 2, 0, -1},
        {u"Ring", 0, 1, 1},  {u"Loop", 0, 1, -1},  {u"Broken", 0, 1, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(c.route) + " " + std::to_string(c.from) + " " + std::to_string(c.start));
        // From 0 to 1 in Chain, the walk goes 1, 2, 3 and stops at the fork. From 4 to 3 it is at
        // the fork at once. From 3 to 4 it meets a dead end and gives -1. Ring returns to 0 and
        // yields its start, 1. Broken links to point 99, which does not exist, and must give -1
        // without reading it.
        EXPECT_EQ(FindChainEnd(m.FindRoute(c.route), c.from, c.start), c.end);
    }
}

// Reads in the host's byte order and copies the bytes, so `at` needs no alignment. The caller must
// keep at + 4 within the vector.
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
void Put(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// Each damaged row breaks one rule of a little-endian MapSpec file.
TEST(RmpaManagerTest, DamagedDataIsRefusedAndNotInserted) {
    const std::vector<uint8_t> good = WriteRmpa(MapSpec(), Endian::Little);
    // The header holds offsets from the start of the file, while offsets inside a record count
    // from that record. Hence each step below adds a record's own position to the word read from
    // it.
    const uint32_t routeGroups = Word(good, 0x0C);
    const uint32_t firstRoute = routeGroups + Word(good, routeGroups + 0x04);
    const uint32_t firstPoint = firstRoute + Word(good, firstRoute + 0x1C);
    const uint32_t areaSet = Word(good, 0x14) + Word(good, Word(good, 0x14) + 0x04);
    const uint32_t area = areaSet + Word(good, areaSet + 0x1C);
    // A camera group keeps the offset of its cameras at 0x1C, where route and area groups keep
    // theirs at 0x04.
    const uint32_t camera = Word(good, 0x1C) + Word(good, Word(good, 0x1C) + 0x1C);
    const uint32_t curve = camera + Word(good, camera + 0x24);
    const uint32_t size = static_cast<uint32_t>(good.size());
    struct Damage {
        const char* name;
        // Changes the bytes, the claimed size or both. A smaller size makes the file look cut off
        // without touching its contents.
        std::function<void(std::vector<uint8_t>&, size_t&)> apply;
        // Part of the message expected for this damage. It proves that the intended check refused
        // the data, not an earlier one that happened to fail as well.
        const char* trace;
    };
    // The numbers also probe the arithmetic of the checks. 0xFFFFF000 is -4096 as a signed offset,
    // so it points before its record. A count of 0x10000000 times 16 bytes is 2^32, which a 32-bit
    // product would wrap to 0 and let through.
    const std::vector<Damage> kDamages = {
        {"shorter than the header", [](auto&, size_t& s) { s = 0x20; }, "shorter than its header"},
        {"wrong magic", [](auto& b, size_t&) { b[0] = 'X'; }, "no mission-map data"},
        {"wrong version", [](auto& b, size_t&) { Put(b, 4, 2); }, "no mission-map data"},
        {"route groups beyond the end", [&](auto& b, size_t&) { Put(b, 0x0C, size - 16); },
         "a group table lies outside"},
        {"huge group count", [](auto& b, size_t&) { Put(b, 0x20, 0x10000000); }, "a group table lies outside"},
        {"items beyond the end", [&](auto& b, size_t&) { Put(b, routeGroups + 0x04, size); },
         "a group's items lie outside"},
        {"route points beyond the end", [&](auto& b, size_t&) { Put(b, firstRoute + 0x18, 100000); },
         "an item's records lie outside"},
        {"negative link offset", [&](auto& b, size_t&) { Put(b, firstPoint + 0x08, 0xFFFFF000u); },
         "an array of values lies outside"},
        {"name before the start", [&](auto& b, size_t&) { Put(b, firstPoint + 0x24, 0x80000000u); },
         "a name lies outside"},
        {"last name without its end", [](auto&, size_t& s) { s -= 4; }, "a name does not end"},
        {"parameters beyond the end", [&](auto& b, size_t&) { Put(b, firstPoint + 0x18, size); },
         "a route point's parameters lie outside"},
        {"area shapes beyond the end", [&](auto& b, size_t&) { Put(b, area + 0x20, 0x7FFFFFFF); },
         "an area's shapes lie outside"},
        {"camera keys beyond the end", [&](auto& b, size_t&) { Put(b, camera + 0x1C, size); },
         "a camera's keys lie outside"},
        {"curve beyond the end", [&](auto& b, size_t&) { Put(b, camera + 0x2C, size - camera - 4); },
         "a camera curve lies outside"},
        {"curve keys beyond the end", [&](auto& b, size_t&) { Put(b, curve + 0x04, 1000); },
         "a camera curve's keys lie outside"},
    };
    for (const Damage& d : kDamages) {
        for (Endian endian : {Endian::Little, Endian::Big}) {
            SCOPED_TRACE(std::string(d.name) + (endian == Endian::Big ? " (big-endian)" : ""));
            std::vector<uint8_t> bytes = good;
            // Kept apart from the vector's size, because some rows shorten only the length passed
            // to Add.
            size_t damagedSize = bytes.size();
            d.apply(bytes, damagedSize);
            if (endian == Endian::Big) {
                // The same damage in the other byte order: every word of the
                // file reversed, except the names' units, which are 16-bit.
                const std::vector<uint8_t> bigGood = WriteRmpa(MapSpec(), Endian::Big);
                // Starts from an intact big-endian file and carries over only the damaged words.
                // Records lie at the same offsets in both byte orders, so a position found in the
                // little-endian file holds here too.
                std::vector<uint8_t> swapped = bigGood;
                for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
                    // Unchanged words keep the bytes of the big-endian file. Reversing them all
                    // would also swap pairs of 16-bit name units and damage the names by accident.
                    if (Word(bytes, at) == Word(good, at)) continue;
                    const uint32_t v = Word(bytes, at);
                    // A version of 2, for example, is 02 00 00 00 in the little-endian file and
                    // has to become 00 00 00 02 here.
                    Put(swapped, at, __builtin_bswap32(v));
                }
                bytes = swapped;
            }
            // Holds the full data even when the claimed size is smaller, so the bytes after the
            // claimed end are still there and only the size tells the manager to stop.
            Blob blob(bytes);
            const std::vector<uint8_t> stored = blob.Bytes();
            testsupport::TraceCapture trace;
            rmpaManager m;
            EXPECT_FALSE(m.Add(blob.Data(), damagedSize));
            EXPECT_EQ(m.EntryCount(), 0u);
            // A refused file must not use up route numbers, or the routes of the next file would
            // start too high.
            EXPECT_EQ(m.GetNextRouteIndex(), 0);
            EXPECT_FALSE(m.FindRoute(u"Patrol"));
            EXPECT_TRUE(trace.Contains(d.trace)) << (trace.Lines().empty() ? "" : trace.Lines().back());
            // Refused data is left as it was stored.
            EXPECT_EQ(blob.Bytes(), stored);
        }
    }
}

TEST(RmpaManagerTest, KitFileThroughTheResourceManagersPath) {
    MountedFolder folder;
    ASSERT_TRUE(folder.dir.Write("MISSION/M01.RMPA", WriteRmpa(MapSpec(), Endian::Big)));
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::CreateInstance();
    // The loaders have to be registered before the request below, which depends on them to handle
    // the file.
    tpk::res::RegisterResourceLoaders(*resources);
    {
        // The mission's data is preloaded in the mission group, then read by
        // the manager from the same cached bytes.
        resources->RequestLoad(u"app:/Mission/m01.rmpa", tpk::res::ResourceManager::kMissionSystemGroup, 0);
        // Completes the requested load, so the reference count checked next is settled: one
        // reference, held by the preload.
        resources->Flush();
        ASSERT_EQ(tpk::fs::FileBufferCacheBase::Instance().ReferenceCount(u"app:/Mission/m01.rmpa"), 1);
        // The inner block ends the life of the manager and its handle before the resource manager
        // is destroyed below.
        rmpaManager m;
        rmpaManager::Handle data = m.Load(u"app:/Mission/m01.rmpa");
        ASSERT_TRUE(data);
        EXPECT_EQ(data->GetFromFile(), 1);
        // The count going from 1 to 2 shows that Load took another reference to the cached file
        // instead of reading a second copy.
        EXPECT_EQ(tpk::fs::FileBufferCacheBase::Instance().ReferenceCount(u"app:/Mission/m01.rmpa"), 2);
        EXPECT_FLOAT_EQ(m.FindRoute(u"Patrol").Point(2).Position().x, 3.0f);
        EXPECT_FLOAT_EQ(m.FindRoute(u"Patrol").Point(0).Parameters().GetFloat(u"rmpa_float_WayPointWidth"), 3.5f);
        EXPECT_FLOAT_EQ(m.FindPoint(u"Start").AimPoint().z, 5.0f);
        EXPECT_FLOAT_EQ(CameraPathDuration(m.FindCameraPath(u"Intro")), 3.0f);

        testsupport::TraceCapture trace;
        // A file that cannot be read gives an empty handle and a trace line naming the path as it
        // was asked for, and the entry loaded before stays.
        EXPECT_FALSE(m.Load(u"app:/Mission/m02.rmpa"));
        EXPECT_TRUE(trace.Contains("cannot read \"app:/Mission/m02.rmpa\""));
        EXPECT_EQ(m.EntryCount(), 1u);
    }
    tpk::res::ResourceManager::DestroyInstance();
}

TEST(RmpaManagerTest, TheEntryHoldingARecordKeepsAFilesDataAfterClear) {
    MountedFolder folder;
    ASSERT_TRUE(folder.dir.Write("MISSION/M03.RMPA", WriteRmpa(MapSpec(), Endian::Little)));
    Blob other(WriteRmpa(MapSpec(), Endian::Little));
    rmpaManager m;
    ASSERT_TRUE(m.Add(other.Data(), other.size));
    rmpaManager::Handle file = m.Load(u"app:/Mission/m03.rmpa");
    ASSERT_TRUE(file);
    // The blob comes first in lookups; its record is found in its own entry.
    const rmpa::CameraPath inBlob = m.FindCameraPath(u"Intro");
    // Finds the entry by address alone, so a record can be traced to its data without knowing
    // which file it came from. GetFromFile then gives 0 for a blob and 1 for a file.
    rmpaManager::Handle blobEntry = m.EntryHolding(inBlob.Address());
    ASSERT_TRUE(blobEntry);
    EXPECT_EQ(blobEntry->GetFromFile(), 0);
    // With the blob's entry gone, the same name now finds the file's record, which the rest of the
    // test needs.
    m.Remove(blobEntry);

    const rmpa::CameraPath intro = m.FindCameraPath(u"Intro");
    rmpaManager::Handle held = m.EntryHolding(intro.Address());
    ASSERT_TRUE(held);
    EXPECT_EQ(held.Get(), file.Get());
    // This is the address of the Blob object itself, not of the words it owns, so it lies in no
    // entry's data.
    EXPECT_FALSE(m.EntryHolding(&other));
    EXPECT_FALSE(m.EntryHolding(nullptr));
    // Drops the test's first handle, so that after Clear only `held` keeps the entry. `intro`
    // points into that entry's bytes, and reading the duration 3 from it shows that they are still
    // there.
    file.Reset();
    m.Clear();
    EXPECT_FLOAT_EQ(CameraPathDuration(intro), 3.0f);
}

}  // namespace
