// Arbitrary bytes as a map's cable section and the cable kind it names
// most: the first two bytes give the section's length, the section follows
// (its points, connections and kind names), the rest is the kind file
// "k.erb" of the map's container, beside a good kind "good.erb" and a
// texture archive with the textures "wire" and "rope". The section is
// refused with a line or opened; every name the section's table holds is a
// slot of the kinds, whether its file is missing, damaged or good, and a
// loaded kind has its texture and as many wire offsets as its file lists.
// Every point, connection and name inside the section is read back. The
// first corpus entries are sections built by the map writer naming "k" and
// "good", with kind files of one to three wires.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/MemoryFiles.h"
#include "fuzz/ModelFuzzScene.h"
#include "fuzz/SeedFiles.h"
#include "map/rendering/MapCableMgr.h"
#include "map/resource/MapResources.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"

namespace {

bool SetUpArchive() {
    datakit::DdsSpec dds;
    modelfuzz::WriteFile("MAP/KINDS.RAB",
                         datakit::WriteModelArchive({{u"wire.dds", u"Texture", datakit::WriteDds(dds)},
                                                     {u"rope.dds", u"Texture", datakit::WriteDds(dds)}}));
    fuzzfiles::InstallMemoryReader();
    return true;
}

void Seed(const char* name, const std::vector<uint8_t>& section, const std::vector<uint8_t>& kind) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(section.size()), static_cast<uint8_t>(section.size() >> 8)};
    bytes.insert(bytes.end(), section.begin(), section.end());
    bytes.insert(bytes.end(), kind.begin(), kind.end());
    fuzzseeds::WriteSeed(name, bytes);
}

uint64_t g_sink = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!modelfuzz::SetUp("fuzz_cable_kinds", &SetUpArchive, nullptr)) std::abort();
    const std::vector<datakit::MapbCablePointSpec> points = {{{0.0f, 0.0f, 0.0f}, 0}, {{10.0f, 0.0f, 0.0f}, 1}};
    Seed("three_wires.bin", datakit::WriteCableSection(points, {{0, 1}}, {u"k", u"good.erb"}),
         datakit::WriteCableKind(u"wire", 0.2f, {-1.0f, 0.0f, 1.0f}));
    Seed("one_rope.bin", datakit::WriteCableSection(points, {{0, 1}, {1, 0}}, {u"good", u"k.erb", u"missing"}),
         datakit::WriteCableKind(u"rope", 0.1f, {0.5f}));
    Seed("no_texture.bin", datakit::WriteCableSection({{{1.0f, 2.0f, 3.0f}, 2}}, {{0, 0}}, {u"k.x", u"k"}),
         datakit::WriteCableKind(u"none", 1.0f, {}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t declared = data[0] | static_cast<size_t>(data[1]) << 8;
    const size_t sectionSize = declared < size - 2 ? declared : size - 2;
    // The section in a block of exactly its size, so that any overread is caught.
    const std::vector<uint8_t> section(data + 2, data + 2 + sectionSize);
    const std::vector<uint8_t> kind(data + 2 + sectionSize, data + size);
    datakit::MarcSpec container;
    container.entries.push_back(datakit::MarcEntry(u"k.erb", kind));
    container.entries.push_back(datakit::MarcEntry(u"good.erb", datakit::WriteCableKind(u"wire", 0.3f, {-0.5f, 0.5f})));
    const std::vector<uint8_t> marc = datakit::WriteMarc(container);
    fuzzfiles::Put(u"APP:\\MAP\\KINDS.MAC", marc.data(), marc.size());
    map::MapResources resources;
    if (!resources.Load(u"APP:/MAP/KINDS.MAC", u"APP:/MAP/KINDS.RAB", false)) std::abort();
    map::CableSection view;
    if (!view.Open(section.data(), section.size())) return 0;
    map::MapCableMgr cables(nullptr);
    cables.LoadKinds(&resources, view);
    if (cables.Kinds().size() != view.NameCount()) std::abort();
    for (uint32_t i = 0; i < view.NameCount(); ++i) {
        std::u16string name;
        g_sink += view.Name(i, name) ? name.size() : 0;
        const map::MapCableKind* loaded = cables.KindAt(i);
        if (loaded && !loaded->texture) std::abort();
        if (loaded) g_sink += loaded->offsets.size();
    }
    if (cables.KindAt(view.NameCount())) std::abort();
    for (uint32_t i = 0; i < view.PointCount(); ++i) g_sink += view.Point(i).kind;
    for (uint32_t i = 0; i < view.ConnectionCount(); ++i) g_sink += view.Connection(i).start;
    modelfuzz::AfterInput();
    return 0;
}
