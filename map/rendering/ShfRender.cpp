/*
 * Turns a checked height-field file into ground that draws itself block by block at a level of
 * detail set by camera distance. Setup runs once, in a fixed order: byte swap and checks,
 * material, shared GPU data, then the blocks, because each stage reads what the one before it
 * stored. The blocks hold a plain pointer back to the renderer and share its vertex grid, index
 * sets and one constant buffer, which is refilled before each draw. Per frame, a phase that names
 * a camera stores level, mask and cell count in the block, and later phases draw with those
 * values. Without a device or render system the blocks are still built, but they draw nothing.
 */
#include "map/rendering/ShfRender.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "base/data/ByteOrder.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/SceneCamera.h"
#include "graphics/deferred/BuiltinShader.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DeferredShaders.h"
#include "graphics/device/Device.h"
#include "graphics/model/ModelResource.h"
#include "graphics/render/Context.h"
#include "map/loading/MapMgr.h"
#include "map/rendering/ShfMaterial.h"
#include "map/rendering/ShfMesh.h"
#include "map/resource/MapResourceHolders.h"

namespace map {

namespace {

namespace gpu = pal::gpu;
using tpk::mt::Matrix;
using tpk::mt::Vector;

constexpr uint32_t kGridVertexFormat = 25;  // two unsigned normalised 16-bit components
constexpr int32_t kShfOwnerTag = -3;
constexpr float kShfPi = 3.14159265358979323846f;
// Stands in for a zero height in a block's box, so that the box matrix keeps a usable Y scale.
constexpr float kFlatBox = 0.00001f;

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix out;
    Matrix::Multiply(out, a, b);
    return out;
}

// A rotation for row vectors (p' = p M) in the plane of axes i and j, i
// turning toward j: (1, 2) about X, (2, 0) about Y, (0, 1) about Z.
Matrix Rotation(int i, int j, float radians) {
    Matrix m = tpk::mt::kIdentityMatrix;
    const float c = std::cos(radians), s = std::sin(radians);
    m.m[i][i] = c;
    m.m[i][j] = s;
    m.m[j][i] = -s;
    m.m[j][j] = c;
    return m;
}

float HorizontalDistance(const Vector& a, float x, float z) {
    const float dx = a.x - x, dz = a.z - z;
    return std::sqrt(dx * dx + dz * dz);
}

// Writes columns [first, first + count) of a matrix as float quadruples.
void PutColumns(float* out, const Matrix& m, int first, int count) {
    // Column by column, so each run of four floats is one output coordinate: its dot product with
    // a row vector (x, y, z, 1) gives that coordinate.
    for (int c = first; c < first + count; ++c)
        for (int r = 0; r < 4; ++r) *out++ = m.m[r][c];
}

// Clearing the lowest set bit leaves zero only for a single-bit number: 32 & 31 is 0, while 48 &
// 47 is 32. The sign test keeps out zero and negatives.
bool PowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

void Bind(xgl::gs::Context& context, uint32_t stage, uint32_t slot, pal::gpu::ShaderResourceView* view) {
    context.SetShaderResources(stage, slot, 1, &view);
}

// A buffer that was not created yields null, and binding null just clears the slot.
pal::gpu::ShaderResourceView* ViewOf(const xgl::platform::Buffer& buffer) {
    return buffer.Resource() ? buffer.Resource()->srv.Get() : nullptr;
}

}  // namespace

// Checks.

