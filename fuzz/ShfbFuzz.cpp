// Reads arbitrary bytes as a terrain piece's height-field file (".shfb"):
// the checks and the byte-order conversion, then, when the file is taken,
// every sample and material document and the terrain body built from it,
// and the terrain renderer's blocks and their constants.
// Any read outside the input is a finding. With VEXARA_FUZZ_SEED_DIR set,
// the start writes a piece in both byte orders and pieces whose body is
// refused (bad cell sizes, unbounded heights) as the first corpus entries.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/math/Matrix.h"
#include "fuzz/SeedFiles.h"
#include "map/preload/HeightFieldData.h"
#include "map/preload/Preload_Shf.h"
#include "map/rendering/ShfRender.h"
#include "tools/datakit/map/ShfbWriter.h"

namespace {

float g_sink = 0.0f;

void WriteSeeds() {
    int index = 0;
    for (datakit::Endian endian : {datakit::Endian::Little, datakit::Endian::Big}) {
        datakit::ShfbSpec piece;
        piece.width = 3;
        piece.depth = 2;
        piece.heights = {0.0f, 1.0f, 2.0f, -3.0f, 4.5f, 0.25f};
        piece.materialIndices = {0, 1, 0, 1, 2, 0};
        piece.materials = {datakit::ShfbMaterialDocument(4, endian), std::nullopt};
        datakit::ShfbGrowSpec grow;
        grow.entries.push_back({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        grow.grid.assign(2 * 1 * 2, 0xFF);
        piece.grow = grow;
        piece.names = {u"grass"};
        datakit::ShfbTextureSpec grass;
        piece.layers = {{{grass}, {grass}}};
        piece.pairs = {1, 2};
        piece.shorts = {3};
        datakit::ShfbTileBlocks(piece, 2, 1, {0, 1});
        const std::vector<uint8_t> file = datakit::WriteShfb(piece, endian);
        fuzzseeds::WriteSeed("seed" + std::to_string(index++) + ".shfb", file);
        if (endian == datakit::Endian::Big) continue;
        // Pieces whose body is refused while their blocks are drawn: a cell
        // size of 0, below 0 or not a number, heights without finite bounds.
        struct Refused {
            size_t field;
            float value;
        };
        const Refused kRefused[] = {{24, 0.0f},
                                    {28, -4.0f},
                                    {24, std::numeric_limits<float>::quiet_NaN()},
                                    {48, -std::numeric_limits<float>::infinity()},
                                    {52, std::numeric_limits<float>::infinity()}};
        for (const Refused& r : kRefused) {
            std::vector<uint8_t> refused = file;
            std::memcpy(refused.data() + r.field, &r.value, sizeof(r.value));
            fuzzseeds::WriteSeed("refused" + std::to_string(index++) + ".shfb", refused);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the input's size, so that any overread is caught.
    std::vector<uint8_t> bytes(data, data + size);
    if (!map::HeightFieldData::ConvertByteOrder(bytes.data(), bytes.size(), u"fuzz")) return 0;
    const std::vector<uint8_t> once = bytes;
    if (!map::HeightFieldData::ConvertByteOrder(bytes.data(), bytes.size(), u"fuzz") || once != bytes) __builtin_trap();
    const uint8_t* file = bytes.data();
    const uint32_t samples = map::HeightFieldData::Width(file) * map::HeightFieldData::Depth(file);
    for (uint32_t i = 0; i < samples; ++i)
        g_sink += map::HeightFieldData::Height(file, i) + map::HeightFieldData::MaterialIndex(file, i);
    for (uint32_t i = 0; i < map::HeightFieldData::MaterialCount(file); ++i) {
        size_t room = 0;
        if (const uint8_t* document = map::HeightFieldData::MaterialDocument(file, bytes.size(), i, &room))
            g_sink += document[room - 1];
    }
    // Small pieces only: a large grid makes a large shape, not a finding.
    if (samples <= 4096) {
        map::TerrainBody body(bytes.data(), bytes.size(), tpk::mt::kIdentityMatrix);
        g_sink += static_cast<float>(body.Materials().size());
    }
    // The terrain renderer's checks, blocks and constants (no device: the
    // GPU side stays empty).
    map::ShfRender render(nullptr, nullptr);
    if (render.Setup(u"fuzz", bytes.data(), bytes.size(), nullptr, 0, nullptr, 0, tpk::mt::kIdentityMatrix)) {
        uint8_t constants[map::ShfRender::kConstantBytes];
        for (const auto& block : render.Blocks()) {
            block->SelectLod({0.0f, 0.0f, 0.0f, 1.0f});
            block->FillConstants(constants);
            g_sink += constants[64];
        }
    }
    return 0;
}
