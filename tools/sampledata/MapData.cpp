#include "tools/sampledata/MapData.h"

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mab/MabWriter.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// A node of the parameter file: a parameter blob of its own.
TpoNode MapParamsNode(std::initializer_list<std::pair<const char16_t*, TpoNode>> values) {
    datakit::TpoWriter writer;
    for (const auto& [key, value] : values) writer.Add(key, value);
    return TpoNode::Data(writer.Write(datakit::Endian::Little));
}

}  // namespace

std::vector<uint8_t> MapParamsFile() {
    datakit::TpoWriter writer;
    writer.Add(u"Havok", MapParamsNode({{u"map_object_friction", TpoNode::Float(0.8f)},
                                        {u"map_object_restitution", TpoNode::Float(0.1f)}}));
    writer.Add(u"Effect", MapParamsNode({{u"map_debris_life", TpoNode::Float(4.0f)}}));
    writer.Add(u"Sound", MapParamsNode({{u"map_collapse_se", TpoNode::String(u"map_collapse")}}));
    return writer.Write(datakit::Endian::Little);
}

std::vector<uint8_t> SampleMapFile() {
    datakit::CanmSpec flag;
    flag.tracks = {datakit::ConstantTrack(0.0f, 4.0f, 0.0f), datakit::KeyedTrack({{0.0f, 0.0f, 0.0f}, {0.0f, 0.3f, 0.0f}})};
    datakit::CanmClipSpec wave;
    wave.name = u"wave";
    wave.flags = 1;
    wave.length = 60.0f;
    wave.keyInterval = 60.0f;
    wave.keyCount = 2;
    wave.nodes = {datakit::CanmNode(u"flag", 0, 1)};
    flag.clips = {wave};
    datakit::MabSpec locators;
    datakit::MarcSpec spec;
    spec.entries.push_back(datakit::MarcEntry(u"flag.canm", datakit::WriteCanm(flag)));
    spec.entries.push_back(datakit::MarcEntry(u"glass.mta", std::vector<uint8_t>(32, 0)));
    spec.entries.push_back(datakit::MarcEntry(u"house.mab", datakit::WriteMab(locators)));
    return datakit::WriteMarc(spec);
}

std::vector<uint8_t> SampleMapArchive() {
    const float wall[4] = {0.85f, 0.8f, 0.7f, 1.0f};
    const float roof[4] = {0.6f, 0.15f, 0.1f, 1.0f};
    const float stone[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float glass[4] = {0.6f, 0.8f, 0.95f, 0.4f};
    datakit::MdbSpec house = datakit::BoxModelSpec(4.0f, 3.0f, 5.0f, wall);
    // The roof: a flat slab over the walls in its own colour.
    const float roofHalf[3] = {4.5f, 0.4f, 5.5f};
    const float roofCentre[3] = {0.0f, 3.4f, 0.0f};
    // The walls take a per-house tint and seed.
    house.materials[0].params.push_back({{1.0f, 0.95f, 0.9f, 1.0f}, "change_color", 3});
    house.materials[0].params.push_back({{}, "interior_random_seed", 2});
    house.materials.push_back(datakit::LitMaterialSpec(0, roof));
    house.meshes.push_back(datakit::BoxMeshSpec(0, roofHalf, roofCentre, 1));
    datakit::MdbSpec pane = datakit::BoxModelSpec(1.0f, 1.0f, 0.05f, glass);
    for (auto& material : pane.materials) material.blendMode = 2;
    std::vector<datakit::ModelArchiveEntry> entries = {
        {u"House.mdb", u"Model", datakit::WriteMdb(house)},
        {u"LowWall.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(6.0f, 0.6f, 0.3f, stone))},
        {u"GlassPane.mdb", u"Model", datakit::WriteMdb(pane)},
    };
    datakit::DdsSpec concrete;
    concrete.width = concrete.height = 8;
    entries.push_back({u"concrete.dds", u"Texture", datakit::WriteDds(concrete)});
    return datakit::WriteModelArchive(entries);
}

std::string MapBatch() {
    return "map_hup\r\n"
           "map Sample clear\r\n";
}

std::vector<datakit::CpkFileSpec> MapEntries() {
    const std::string batch = MapBatch();
    return {
        ArchiveEntry("bat", "map.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
        ArchiveEntry("MAP", "MAP_PARAMS.TPO", MapParamsFile()),
        ArchiveEntry("Map", "Sample.mac", SampleMapFile()),
        ArchiveEntry("Map", "Sample.rab", SampleMapArchive()),
    };
}

}  // namespace sampledata