const char16_t* ShfRender::CheckShape(const ShfbView& file) {
    // The records are read in place as 32-bit values, so the base address has to suit them.
    if (reinterpret_cast<uintptr_t>(file.Data()) % 4 != 0) return u"file not 4-byte aligned in memory";
    const ShfbHeader& h = file.Header();
    const int32_t n = h.blockCellsX, m = h.blockCellsZ;
    if (!PowerOfTwo(n)) return u"cells across a block not a power of two";
    if (m <= 0 || m % n != 0) return u"cells down a block not a multiple of the cells across";
    // Widened to 64 bits so that a huge cell count cannot wrap around and pass. A block of 32 by
    // 32 cells has 33 * 33 = 1089 vertices.
    if (int64_t{n + 1} * (m + 1) > kMaxVertices) return u"block grid past 16-bit indices";
    if (h.blockCountX <= 0 || h.blockCountZ <= 0) return u"no block records";
    // Neighbouring blocks share their edge samples, hence one more sample than cells: 4 blocks of
    // 32 cells need 129 samples along that side.
    if (int64_t{h.blockCountX} * n + 1 > h.sampleCountX || int64_t{h.blockCountZ} * m + 1 > h.sampleCountZ)
        return u"blocks past the samples";
    // The index sets take their size from record 0 and the vertex grid takes its size from the
    // header, so a mismatch would make indices point at the wrong vertices.
    const ShfbBlockRecord& first = file.Block(0);
    if (first.cellsX != n || first.cellsZ != m) return u"first block record disagrees with the header";
    const uint32_t blocks = static_cast<uint32_t>(h.blockCountX) * static_cast<uint32_t>(h.blockCountZ);
    for (uint32_t i = 0; i < blocks; ++i) {
        // The Block constructor uses these indices to look up layer records without testing them
        // again.
        const uint32_t* layers = file.BlockLayers(i);
        for (uint32_t k = 0; k < file.Block(i).layerCount; ++k)
            if (layers[k] >= h.layerCount) return u"block layer index past the layer records";
    }
    return nullptr;
}

// With row vectors the leftmost factor acts first, so the order of the products is the order of
// the turns. With zero angles, unit scale and no translation, the last turn sends (x, y, z) to (x,
// z, -y), so the first two columns yield the ground's x and z as texture coordinates.
Matrix ShfRender::MakeLayerTransform(const ShfbLayerTexture& t) {
    const float toRadians = kShfPi / 180.0f;
    Matrix m = tpk::mt::kIdentityMatrix;
    m = Multiply(m, Rotation(1, 2, t.rotation[0] * toRadians));
    m = Multiply(m, Rotation(0, 1, t.rotation[2] * toRadians));
    m = Multiply(m, Rotation(2, 0, t.rotation[1] * toRadians));
    m = Multiply(m, Rotation(1, 2, -90.0f * toRadians));
    Matrix scale = tpk::mt::kIdentityMatrix;
    scale.m[0][0] = t.scale[0];
    scale.m[1][1] = t.scale[1];
    scale.m[2][2] = t.scale[2];
    m = Multiply(m, scale);
    // Written after the products, so the offset is neither turned nor scaled.
    m.m[3][0] = t.translation[0];
    m.m[3][1] = t.translation[1];
    m.m[3][2] = t.translation[2];
    m.m[3][3] = 1.0f;
    return m;
}

// One sampler serves every layer, so the bias of this single entry applies to the whole terrain.
float ShfRender::MipBias(const ShfbView& file) {
    if (file.Header().layerCount == 0) return -0.0f;
    const ShfbLayerTexture* colors = file.Colors(0);
    return colors ? colors->mipBias : -0.0f;
}

// The renderer.

ShfRender::ShfRender(MapResources* resources, MapMgr* manager) : m_resources(resources), m_manager(manager) {}

ShfRender::~ShfRender() {
    m_gpu.Reset();
    m_blocks.clear();
}

bool ShfRender::Setup(const char16_t* path, uint8_t* file, size_t size, uint8_t* colorIndex, size_t colorIndexSize,
                      uint8_t* normalIndex, size_t normalIndexSize, const Matrix& world) {
    const char16_t* name = path ? path : u"";
    // The swap comes first because the magic, the version and both checks below compare converted
    // values.
    ShfbHeader::SwapEndian(file, size);
    const char16_t* rule = nullptr;
    if (!file || size < sizeof(ShfbHeader)) {
        rule = u"shorter than its header";
    } else if (tpk::LoadUnaligned<uint32_t>(file) != ShfbHeader::kMagic ||
               tpk::LoadUnaligned<uint32_t>(file + 4) != ShfbHeader::kVersion) {
        rule = u"not a height field of version 3";
    } else if (!(rule = ShfbHeader::Check(file, size, false))) {
        // Reached only once the general check has passed, since the shape check follows counts and
        // offsets inside the file.
        rule = CheckShape(ShfbView(file, size));
    }
    if (rule) {
        tpk::DebugPrint(u"ShfRender::Setup : %ls refused: %ls\n", name, rule);
        return false;
    }
    m_file = ShfbView(file, size);
    m_world = world;
    // The material decides m_gpuReady, which CreateGpuData tests. The blocks come last because
    // their constructor reads m_halfBlock and the index documents in m_gpu.
    CreateMaterial();
    CreateGpuData(name, colorIndex, colorIndexSize, normalIndex, normalIndexSize);
    const ShfbHeader& h = m_file.Header();
    // Half of one cell more than the block: 32 cells of size 2 give 33. CreateBlocks adds the same
    // amount to a block's position and FillConstants takes it off again, so the two formulas must
    // stay alike.
    m_halfBlock = {static_cast<float>(h.blockCellsX + 1) * 0.5f * h.cellSizeX, 0.0f,
                   static_cast<float>(h.blockCellsZ + 1) * 0.5f * h.cellSizeZ, 1.0f};
    m_distanceStep = kDistanceStep;
    CreateBlocks();
    return true;
}

