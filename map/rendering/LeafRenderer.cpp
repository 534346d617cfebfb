/*
 * Turns per-frame lists of tree instances into quads with compute shaders and draws them through
 * the map draw utility. Loading registers textures, parameters and colours, whose indices the
 * instances carry, and Upload then copies the tables to the GPU. In each frame instances are
 * appended to the record of their texture, Draw with phase 0 or 3 expands them into the record's
 * output buffer, and phases 1 to 3 draw from that buffer. EndFrame drops the instances but keeps
 * records and buffers for the next frame. Both engines share the tables, the constants layout and
 * the helper templates here.
 */
#include "map/rendering/LeafRenderer.h"

#include <cstring>

#include "base/text/DebugPrint.h"
#include "graphics/deferred/BuiltinShader.h"
#include "graphics/deferred/ComputeDispatch.h"
#include "graphics/device/Device.h"
#include "graphics/model/ModelResource.h"
#include "graphics/render/Context.h"
#include "map/loading/MapEnvironment.h"
#include "map/loading/MapMgr.h"
#include "map/rendering/MapDrawUtility.h"
#include "map/resource/MapResourceHolders.h"
#include "map/resource/MapVariationTables.h"

namespace map {

namespace {

namespace gpu = pal::gpu;
using Type = gpu::ShaderInputType;

bool CreateLeafEngineShader(xgl::gs::ComputeShader& shader, const char* name, const char* glsl) {
    xgl::ren::BuiltinShaderSpec spec;
    spec.glsl = glsl;
    spec.blocks.push_back({"MapLeafSetting", 0, sizeof(LeafConstants), {}});
    // Both engines use this one layout, and the slot numbers must agree with those bound in
    // RunLeafExpansion: output 0, shapes 1, leaf records 2, parameters 3, colours 4, instances 5.
    spec.resources = {{"g_out", Type::UavStructured, 0, 1},       {"g_shape", Type::Structured, 1, 1},
                      {"g_leafrec", Type::Structured, 2, 1},      {"g_param", Type::Structured, 3, 1},
                      {"g_colour", Type::Structured, 4, 1},       {"g_inst", Type::Structured, 5, 1}};
    return xgl::ren::CreateBuiltinComputeShader(shader, name, spec);
}

gpu::ShaderResourceView* LeafBufferView(const xgl::gs::StructuredBuffer& buffer) {
    return buffer.Current() ? buffer.Current()->srv.Get() : nullptr;
}

const xgl::gs::TextureBase* LeafTextureOf(const res::Holder* holder) {
    // The kind test has to come first, because the static_cast below is valid only for a
    // Holder_Texture.
    if (!holder || holder->Kind() != res::HolderKind::Texture) return nullptr;
    const auto* texture =
        dynamic_cast<const tpm::res::TextureResource*>(static_cast<const res::Holder_Texture*>(holder)->Texture());
    return texture ? &texture->texture : nullptr;
}

bool LeafDeviceReady() {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    return device.IsCreated();
}

// Binds the tables and the temporary instance buffer, dispatches one thread
// per instance and unbinds everything again.
void RunLeafExpansion(xgl::gs::Context& context, LeafRenderer& holder, xgl::gs::ComputeShader& shader,
                      xgl::gs::ConstantBuffer& constants, const LeafConstants& block,
                      xgl::gs::StructuredBuffer& output, const xgl::gs::StructuredBuffer& instances,
                      uint32_t count) {
    xgl::ren::ComputeDispatch d(context);
    d.Constants(0, xgl::ren::NativeOf(constants), &block);
    d.Uav(0, output.Current() ? output.Current()->uav.Get() : nullptr);
    // Table i goes to slot i + 1, as slot 0 is the output's.
    for (uint32_t i = 0; i < 4; ++i) d.Resource(1 + i, LeafBufferView(holder.Table(i)));
    d.Resource(5, LeafBufferView(instances));
    d.Shader(shader.Native());
    // The group count is rounded up so that a partly filled group still runs: 32 instances need 1
    // group, 33 need 2.
    d.Dispatch(LeafRenderer::Groups(count), 1, 1);
    // The draw that follows reads the output buffer as its input, so it must not stay bound as a
    // compute output.
    d.Unbind(true);
}

// The record of a texture, or a new one with its constants (the first
// registration's cell count stays).
template <typename Record>
int32_t FindOrAddLeafRecord(std::vector<std::unique_ptr<Record>>& records, const LeafRenderer& holder,
                            const tpk::ut::SmartPtr<res::Holder>& texture, uint32_t cells) {
    // Callers may pass the resulting kNoRecord on: the instance methods refuse a negative index.
    if (!texture) return LeafRenderer::kNoRecord;
    // Textures are matched by holder object, not by content. Records are not removed, so a
    // returned index holds for the renderer's life.
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i]->texture.Get() == texture.Get()) return static_cast<int32_t>(i);
    // Each record is allocated on its own, so references to it survive growth of the vector and
    // its GPU buffers need not be moved.
    auto record = std::make_unique<Record>();
    record->texture = texture;
    record->cells = cells;
    holder.FillConstants(record->constants, cells);
    if (LeafDeviceReady())
        record->constantBuffer.CreateNative(&xgl::gs::Device::Get(), sizeof(LeafConstants), &record->constants);
    records.push_back(std::move(record));
    return static_cast<int32_t>(records.size() - 1);
}

