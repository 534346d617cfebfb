#include "tools/sampledata/DevToolsData.h"

#include "tools/datakit/dds/DdsWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

constexpr uint32_t kGridSize = 64;

}  // namespace

std::string TestSceneBatch() {
    return "REM The test scene: the grid, a lit sphere and a city of 400 blocks,\r\n"
           "REM seen by the free camera from the south edge, with bodies dropping.\r\n"
           "build_test_scene\r\n"
           "free_camera 0 0\r\n"
           "camera_set 0 0 70 -300 12 0 0\r\n"
           "drop_rigidbody 1\r\n"
           "REM The free camera pauses the scene; run it.\r\n"
           "free_camera_pause 0 0\r\n"
           "REM A Vuduvi with the rifle at the south edge, under pad 0, seen by its camera.\r\n"
           "player 0 0 -280 0\r\n";
}

// With its mip chain, so that the far grid turns into its average grey
// instead of sampled noise.
std::vector<uint8_t> GridTileTexture() {
    datakit::DdsSpec spec;
    spec.width = kGridSize;
    spec.height = kGridSize;
    for (uint32_t y = 0; y < kGridSize; ++y) {
        for (uint32_t x = 0; x < kGridSize; ++x) {
            const bool line = x < 2 || y < 2 || x >= kGridSize - 2 || y >= kGridSize - 2;
            const bool half = x == kGridSize / 2 || y == kGridSize / 2;
            const uint8_t level = line ? 60 : half ? 150 : 225;
            spec.pixels.insert(spec.pixels.end(), {level, level, level, 255});
        }
    }
    datakit::AddMipChain(spec);
    return datakit::WriteDds(spec);
}

std::vector<datakit::CpkFileSpec> DevToolsEntries() {
    const std::string batch = TestSceneBatch();
    return {
        ArchiveEntry("debug", "gridtile.dds", GridTileTexture()),
        ArchiveEntry("bat", "test_scene.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
    };
}

}  // namespace sampledata