void ShfRender::CreateMaterial() {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    xgl::ren::DeferredRenderSystem::Resource* system = xgl::ren::DeferredRenderSystem::Get();
    // Leaving here keeps m_gpuReady false. Setup carries on and can still succeed, with blocks
    // that have bounds and layers but do not draw.
    if (!device.IsCreated() || !system) return;
    xgl::ren::BuiltinEffect effect;
    BuildShfEffect(effect);
    if (!m_material.Create(&device, u"map_shf_material", effect.Description(), &system->share)) {
        tpk::DebugPrint("ShfRender : the material map_shf_material could not be made\n");
        return;
    }
    // These names must match the effect's letter for letter. Render uses the three slot results
    // only to see whether the resource exists; the binding itself goes to the fixed kShf slots.
    m_colorSlot = m_material.FindTexture("g_cols_tex_array");
    m_normalSlot = m_material.FindTexture("g_norm_tex_array");
    m_samplerSlot = m_material.FindSampler("g_textrure_sampler");
    m_zPass = m_material.FindTechnique("ZPass");
    xgl::gs::VertexElement element;
    element.semantic = "POSITION";
    element.format = kGridVertexFormat;
    // This one layout is bound for every technique, so the depth, deferred and forward vertex
    // shaders must all accept the same single POSITION input.
    xgl::ren::CreateTechniqueLayout(m_layout, m_material, m_zPass >= 0 ? m_zPass : 0, &element, 1);
    m_constants.CreateNative(&device, kConstantBytes, nullptr);
    m_gpuReady = m_layout.Native() != nullptr && m_constants.Current() != nullptr;
}

void ShfRender::CreateGpuData(const char16_t* path, uint8_t* colorIndex, size_t colorIndexSize, uint8_t* normalIndex,
                              size_t normalIndexSize) {
    // Made even without a device, because the blocks look up their texture slices in its index
    // documents.
    m_gpu = tpk::ut::MakeShared<ShfGpuData>();
    ShfGpuData& gpu = *m_gpu;
    // A blob that is no parameter file leaves its document empty (Attach
    // writes the trace line): every name is then absent from it.
    if (colorIndex && colorIndexSize) gpu.colorIndex.Attach(colorIndex, colorIndexSize);
    if (normalIndex && normalIndexSize) gpu.normalIndex.Attach(normalIndex, normalIndexSize);
    if (!m_gpuReady) return;
    xgl::gs::Device& device = xgl::gs::Device::Get();
    const ShfbHeader& h = m_file.Header();
    const std::vector<uint16_t> grid =
        ShfGridVertices(static_cast<uint32_t>(h.blockCellsX), static_cast<uint32_t>(h.blockCellsZ));
    // Two 16-bit values per vertex make a stride of 4 bytes and a vertex count of half the array's
    // length.
    gpu.vertices.Create(&device, static_cast<uint32_t>(grid.size() / 2), 4, grid.data());
    BuildLodIndexSets(gpu, m_file);
    LoadTextures(path);
    const uint32_t samples = static_cast<uint32_t>(h.sampleCountX) * static_cast<uint32_t>(h.sampleCountZ);
    if (samples) gpu.samples.Create(4, samples, m_file.Samples());
    if (h.pairCount) gpu.pairs.Create(4, h.pairCount, m_file.Pairs());
    const uint32_t none[4] = {0, 0, 0, 0};
    gpu.noWords.Create(4, 4, none);
}