// Phase 0 generates, 3 generates and draws, 1 and 2 draw; records without
// instances are skipped.
template <typename Engine, typename Record>
void RunLeafEngine(Engine& engine, std::vector<std::unique_ptr<Record>>& records, xgl::gs::Context& context,
                   int32_t phase, bool utility) {
    for (auto& record : records) {
        if (record->instances.empty()) continue;
        // In phase 3 the expansion has to run before the draw, which takes its quad count and
        // vertices from the record.
        if (phase == 0 || phase == 3) engine.Dispatch(context, *record);
        if (phase != 0 && utility) engine.DrawRecord(context, *record);
    }
}

// Grows the record's output to hold `needed` quads; false (capacity 0) when
// the buffer cannot be made.
template <typename Record>
bool GrowLeafOutput(Record& record, uint32_t needed, const char* engine) {
    if (record.capacity >= needed) return true;
    // An eighth of slack spares a new buffer for each small rise: 800 quads reserve 901, which is
    // 3604 vertices at four a quad. The capacity never shrinks while the buffers can be made.
    record.capacity = LeafRenderer::GrownCapacity(needed);
    if (record.output.Create(sizeof(LeafVertex), record.capacity * 4, nullptr)) return true;
    tpk::DebugPrint("LeafRenderer::%s : no output for %u quads\n", engine, record.capacity);
    // Zero capacity makes the next call try again, and zero quads keeps DrawRecord from using the
    // missing buffer.
    record.capacity = 0;
    record.quads = 0;
    return false;
}

}  // namespace

constexpr float LeafRenderer::kDrawParams[3];

LeafRenderer::LeafRenderer(MapMgr* manager, DrawUtility* utility) : m_manager(manager), m_utility(utility) {
    // Without a device yet, this is left to Upload, which makes the parts when it finds no
    // sampler.
    if (LeafDeviceReady()) CreateDeviceParts();
}

LeafRenderer::~LeafRenderer() = default;

