// Reads arbitrary bytes as a MARC container (a map's ".mac" or ".mad"): the
// checks and the byte-order conversion, then, when it is taken, every entry's
// name and data through the directory, the resource store's index and a
// lookup of every indexed name. Any read outside the input is a finding.
// With VEXARA_FUZZ_SEED_DIR set, the start writes containers in both byte
// orders (with a duplicate name and an entry without data) as the first
// corpus entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/SeedFiles.h"
#include "map/resource/MapResources.h"
#include "map/resource/MarcDirectory.h"
#include "tools/datakit/map/MarcWriter.h"

namespace {

uint64_t g_sink = 0;

void WriteSeeds() {
    datakit::MarcSpec spec;
    spec.entries.push_back(datakit::MarcEntry(u"map.mapb", {1, 2, 3, 4, 5, 6, 7, 8}));
    spec.entries.push_back({u"empty", std::nullopt, 7});
    spec.entries.push_back(datakit::MarcEntry(u"map.mapb", {9}));
    spec.entries.push_back(datakit::MarcEntry(u"collision.hkt", std::vector<uint8_t>(40, 0x5A)));
    spec.halfWords = {1, 2, 3};
    int index = 0;
    for (datakit::Endian endian : {datakit::Endian::Little, datakit::Endian::Big})
        fuzzseeds::WriteSeed("seed" + std::to_string(index++) + ".mac", datakit::WriteMarc(spec, endian));
    // One entry only, without half words.
    datakit::MarcSpec single;
    single.entries.push_back(datakit::MarcEntry(u"Sample.mapb", std::vector<uint8_t>(64, 0x11)));
    fuzzseeds::WriteSeed("single.mac", datakit::WriteMarc(single, datakit::Endian::Big));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the input's size, so that any overread is caught.
    std::vector<uint8_t> bytes(data, data + size);
    if (!map::MarcDirectory::ConvertByteOrder(bytes.data(), bytes.size(), u"fuzz")) return 0;
    // A file taken as stored is no container: nothing in it is read.
    const bool valid = map::MarcDirectory::IsValid(bytes.data(), bytes.size());
    const uint32_t count = valid ? map::MarcDirectory::EntryCount(bytes.data()) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const map::MarcEntryView entry = map::MarcDirectory::Entry(bytes.data(), i);
        for (size_t k = 0; map::MarcDirectory::NameUnit(entry, k) != 0; ++k) g_sink += map::MarcDirectory::NameUnit(entry, k);
        for (uint32_t b = 0; b < entry.size; ++b) g_sink += entry.data[b];
    }
    map::MapResourceStore store;
    store.BuildIndex(bytes.data(), bytes.size());
    map::MarcEntryView found;
    g_sink += map::MarcDirectory::FindEntry(bytes.data(), bytes.size(), u"map.mapb", &found) ? found.size : 0;
    // A second conversion finds the native magic and changes nothing.
    const std::vector<uint8_t> once = bytes;
    map::MarcDirectory::ConvertByteOrder(bytes.data(), bytes.size(), u"fuzz");
    if (once != bytes) __builtin_trap();
    return 0;
}