// A set's place in lodSets is its level number, the one SelectLod counts up to and DrawLod looks
// up.
void ShfRender::BuildLodIndexSets(ShfGpuData& gpu, const ShfbView& file) {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    const ShfbBlockRecord& first = file.Block(0);
    const std::vector<ShfLodIndices> levels =
        ShfBuildLodIndices(static_cast<uint32_t>(first.cellsX), static_cast<uint32_t>(first.cellsZ));
    gpu.lodSets.clear();
    for (const ShfLodIndices& level : levels) {
        auto set = std::make_unique<ShfLodIndexSet>();
        // The count is stored only after the buffer has been made, so a count of zero tells
        // DrawLod that there is nothing to draw.
        if (!level.strip.empty() &&
            set->strip.Create(&device, static_cast<uint32_t>(level.strip.size()), level.strip.data()))
            set->stripCount = static_cast<uint32_t>(level.strip.size());
        // Mask 0 means that no side needs stitching and is served by the strip, so the lists start
        // at 1.
        for (uint32_t mask = 1; mask < ShfLodIndices::kMasks; ++mask) {
            const std::vector<uint16_t>& list = level.lists[mask];
            if (list.empty()) continue;
            if (set->lists[mask].Create(&device, static_cast<uint32_t>(list.size()), list.data()))
                set->listCounts[mask] = static_cast<uint32_t>(list.size());
        }
        gpu.lodSets.push_back(std::move(set));
    }
}

void ShfRender::LoadTextures(const char16_t* path) {
    ShfGpuData& gpu = *m_gpu;
    xgl::gs::SamplerStateDesc desc;
    desc.Filter = gpu::Filter::Anisotropic;
    desc.AddressU = desc.AddressV = desc.AddressW = gpu::AddressMode::Wrap;
    desc.MaxAnisotropy = std::min(xgl::gs::Device::Get().GetAnisotropy(), kMaxAnisotropy);
    desc.MinLOD = -FLT_MAX;
    desc.MaxLOD = FLT_MAX;
    desc.MipLODBias = MipBias(m_file);
    gpu.sampler.CreateFromDesc(xgl::gs::Device::Get(), desc);
    const ShfbHeader& h = m_file.Header();
    // Sized to the name table, so that entry j belongs to name j even where no texture is loaded
    // for it.
    gpu.textures.assign(h.nameCount, {});
    if (!m_resources) return;
    MapResourceStore& store = m_resources->Store();
    // Setup has already replaced a null path, from which a string could not be built.
    const std::u16string base(path);
    gpu.colorArray = store.GetResource((base + u".cols.dds").c_str(), u"dds");
    gpu.normalArray = store.GetResource((base + u".norm.dds").c_str(), u"dds");
    gpu.colorView = res::TextureViewOf(gpu.colorArray.Get());
    gpu.normalView = res::TextureViewOf(gpu.normalArray.Get());
    for (uint32_t j = 0; j < h.nameCount; ++j) {
        size_t length = 0;
        const char16_t* name = m_file.Name(j, &length);
        if (!name) continue;
        // A name found in either index document is served by a slice of an array texture, so
        // loading its own file would be wasted.
        if (gpu.colorIndex.FindValue(name) || gpu.normalIndex.FindValue(name)) continue;
        const std::u16string file = std::u16string(name, length) + u".dds";
        gpu.textures[j] = store.GetResource(file.c_str(), u"dds");
        uint32_t width = 0, height = 0;
        const auto* holder = dynamic_cast<const res::Holder_Texture*>(gpu.textures[j].Get());
        const auto* texture = holder ? dynamic_cast<const tpm::res::TextureResource*>(holder->Texture()) : nullptr;
        if (texture && texture->texture.Resource()) {
            width = texture->texture.Resource()->width;
            height = texture->texture.Resource()->height;
        }
        tpk::DebugPrint(u"hf%d(%ls)(%d,%d)\n", static_cast<int>(j), file.c_str(), static_cast<int>(width),
                        static_cast<int>(height));
    }
}