void LeafRenderer::CreateDeviceParts() {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    gpu::SamplerDesc sampler;
    sampler.Filter = gpu::Filter::MinMagMipLinear;
    sampler.MaxAnisotropy = 1;
    sampler.ComparisonFunc = gpu::ComparisonFunc::Never;
    sampler.MinLOD = -3.4028235e38f;
    sampler.MaxLOD = 3.4028235e38f;
    if (!m_samplerA.Create(device, sampler)) tpk::DebugPrint("LeafRenderer : no leaf sampler\n");
    // Far billboards are small on screen: a sharper mip keeps them from
    // blurring into a smudge.
    sampler.MipLODBias = -2.0f;
    // Reuses the description above with only the bias changed: where the leaf sampler would read
    // mip 3, this one reads mip 1.
    if (!m_samplerB.Create(device, sampler)) tpk::DebugPrint("LeafRenderer : no billboard sampler\n");
    m_leave.CreateShader(device);
    m_billboard.CreateShader(device);
}

bool LeafRenderer::Leave::CreateShader(xgl::gs::Device&) {
    return CreateLeafEngineShader(m_shader, "map leaves", LeafRenderer::LeafShaderText());
}

bool LeafRenderer::Billboard::CreateShader(xgl::gs::Device&) {
    return CreateLeafEngineShader(m_shader, "map billboards", LeafRenderer::BillboardShaderText());
}

void LeafRenderer::FillConstants(LeafConstants& out, uint32_t cells) const {
    // Clears the reserved fields too, as the whole block is sent to the shader.
    std::memset(&out, 0, sizeof(out));
    out.cells = static_cast<int32_t>(cells);
    // A relaxed load is enough because this single value is read on its own and orders no other
    // data.
    out.mapTime = m_manager ? m_manager->windPhase.load(std::memory_order_relaxed) : 0.0f;
    const tpk::ut::SmartPtr<MapEnvironment> environment =
        m_manager ? m_manager->GetEnvironment() : tpk::ut::SmartPtr<MapEnvironment>();
    out.windPower = environment ? environment->wind : 0.0f;
}

int32_t LeafRenderer::AddLeafTexture(const tpk::ut::SmartPtr<res::Holder>& texture, uint32_t cells) {
    return FindOrAddLeafRecord(m_leave.Records(), *this, texture, cells);
}

int32_t LeafRenderer::AddBillboardTexture(const tpk::ut::SmartPtr<res::Holder>& texture) {
    return FindOrAddLeafRecord(m_billboard.Records(), *this, texture, 1);
}

int32_t LeafRenderer::AddLeafParams(const LeafParams& block, uint32_t id) {
    const auto found = m_paramIndex.find(id);
    // A known id wins without a look at `block`, so different parameters need different ids.
    if (found != m_paramIndex.end()) return found->second;
    m_params.push_back(block);
    const int32_t index = static_cast<int32_t>(m_params.size() - 1);
    m_paramIndex.emplace(id, index);
    return index;
}

int32_t LeafRenderer::AddLeafColour(const float (&colour)[4]) {
    // Exact match on r, g and b; alpha is ignored, and the first colour's alpha stays.
    for (size_t i = 0; i < m_colours.size(); ++i)
        if (m_colours[i][0] == colour[0] && m_colours[i][1] == colour[1] && m_colours[i][2] == colour[2])
            return static_cast<int32_t>(i);
    m_colours.push_back({colour[0], colour[1], colour[2], colour[3]});
    return static_cast<int32_t>(m_colours.size() - 1);
}

LeafInstance* LeafRenderer::AddLeafInstances(int32_t record, uint32_t leaves) {
    auto& records = m_leave.Records();
    if (record < 0 || static_cast<size_t>(record) >= records.size()) return nullptr;
    LeaveRecord& r = *records[static_cast<size_t>(record)];
    // Clamped before the sum below, which therefore cannot overflow 32 bits.
    if (leaves > kMaxLeavesPerTree) leaves = kMaxLeavesPerTree;
    // A tree gets all its leaves or none: at 260000 leaves a tree of 4096 is refused, while a
    // later one of 2000 still fits, since the total did not change. `full` does not block appends;
    // it limits the trace to one line until EndFrame.
    if (r.leafTotal + leaves > kMaxLeavesPerRecord) {
        if (!r.full) tpk::DebugPrint("LeafRenderer : more than %u leaves in one frame, the rest are left out\n",
                                     kMaxLeavesPerRecord);
        r.full = true;
        return nullptr;
    }
    LeafInstance instance;
    std::memset(&instance, 0, sizeof(instance));
    instance.leafCount = leaves;
    // Gives each tree its own range of the output: trees of 300 and 500 leaves start at 0 and 300
    // and leave the total at 800.
    instance.firstLeaf = r.leafTotal;
    r.leafTotal += leaves;
    r.instances.push_back(instance);
    // The caller fills in the remaining fields through this pointer, which is good only until the
    // next append to the same record or EndFrame.
    return &r.instances.back();
}

