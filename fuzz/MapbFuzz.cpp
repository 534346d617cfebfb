// Reads arbitrary bytes as a map's placement file ("map.mapb") and as its
// object table ("map.mapo"): the checks and the byte-order conversion, then,
// when a file is taken, every entry's class record, name, parameters and
// matrix, the environment tables, the grass regions and every mapo record
// with the parts of its structure lists (models, positions, sound keys). Any read outside
// the input is a finding. With VEXARA_FUZZ_SEED_DIR set, the start writes
// both files in both byte orders as the first corpus entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/SeedFiles.h"
#include "map/loading/GrassKind.h"
#include "map/loading/MapPlacement.h"
#include "map/objects/MapObject_CrashModel.h"
#include "map/preload/Preload_Structure.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

float g_sink = 0.0f;

void WriteSeeds() {
    datakit::TpoWriter table;
    table.Add(u"Name", datakit::TpoNode::String(u"clear"));
    datakit::MapbSpec placement;
    placement.halfWords = {1, 2};
    placement.pairs = {{3, 4}};
    datakit::MapbClassSpec house;
    house.name = u"house.mdx";
    house.params = table.Write(datakit::Endian::Little);
    placement.classes = {house, datakit::MapbClassSpec{}};
    datakit::MapbEntrySpec entry;
    entry.angles[1] = 90.0f;
    entry.links = std::vector<uint32_t>{1};
    datakit::MapbEntrySpec second;
    second.classIndex = 1;
    placement.entries = {entry, second};
    placement.environments = {table.Write(datakit::Endian::Little)};
    placement.sharedEnvironment = table.Write(datakit::Endian::Little);
    placement.grass = true;
    placement.grassPoints = {{1.0f, 2.0f, 3.0f}};
    placement.grassKinds = {{u"weed", {{1, 2, 3, 4}}}};
    placement.cable = true;
    placement.cablePoints = {{{1.0f, 2.0f, 3.0f}, 0}};
    placement.cablePairs = {{0, 0}};
    placement.cableValues = {7};
    datakit::MapoSpec objects;
    objects.records = {{1, 2, 3, 4, 5, 6, 7}, {}};
    objects.wide = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}};
    objects.halfWords = {5};
    // A structure: a core part, a breakable wall with a sound key, and a
    // second list with a roof.
    datakit::MapoObjectSpec tower;
    tower.record = 0;
    tower.radius = 50.0f;
    datakit::MapoPieceSpec part;
    part.model = u"block.mdb";
    part.hasPosition = true;
    datakit::MapoPieceSpec wall = part;
    wall.kind = 2;
    wall.flags = 1;
    wall.sound = u"wall_se";
    tower.pieces = {part, wall};
    tower.secondList = true;
    datakit::MapoPieceSpec roof = part;
    roof.kind = 3;
    tower.secondPieces = {roof};
    objects.objects = {tower};
    int index = 0;
    for (datakit::Endian endian : {datakit::Endian::Little, datakit::Endian::Big}) {
        fuzzseeds::WriteSeed("seed" + std::to_string(index++) + ".mapb", datakit::WriteMapb(placement, endian));
        fuzzseeds::WriteSeed("seed" + std::to_string(index++) + ".mapo", datakit::WriteMapo(objects, endian));
    }
}

// The grass section checks itself: read on any bytes, converted or not.
void ReadGrass(const std::vector<uint8_t>& bytes) {
    map::GrassRegions regions;
    if (!regions.Open(bytes.data(), bytes.size())) return;
    for (size_t p = 0; p < regions.PointCount(); ++p) g_sink += regions.Points()[p][1];
    map::GrassRegions::Region region;
    for (uint32_t k = 0; k < regions.KindCount(); ++k)
        if (regions.Kind(k, region))
            for (const map::GrassTriangle& t : region.triangles) g_sink += static_cast<float>(t.corner[2]);
}

void ReadPlacement(const std::vector<uint8_t>& bytes) {
    const uint8_t* data = bytes.data();
    const uint32_t count = map::MapPlacement::EntryCount(data);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = map::MapPlacement::Entry(data, i);
        g_sink += map::MapPlacement::EntryMatrix(entry).m[3][0];
        const uint8_t* record = map::MapPlacement::ClassRecord(entry);
        if (const char16_t* name = map::MapPlacement::ClassName(record))
            for (size_t k = 0; name[k] != 0; ++k) g_sink += static_cast<float>(name[k]);
        if (const uint8_t* params = map::MapPlacement::ClassParameters(record)) g_sink += params[0];
    }
    for (size_t i = 0; i < map::MapPlacement::kEnvironmentTables; ++i)
        if (const uint8_t* table = map::MapPlacement::EnvironmentTable(data, i)) g_sink += table[0];
    if (const uint8_t* shared = map::MapPlacement::SharedEnvironment(data)) g_sink += shared[0];
    ReadGrass(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the input's size, so that any overread is caught.
    std::vector<uint8_t> bytes(data, data + size);
    if (map::MapPlacement::ConvertByteOrder(bytes.data(), bytes.size(), u"fuzz")) {
        ReadPlacement(bytes);
        // A second conversion finds the native magic and changes nothing.
        const std::vector<uint8_t> once = bytes;
        if (!map::MapPlacement::ConvertByteOrder(bytes.data(), bytes.size(), u"fuzz") || once != bytes)
            __builtin_trap();
    }
    bytes.assign(data, data + size);
    ReadGrass(bytes);
    if (map::MapObjectTable::ConvertByteOrder(bytes.data(), bytes.size(), u"fuzz")) {
        const uint32_t count = map::MapObjectTable::RecordCount(bytes.data());
        const map::CrashRecords records(bytes.data(), bytes.size());
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* record = map::MapObjectTable::Record(bytes.data(), i);
            g_sink += record[27];
            for (const uint8_t* part : map::Preload_Structure::PartRecords(records, record, true)) {
                g_sink += map::Preload_Structure::PartMatrix(records, part).m[3][1];
                if (const char16_t* sound = records.Text(part, map::Preload_Structure::kSoundField)) g_sink += sound[0];
            }
        }
        const std::vector<uint8_t> once = bytes;
        if (!map::MapObjectTable::ConvertByteOrder(bytes.data(), bytes.size(), u"fuzz") || once != bytes)
            __builtin_trap();
    }
    return 0;
}