void ShfRender::CreateBlocks() {
    const ShfbHeader& h = m_file.Header();
    const float n = static_cast<float>(h.blockCellsX), m = static_cast<float>(h.blockCellsZ);
    m_blocks.clear();
    for (int32_t i = 0; i < h.blockCountZ; ++i)
        for (int32_t j = 0; j < h.blockCountX; ++j) {
            const auto index = static_cast<uint32_t>(i * h.blockCountX + j);
            const ShfbBlockRecord& record = m_file.Block(index);
            // The vertex grid and index sets fit one block size only, so a block of another size
            // is left out. An entry's place in m_blocks can therefore differ from its record
            // index, which the block stores itself.
            if (record.cellsX != h.blockCellsX || record.cellsZ != h.blockCellsZ) continue;
            // With 32 cells of size 2, block 0 gets x = 33 and block 1 gets 33 + 64 = 97. Taking
            // m_halfBlock.x = 33 off again gives the corners 0 and 64.
            const Vector position{(n + 1.0f) * 0.5f * h.cellSizeX + static_cast<float>(j) * h.cellSizeX * n,
                                  h.heightMin,
                                  (m + 1.0f) * 0.5f * h.cellSizeZ + static_cast<float>(i) * h.cellSizeZ * m, 1.0f};
            m_blocks.push_back(tpk::ut::MakeShared<Block>(*this, index, position, m_world));
        }
}

uint8_t ShfRender::Slice(const tpk::TpoDocument& index, uint32_t nameIndex) const {
    size_t length = 0;
    const char16_t* name = m_file.Name(nameIndex, &length);
    if (!name || !index.IsAttached()) return kNoSlice;
    const tpk::TpoValue* value = index.FindValue(name);
    if (!value) return kNoSlice;
    // Cut to one byte to fit the slot's slice field: 3 stays 3, while -1 becomes 255, which equals
    // kNoSlice.
    return static_cast<uint8_t>(static_cast<uint32_t>(index.GetInt(name, 0xFF)) & 0xFFu);
}

// Goes through the manager's queue, as the blocks' creation does, so the requests keep their
// order. Without a manager it does nothing.
void ShfRender::SetShadowCaster(bool on) {
    if (!m_manager) return;
    for (const auto& block : m_blocks) m_manager->RecordSetBit(block.Get(), xgs::umbra::Object::kShadowBit, on);
}

// This only detaches the blocks; m_blocks keeps its references, so the objects themselves live on.
void ShfRender::Unregister() {
    for (const auto& block : m_blocks)
        if (block->Library()) block->Detach();
}

// Blocks.