bool LeafRenderer::AddBillboardInstance(int32_t record, const BillboardInstance& instance) {
    auto& records = m_billboard.Records();
    if (record < 0 || static_cast<size_t>(record) >= records.size()) return false;
    records[static_cast<size_t>(record)]->instances.push_back(instance);
    return true;
}

void LeafRenderer::Upload(const MapVariationTables* tables) {
    if (!LeafDeviceReady()) return;
    // A missing leaf sampler stands for parts not yet made, as when the device came after the
    // constructor.
    if (!m_samplerA.Native()) CreateDeviceParts();
    m_shapeCount = tables ? tables->Shapes().size() : 0;
    m_leafCount = tables ? tables->Angles().size() : 0;
    // The order is fixed by the shader slots: shapes, leaf records, parameters, colours. An empty
    // table is not created, and the engines' Dispatch tests for that before expanding.
    if (m_shapeCount) m_tables[0].Create(kShapeStride, static_cast<uint32_t>(m_shapeCount), tables->Shapes().data());
    if (m_leafCount) m_tables[1].Create(kLeafStride, static_cast<uint32_t>(m_leafCount), tables->Angles().data());
    if (!m_params.empty()) m_tables[2].Create(kParamStride, static_cast<uint32_t>(m_params.size()), m_params.data());
    if (!m_colours.empty())
        m_tables[3].Create(kColorStride, static_cast<uint32_t>(m_colours.size()), m_colours.data());
}

void LeafRenderer::Draw(xgl::gs::Context& context, int32_t phase, const xgs::umbra::RenderSetting& setting) {
    m_leave.Draw(context, phase, setting);
    m_billboard.Draw(context, phase, setting);
    context.ownerTag = xgl::gs::Context::kNoOwner;
}

void LeafRenderer::EndFrame() {
    m_leave.EndFrame();
    m_billboard.EndFrame();
}

bool LeafRenderer::EngineBase::PrepareUtility(xgl::gs::Context& context) {
    DrawUtility* utility = m_holder.Utility();
    // With false the engines still generate but do not draw. DrawRecord relies on this test when
    // it dereferences the utility unchecked.
    if (!utility || !utility->Get()) return false;
    utility->SetDepthTest(true);
    utility->SetDepthWrite(true);
    utility->SetBlendMode(1);
    utility->SetCullMode(2);
    utility->Switch(context);
    utility->ApplyState(context, utility->Get()->state.dirty);
    return true;
}

void LeafRenderer::Leave::Draw(xgl::gs::Context& context, int32_t phase, const xgs::umbra::RenderSetting&) {
    if (m_records.empty() || phase < 0 || phase > 3) return;
    // PrepareUtility is an argument here, so the state is set once, before the first record, and
    // not for each record.
    RunLeafEngine(*this, m_records, context, phase, PrepareUtility(context));
}

