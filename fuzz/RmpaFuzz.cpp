// Loads arbitrary bytes as mission-map data and, when they are taken, reads
// every record through the views: names, route points with their links and
// parameters, chain walks, areas and shapes, points and their matrices,
// camera paths sampled across their length, global route indices. Any read
// outside the data or a walk that never ends is a finding. With
// VEXARA_FUZZ_SEED_DIR set, the start writes a small file in both byte
// orders there as the first corpus entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/SeedFiles.h"
#include "script/mission/RmpaManager.h"
#include "tools/datakit/rmpa/RmpaWriter.h"

namespace {

// Running total of everything read. It is unsigned, so overflow and negative values cast into it
// wrap in a defined way; its value means nothing.
uint64_t g_sink = 0;

// Adds each code unit, so the whole length a name claims is really read, not just its pointer
// fetched.
void Sink(const rmpa::NameView& name) {
    for (char16_t unit : name.Text()) g_sink += unit;
}

// Adds 1 or 0 from a comparison. Casting the float sum itself would be undefined for NaN or values
// out of range.
void Sink(const tpk::mt::Vector& v) { g_sink += static_cast<uint64_t>(v.x + v.y + v.z + v.w != 0.0f); }

void WriteSeeds() {
    datakit::RmpaSpec spec;
    datakit::RmpaRoutePointSpec point{u"a", {1, 2, 3, 1}, {1}, {}, {5}};
    point.parameters.emplace();
    point.parameters->Add(u"rmpa_float_WayPointWidth", datakit::TpoNode::Float(2.0f));
    // The links run both ways: a (0) to b (1), b to 0 and 2, c (2) back to 1. Chain walks thus
    // start from data in which every point has a way back.
    spec.routeGroups.push_back({u"g", {{u"r", {point, {u"b", {}, {0, 2}, {}, {}}, {u"c", {}, {1}, {}, {}}}, {}}}, {}});
    spec.areaGroups.push_back({u"g", {{u"s", {{u"x", u"Sphere", {{}}, {}}}, 1, {}}}, {}});
    datakit::RmpaCameraSpec camera{u"cam", {}, {}, {}, {}};
    camera.keys.resize(2);
    camera.keys[0].holdTime = 1.0f;
    camera.keys[0].moveTime = 1.0f;
    camera.keys[0].interpolation = 1;
    camera.fieldOfView.keys = {{0, 30, 1, 0, 10, 0, 1}, {1, 40, 2}};
    spec.cameraGroups.push_back({u"g", {camera}, {}});
    spec.pointGroups.push_back({u"g", {{u"s", {{u"p", {}, {1, 0, 0, 1}, {}}}, {}}}, {}});
    int index = 0;
    // Gives seed0.rmpa in little endian and seed1.rmpa in big endian from the same spec.
    for (datakit::Endian endian : {datakit::Endian::Little, datakit::Endian::Big})
        fuzzseeds::WriteSeed("seed" + std::to_string(index++) + ".rmpa", datakit::WriteRmpa(spec, endian));
    // Points and areas only, several of each in one group.
    datakit::RmpaSpec places;
    places.pointGroups.push_back(
        {u"start", {{u"P", {{u"P1", {0, 0, 5, 1}, {0, 0, 1, 1}, {}}, {u"P2", {10, 0, 5, 1}, {1, 0, 0, 1}, {2}}}, {}}}, {}});
    datakit::RmpaAreaShapeSpec cylinder;
    cylinder.radius = 4.0f;
    cylinder.height = 2.0f;
    datakit::RmpaAreaShapeSpec box;
    box.halfExtents = {3, 1, 3, 0};
    box.rotation = {0, 0, 0, 1};
    // z1 has one shape and z2 the same box twice, so the shape loop gets past its first element.
    places.areaGroups.push_back(
        {u"zone", {{u"Z", {{u"z1", u"Cylinder", {cylinder}, {}}, {u"z2", u"Rectangle", {box, box}, {7}}}, 2, {}}}, {}});
    fuzzseeds::WriteSeed("places.rmpa", datakit::WriteRmpa(places, datakit::Endian::Big));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the input's size, so that any overread is caught.
    std::vector<uint8_t> bytes(data, data + size);
    // Declared after the bytes, so the manager and the handle are destroyed while the buffer still
    // exists. Keep this order.
    rmpaManager manager;
    rmpaManager::Handle entry = manager.Add(bytes.data(), bytes.size());
    // Refused data is a normal outcome and ends the input here.
    if (!entry) return 0;
    using Table = rmpaManager::MapMissionData::Table;
    for (Table table : {Table::kRoutes, Table::kAreas, Table::kCameras, Table::kPoints}) {
        for (int32_t g = 0; g < entry->GroupCount(table); ++g) {
            for (int32_t i = 0; i < entry->ItemCount(table, g); ++i) {
                const uint8_t* item = entry->Item(table, g, i);
                if (table == Table::kRoutes) {
                    const rmpa::Route route(item);
                    Sink(route.Name());
                    g_sink += static_cast<uint64_t>(manager.RouteIndexOf(route));
                    // PointCount comes from the input, so the cap bounds the time: a count of 1000
                    // reads points 0 to 63.
                    for (int32_t p = 0; p < route.PointCount() && p < 64; ++p) {
                        const rmpa::RoutePoint point = route.Point(p);
                        Sink(point.Name());
                        Sink(point.Position());
                        for (int32_t l = 0; l < point.LinkCount() && l < 8; ++l) {
                            g_sink += static_cast<uint64_t>(point.Link(l));
                            // The link is passed on as read, with no range check here, so the walk
                            // itself must cope with negative or too large indices.
                            g_sink += static_cast<uint64_t>(FindChainEnd(route, p, point.Link(l)));
                        }
                        // The first seed stores this parameter as a float on point a only, so the
                        // integer read also meets another type and points without parameters.
                        g_sink += static_cast<uint64_t>(point.Parameters().GetInt(u"rmpa_float_WayPointWidth"));
                    }
                } else if (table == Table::kAreas) {
                    const rmpa::AreaSet set(item);
                    Sink(set.Name());
                    for (int32_t a = 0; a < set.AreaCount() && a < 64; ++a) {
                        const rmpa::Area area = set.GetArea(a);
                        Sink(area.Name());
                        Sink(area.ShapeType());
                        for (int32_t s = 0; s < area.ShapeCount() && s < 8; ++s) Sink(area.Shape(s).Centre());
                        // Looks the area up again by name across the manager; with duplicate names
                        // the hit may be another area, so only found or not is counted.
                        g_sink += manager.FindArea(area.Name().Text()) ? 1 : 0;
                    }
                } else if (table == Table::kCameras) {
                    const rmpa::CameraPath camera(item);
                    Sink(camera.Name());
                    const float duration = CameraPathDuration(camera);
                    rmpa::CameraSample sample;
                    // -1 lies before the start and 2.5 past the end of any shorter path; the last
                    // two follow the length computed from the data.
                    for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 2.5f, duration * 0.5f, duration})
                        g_sink += SampleCameraPath(camera, t, &sample) ? 1 : 0;
                    Sink(sample.position);
                    for (int32_t k = 0; k < camera.KeyCount() && k < 8; ++k) Sink(camera.Key(k).Name());
                } else {
                    const rmpa::PointSet set(item);
                    for (int32_t p = 0; p < set.PointCount() && p < 64; ++p) {
                        // Reset for each point, so no result carries over from the previous one;
                        // the second lookup starts from what the first left.
                        tpk::mt::Matrix matrix = tpk::mt::kIdentityMatrix;
                        const std::u16string name = set.GetPoint(p).Name().Text();
                        g_sink += manager.GetPointMatrix(name, matrix) ? 1 : 0;
                        g_sink += manager.GetPointLookAtMatrix(name, matrix) ? 1 : 0;
                    }
                }
            }
        }
    }
    // The reverse of RouteIndexOf above: from global index to route.
    for (int32_t i = 0; i < entry->GetRouteCount() && i < 64; ++i) g_sink += manager.RouteByIndex(i) ? 1 : 0;
    // A volatile store must be kept, so the optimiser cannot drop the sum and the reads that feed
    // it.
    volatile uint64_t keep = g_sink;
    (void)keep;
    return 0;
}