ShfRender::Block::Block(ShfRender& owner, uint32_t recordIndex, const Vector& position, const Matrix& world)
    : m_record(recordIndex), m_owner(&owner) {
    SetOccluderAnySize(true);
    const ShfbView& file = owner.m_file;
    const ShfbHeader& h = file.Header();
    const ShfbBlockRecord& record = file.Block(recordIndex);
    const float n = static_cast<float>(h.blockCellsX), m = static_cast<float>(h.blockCellsZ);
    // X and Z are full widths, but Y is half the file's height range, paired with the middle
    // height in m_position.y. Heights from 10 to 50 give 20 here and 30 there.
    m_extent = {n * h.cellSizeX, (h.heightMax - h.heightMin) * 0.5f, m * h.cellSizeZ, 1.0f};
    m_position = position;
    m_position.y = h.heightMin + (h.heightMax - h.heightMin) * 0.5f;
    // Starts at the finest level, so the constants hold a valid cell size even before a level has
    // been picked.
    m_cells = h.blockCellsX;

    // The box uses this block's own height range, tighter than the file-wide one above, so
    // visibility tests fit the block.
    float height = record.heightMax - record.heightMin;
    if (height == 0.0f) height = kFlatBox;
    const Vector& half = owner.m_halfBlock;
    Matrix box = tpk::mt::kIdentityMatrix;
    box.m[0][0] = n * h.cellSizeX * 0.5f;
    box.m[1][1] = height;
    box.m[2][2] = m * h.cellSizeZ * 0.5f;
    box.m[3][0] = position.x - half.x / n;
    box.m[3][1] = (record.heightMin + record.heightMax) * 0.5f - half.y;
    box.m[3][2] = position.z - half.z / m;
    m_box = Multiply(box, world);
    // The translation row of the finished box is its centre in world space, the point SelectLod
    // measures from.
    m_centre = {m_box.m[3][0], m_box.m[3][1], m_box.m[3][2], 1.0f};

    // Layers past the sixteen slots, and textures past two per list, are
    // left out.
    m_layerCount = std::min(record.layerCount, kLayerSlots);
    const uint32_t* layers = file.BlockLayers(recordIndex);
    const ShfGpuData* gpu = owner.m_gpu.Get();
    for (uint32_t slot = 0; slot < m_layerCount; ++slot) {
        // A slot is 32 floats: the four slice bytes in float 0, the two colour matrices at 4 and
        // 12 with two columns each, and the normal matrix at 20 with three columns. The shader
        // reads the same layout, so the offsets cannot move on one side alone.
        float* out = m_layers + slot * kLayerSlotFloats;
        // Entries 0 and 1 are colours, 2 and 3 normals. Those the layer does not fill keep the
        // no-slice mark.
        uint8_t slices[4] = {kNoSlice, kNoSlice, kNoSlice, kNoSlice};
        const uint32_t layer = layers[slot];
        const ShfbLayerRecord& l = file.Layer(layer);
        const ShfbLayerTexture* colors = file.Colors(layer);
        for (uint32_t i = 0; i < std::min(l.colorCount, kMaxLayerTextures); ++i) {
            if (gpu) slices[i] = owner.Slice(gpu->colorIndex, colors[i].nameIndex);
            PutColumns(out + 4 + 8 * i, MakeLayerTransform(colors[i]), 0, 2);
        }
        const ShfbLayerTexture* normals = file.Normals(layer);
        const uint32_t normalCount = std::min(l.normalCount, kMaxLayerTextures);
        for (uint32_t i = 0; i < normalCount; ++i)
            if (gpu) slices[2 + i] = owner.Slice(gpu->normalIndex, normals[i].nameIndex);
        // There is room for one normal matrix, so the last normal texture kept supplies it for
        // both. A layer without normals gets the identity.
        PutColumns(out + 20, normalCount ? MakeLayerTransform(normals[normalCount - 1]) : tpk::mt::kIdentityMatrix, 0,
                   3);
        // Copied as raw bytes because they are not a number: four 0xFF bytes form a NaN pattern
        // that float arithmetic might not preserve.
        std::memcpy(out, slices, 4);
    }

    if (record.wordCount) m_words.Create(4, record.wordCount, file.BlockWords(recordIndex));
    if (MapMgr* manager = owner.m_manager) {
        // Creation is queued first because the cull distance refers to the object it creates.
        manager->RecordCreateObject(this, m_box);
        manager->RecordCullDistance(this, 0.0f, kCullFar);
    }
}

ShfRender::Block::~Block() = default;

// Each band passed halves the cells, and f ends as the outer edge of the block's own band. With 32
// cells and a step of 128, a distance of 400 passes 200 and 328 and stops at 456: level 2, 8
// cells.
void ShfRender::Block::SelectLod(const Vector& camera) {
    const ShfbHeader& h = m_owner->m_file.Header();
    const float d = HorizontalDistance(camera, m_centre.x, m_centre.z);
    int32_t level = 0;
    int32_t cells = h.blockCellsX;
    float f = kFirstBand;
    while (f < d && cells > 2) {
        ++level;
        cells /= 2;
        f += m_owner->m_distanceStep;
    }
    m_level = level;
    m_cells = cells;
    m_mask = 0;
    // No coarser level exists, so no neighbour can need stitching. The loop may also have stopped
    // on the cell count, in which case f is not a band edge.
    if (cells <= 2) return;
    const float dx = static_cast<float>(h.blockCellsX) * h.cellSizeX;
    const float dz = static_cast<float>(h.blockCellsZ) * h.cellSizeZ;
    // A neighbour beyond f picks a coarser level, so this side must be stitched to avoid cracks.
    // For the block at 400 with a width of 64, the neighbour straight behind it lies at 464, past
    // 456, and sets its bit. The offsets follow the world axes in unscaled cell sizes.
    if (HorizontalDistance(camera, m_centre.x - dx, m_centre.z) > f) m_mask |= 1u;
    if (HorizontalDistance(camera, m_centre.x + dx, m_centre.z) > f) m_mask |= 2u;
    if (HorizontalDistance(camera, m_centre.x, m_centre.z - dz) > f) m_mask |= 4u;
    if (HorizontalDistance(camera, m_centre.x, m_centre.z + dz) > f) m_mask |= 8u;
}