void LeafRenderer::Leave::Dispatch(xgl::gs::Context& context, LeaveRecord& record) {
    // The values stored at registration are only a start; wind time and power change, so they are
    // read again for each expansion.
    m_holder.FillConstants(record.constants, record.cells);
    // Without the map's tables (empty, or not uploaded) there are no leaves.
    for (uint32_t i = 0; i < 4; ++i) {
        // A leaf needs all four tables, so one missing table is enough to give the record no
        // quads.
        if (m_holder.Table(i).Current()) continue;
        record.quads = 0;
        return;
    }
    const uint32_t count = static_cast<uint32_t>(record.instances.size());
    xgl::gs::StructuredBuffer instances;
    if (!instances.Create(sizeof(LeafInstance), count, record.instances.data())) return;
    // Sized by leaves, not trees: two instances with 300 and 500 leaves need 800 quads.
    if (!GrowLeafOutput(record, record.leafTotal, "Leave")) return;
    if (HasShader()) RunLeafExpansion(context, m_holder, m_shader, record.constantBuffer, record.constants,
                                      record.output, instances, count);
    // Kept in the record because phases 1 and 2 draw in later calls without a new Dispatch.
    record.quads = record.leafTotal;
}

void LeafRenderer::Leave::DrawRecord(xgl::gs::Context& context, LeaveRecord& record) {
    // Zero quads means that nothing was expanded for this record since its last reset.
    if (record.quads == 0 || !record.output.Current()) return;
    DrawUtility& utility = *m_holder.Utility();
    if (const xgl::gs::TextureBase* texture = LeafTextureOf(record.texture.Get()))
        utility.SetTexture(context, m_holder.SamplerA(), *texture);
    utility.DrawLeaves(context, tpk::mt::kIdentityMatrix, record.output, record.quads, kDrawParams[0],
                       kDrawParams[1], kDrawParams[2], record.cells);
}

void LeafRenderer::Leave::EndFrame() {
    for (auto& record : m_records) {
        // A record without instances has nothing to reset, as its total, quads and `full` can
        // change only after an append.
        if (record->instances.empty()) continue;
        record->instances.clear();
        // Must be reset together with the instances, or the next frame's first tree would not
        // start at leaf 0. Output and capacity stay, so the buffer is reused.
        record->leafTotal = 0;
        record->quads = 0;
        record->full = false;
    }
}

void LeafRenderer::Billboard::Draw(xgl::gs::Context& context, int32_t phase, const xgs::umbra::RenderSetting&) {
    if (m_records.empty() || phase < 0 || phase > 3) return;
    RunLeafEngine(*this, m_records, context, phase, PrepareUtility(context));
}

void LeafRenderer::Billboard::Dispatch(xgl::gs::Context& context, BillboardRecord& record) {
    m_holder.FillConstants(record.constants, record.cells);
    const uint32_t count = static_cast<uint32_t>(record.instances.size());
    // One quad per instance. Unlike leaves, billboards need just the colour table, so they can
    // appear on a map without shapes, leaf records or parameters.
    record.quads = m_holder.Table(3).Current() ? count : 0;
    if (record.quads == 0) return;
    xgl::gs::StructuredBuffer instances;
    if (!instances.Create(sizeof(BillboardInstance), count, record.instances.data())) return;
    if (!GrowLeafOutput(record, count, "Billboard")) return;
    if (HasShader()) RunLeafExpansion(context, m_holder, m_shader, record.constantBuffer, record.constants,
                                      record.output, instances, count);
}

void LeafRenderer::Billboard::DrawRecord(xgl::gs::Context& context, BillboardRecord& record) {
    if (record.quads == 0 || !record.output.Current()) return;
    DrawUtility& utility = *m_holder.Utility();
    if (const xgl::gs::TextureBase* texture = LeafTextureOf(record.texture.Get()))
        utility.SetTexture(context, m_holder.SamplerB(), *texture);
    // The last argument is a fixed 1, matching the cell count AddBillboardTexture registers.
    utility.DrawBillboards(context, record.output, record.quads, kDrawParams[0], kDrawParams[1], kDrawParams[2], 1);
}

void LeafRenderer::Billboard::EndFrame() {
    // The quad count can stay: RunLeafEngine skips records without instances, and the next
    // Dispatch works it out anew.
    for (auto& record : m_records) record->instances.clear();
}

}  // namespace map