void ShfRender::Block::FillConstants(uint8_t (&out)[kConstantBytes]) const {
    // Clears the gaps and the tail as well: the data ends at byte 2116, while the buffer is 2128
    // bytes, a multiple of 16.
    std::memset(out, 0, sizeof out);
    const ShfbHeader& h = m_owner->m_file.Header();
    const Vector& half = m_owner->m_halfBlock;
    // The second row is the block's corner. The third starts with one cell as a fraction of the
    // block, since 32 * 0.03125 is 1: 8 cells give 0.125. A cell count of zero is taken as 1 to
    // avoid dividing by zero.
    float head[16] = {m_extent.x, m_extent.y, m_extent.z, 0.0f,
                      m_position.x - half.x, m_position.y, m_position.z - half.z, 0.0f,
                      32.0f / static_cast<float>(m_cells > 0 ? m_cells : 1) * 0.03125f, 0.0f, 0.0f, 0.0f,
                      static_cast<float>(h.sampleCountX), static_cast<float>(h.sampleCountZ), 0.0f, 0.0f};
    std::memcpy(out, head, sizeof head);
    std::memcpy(out + 64, m_layers, sizeof m_layers);
    std::memcpy(out + 2112, &m_layerCount, 4);
}

const xgs::game::OcclusionCameraRecord* ShfRender::Block::LodCamera(xgs::umbra::RenderPhase phase,
                                                                   const xgs::umbra::RenderSetting& setting) {
    if (phase == xgs::umbra::kPhaseOccluder) return setting.mainCamera;
    if (phase == xgs::umbra::kPhaseShadow) return setting.mainCamera ? setting.mainCamera : setting.occlusionCamera;
    return nullptr;
}

void ShfRender::Block::PickLod(xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting& setting) {
    // Without a camera the level, cells and mask stay as last picked, so the later phases draw the
    // same triangles as the depth phase before them. Row 3 is the camera's position.
    if (const xgs::game::OcclusionCameraRecord* camera = LodCamera(phase, setting))
        SelectLod(camera->cameraToCell.GetRow(3));
}

void ShfRender::Block::Account(xgl::gs::Context&, xgs::umbra::RenderPhase phase,
                               const xgs::umbra::RenderSetting& setting) {
    // Even without a draw this updates the stored level, which later phases read.
    if (Ready()) PickLod(phase, setting);
}

bool ShfRender::Block::Ready() const {
    return m_owner->m_gpuReady && m_owner->m_gpu.Get() && xgl::ren::DeferredRenderSystem::Get();
}

void ShfRender::Block::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                              const xgs::umbra::RenderSetting& setting) {
    ShfRender& owner = *m_owner;
    ShfGpuData* gpu = owner.m_gpu.Get();
    xgl::ren::DeferredRenderSystem::Resource* system = xgl::ren::DeferredRenderSystem::Get();
    if (!Ready()) return;

    xgl::gs::RenderState& state = context.State();
    context.ownerTag = kShfOwnerTag;
    // Marks a state group dirty only when a value really changes, so blocks drawn in a row do not
    // force the same state to be set again.
    auto set = [&state](auto& field, auto value, uint32_t bit) {
        if (field == value) return;
        field = value;
        state.dirty |= bit;
    };
    set(state.depthStencil.DepthEnable, 1u, xgl::gs::kDirtyDepthStencil);
    set(state.depthStencil.DepthWriteMask, 1u, xgl::gs::kDirtyDepthStencil);
    set(state.blend.RenderTarget[0].BlendEnable, 0u, xgl::gs::kDirtyBlend);
    // The ground is seen from either side where hills fold over.
    set(state.rasterizer.CullMode, gpu::CullMode::None, xgl::gs::kDirtyRasterizer);
    system->transformBuffer.Set(context, owner.m_world);

    int64_t technique = -1;
    // Must come before FillConstants and DrawLod, which read the cell count, level and mask stored
    // here.
    PickLod(phase, setting);
    if (phase == xgs::umbra::kPhaseOccluder || phase == xgs::umbra::kPhaseShadow) {
        technique = owner.m_zPass;
    } else {
        // Views drawn without the G-buffer take the forward technique.
        technique = owner.m_material.FindTechnique(setting.deferred ? "Deferred" : "Forward");
    }
    if (technique < 0) return;

    context.SetShaders(owner.m_material.GetResource(), static_cast<int32_t>(technique), 0);
    gpu::InputLayout* layout = owner.m_layout.Native();
    // The context remembers the bound layout, so consecutive blocks skip the device call. The
    // record must be updated together with the call or later checks would be wrong.
    if (!context.inputLayout.Holds(layout)) {
        context.Immediate()->IASetInputLayout(layout);
        context.inputLayout.Set(layout);
    }
    context.SetVertexBuffer(0, &gpu->vertices);
    const uint32_t vs = static_cast<uint32_t>(gpu::ShaderStage::Vertex);
    const uint32_t ps = static_cast<uint32_t>(gpu::ShaderStage::Pixel);
    Bind(context, vs, kShfSampleSlot, ViewOf(gpu->samples));
    Bind(context, vs, kShfWordSlot, ViewOf(m_words.HasRecord() ? m_words : gpu->noWords));
    Bind(context, vs, kShfPairSlot, ViewOf(gpu->pairs));
    Bind(context, ps, kShfPairSlot, ViewOf(gpu->pairs));
    pal::gpu::SamplerState* sampler = gpu->sampler.Native();
    if (owner.m_samplerSlot >= 0) {
        context.SetSamplers(ps, kShfColorSlot, 1, &sampler);
        context.SetSamplers(ps, kShfNormalSlot, 1, &sampler);
    }
    if (owner.m_colorSlot >= 0) Bind(context, ps, kShfColorSlot, gpu->colorView);
    if (owner.m_normalSlot >= 0) Bind(context, ps, kShfNormalSlot, gpu->normalView);

    alignas(16) uint8_t constants[kConstantBytes];
    FillConstants(constants);
    gpu::Buffer* buffer = owner.m_constants.Current() ? owner.m_constants.Current()->buffer.Get() : nullptr;
    if (!buffer) return;
    // One buffer serves every block. The data is copied during the call and takes effect in
    // command order, so earlier draws keep their own values and the local array may go.
    context.Immediate()->UpdateSubresource(buffer, 0, nullptr, constants, kConstantBytes, 0);
    context.SetConstantBuffers(vs, kShfConstantSlot, 1, &buffer);
    context.SetConstantBuffers(ps, kShfConstantSlot, 1, &buffer);

    DrawLod(context);

    pal::gpu::ShaderResourceView* none = nullptr;
    // Clears the slots so the terrain's buffers do not stay bound for later draws, then goes back
    // to a triangle list, because DrawLod may have left a strip set.
    Bind(context, ps, kShfPairSlot, none);
    for (uint32_t slot : {kShfPairSlot, kShfWordSlot, kShfSampleSlot}) Bind(context, vs, slot, none);
    xgl::ren::SetTopology(context, static_cast<uint32_t>(gpu::PrimitiveTopology::TriangleList));
}

void ShfRender::Block::DrawLod(xgl::gs::Context& context) {
    const ShfGpuData* gpu = m_owner->m_gpu.Get();
    if (m_level < 0 || static_cast<size_t>(m_level) >= gpu->lodSets.size()) return;
    const ShfLodIndexSet& set = *gpu->lodSets[static_cast<size_t>(m_level)];
    const xgl::gs::IndexBuffer* indices = nullptr;
    uint32_t count = 0;
    gpu::PrimitiveTopology topology = gpu::PrimitiveTopology::TriangleList;
    // A stitched block draws the triangle list built for its exact set of sides; otherwise the
    // strip covers the whole block.
    if (m_mask != 0) {
        indices = &set.lists[m_mask & 15u];
        count = set.listCounts[m_mask & 15u];
    } else if ((1 << m_level) < m_owner->m_file.Header().blockCellsX) {
        // The condition above holds while the level still has at least 2 cells across: with 32
        // cells, level 4 passes as 16 < 32. A block a single cell wide fails at level 0 and draws
        // nothing.
        indices = &set.strip;
        count = set.stripCount;
        topology = gpu::PrimitiveTopology::TriangleStrip;
    }
    if (!indices || count == 0) return;
    xgl::ren::SetTopology(context, static_cast<uint32_t>(topology));
    context.SetIndexBuffer(indices);
    context.DrawIndexed(count, 0, 0);
}

}  // namespace map
