#include "map/loading/MapModelRenderer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>

#include "base/text/DebugPrint.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapPreload.h"
#include "map/resource/MapResourceHolders.h"

namespace map {

namespace {

res::Holder_Model* AsModel(res::Holder* holder) {
    if (!holder) return nullptr;
    const res::HolderKind kind = holder->Kind();
    if (kind != res::HolderKind::Model && kind != res::HolderKind::SkinningModel) return nullptr;
    return static_cast<res::Holder_Model*>(holder);
}

// Grows the box [lo, hi] by the eight corners of a model's box (rows 0-2 its
// half-extent axes, row 3 its centre) placed by `world`.
void GrowByBox(const tpk::mt::Matrix& box, const tpk::mt::Matrix& world, float lo[3], float hi[3]) {
    tpk::mt::Matrix placed;
    tpk::mt::Matrix::Multiply(placed, box, world);
    for (int corner = 0; corner < 8; ++corner) {
        float p[3];
        for (int c = 0; c < 3; ++c) {
            p[c] = placed.m[3][c];
            for (int axis = 0; axis < 3; ++axis) {
                const float sign = (corner >> axis) & 1 ? 1.0f : -1.0f;
                p[c] += sign * placed.m[axis][c];
            }
        }
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], p[c]);
            hi[c] = std::max(hi[c], p[c]);
        }
    }
}

}  // namespace

int32_t ModelRenderer::FindOrAddModel(const tpk::ut::SmartPtr<res::Holder>& model) {
    if (!AsModel(model.Get())) return -1;
    for (size_t i = 0; i < m_models.size(); ++i)
        if (m_models[i].Get() == model.Get()) return static_cast<int32_t>(i);
    m_models.push_back(model);
    return static_cast<int32_t>(m_models.size() - 1);
}

bool ModelRenderer::BuildRenderObject(RenderObject& object, RenderItemDescList& list, float distanceValue,
                                      tpk::mt::Matrix* bounds, MapMgr* manager) {
    if (list.Empty()) return false;
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    if (!object.ReserveItems(object.items.Count() + list.Count())) return false;
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool translucent = false;
    for (RenderItemDesc& desc : list) {
        desc.index = -1;
        if (m_matrices.size() >= kMaxMatrices) {
            tpk::DebugPrint("ModelRenderer : matrix table full, item skipped\n");
            continue;
        }
        tpk::mt::Matrix world = desc.matrix;
        if (object.worldMatrix) tpk::mt::Matrix::Multiply(world, desc.matrix, *object.worldMatrix);
        RenderItem item;
        item.distance = desc.distance;
        for (int c = 0; c < 3; ++c) item.position[c] = world.m[3][c];
        item.matrix = static_cast<uint16_t>(m_matrices.size());
        item.flags = RenderItem::kVisible;
        const uint16_t tint = desc.hasTint ? m_tints.FindOrAdd(desc.tint) : 0xFFFF;
        for (const RenderItemDesc::Level& level : desc.levels) {
            const int32_t model = FindOrAddModel(level.model);
            if (model < 0) continue;
            RenderObject::Unit unit;
            unit.model = model;
            unit.tint = tint;
            unit.key = desc.key;
            unit.switchDistance = level.switchDistance;
            unit.value = desc.meshGroup >= 0 ? static_cast<uint64_t>(desc.meshGroup) + 1 : 0;
            item.levels.Append(unit);
            res::Holder_Model* holder = AsModel(level.model.Get());
            translucent |= (holder->PassFlags() & res::Holder_Model::kTranslucentPass) != 0;
        }
        if (item.levels.Empty()) continue;
        // The item's box is its first level's.
        tpm::ModelGpuData& data = AsModel(m_models[static_cast<size_t>(item.levels[0].model)].Get())->InstanceData();
        data.UpdateBounds();
        GrowByBox(data.box, world, lo, hi);
        m_matrices.push_back(world);
        desc.index = static_cast<int32_t>(object.items.Count());
        object.items.Append(std::move(item));
    }
    if (object.items.Empty()) return false;
    for (RenderItem& item : object.items)
        for (RenderObject::Unit& unit : item.levels) unit.item = &item;
    object.renderer = this;
    tpk::mt::Matrix box = tpk::mt::kIdentityMatrix;
    float squared = 0.0f;
    for (int c = 0; c < 3; ++c) {
        const float half = 0.5f * (hi[c] - lo[c]);
        box.m[c][c] = half;
        box.m[3][c] = 0.5f * (hi[c] + lo[c]);
        squared += half * half;
    }
    object.radiusSquared = squared;
    if (bounds) *bounds = box;
    if (manager) {
        manager->RecordCreateObject(&object, box);
        manager->RecordSetBit(&object, xgs::umbra::Object::kShadowBit, true);
        if (translucent) manager->RecordSetBit(&object, xgs::umbra::Object::kTranslucentBit, true);
        if (distanceValue > 0.0f) manager->RecordCullDistance(&object, 0.0f, std::sqrt(distanceValue) + kCullMargin);
    }
    return true;
}

void ModelRenderer::SelectLevels(RenderObject& object, float b) {
    for (RenderItem& item : object.items) {
        if (!item.IsVisible()) continue;
        if (item.distance > 0.0f && item.distance <= b) continue;
        item.currentLevel = RenderItem::kNoLevel;
        for (uint64_t i = 0; i < item.levels.Count() && b > item.levels[i].switchDistance; ++i)
            if (item.levels[i].switchDistance >= 0.0f) item.currentLevel = static_cast<uint16_t>(i);
    }
}

void ModelRenderer::Draw(RenderObject& object, xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                         const xgs::umbra::RenderSetting& setting) {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    const float b = object.distanceSquared;
    SelectLevels(object, b);
    if (object.ownerPreload) object.ownerPreload->MarkDrawn();
    for (const RenderItem& item : object.items) {
        if (!item.IsVisible() || (item.distance > 0.0f && item.distance <= b)) continue;
        if (item.currentLevel >= item.levels.Count() || item.matrix >= m_matrices.size()) continue;
        const RenderObject::Unit& unit = item.levels[item.currentLevel];
        if (unit.model < 0 || static_cast<size_t>(unit.model) >= m_models.size()) continue;
        res::Holder_Model* holder = AsModel(m_models[static_cast<size_t>(unit.model)].Get());
        if (!holder || !holder->Model()) continue;
        tpm::ModelGpuData& data = holder->InstanceData();
        const tpk::mt::Matrix& world = m_matrices[item.matrix];
        m_palette.resize(data.nodes.size());
        for (size_t k = 0; k < data.nodes.size(); ++k) tpk::mt::Matrix::Multiply(m_palette[k], data.nodes[k].world, world);
        tpm::ModelInstance& instance = holder->Instance();
        if (unit.value == 0) {
            instance.Render(context, phase, data, m_palette, setting.deferred == 0);
        } else {
            // One mesh group of the model: the others are hidden for this draw.
            const uint64_t group = unit.value - 1;
            if (group >= instance.meshGroups.size()) continue;
            std::vector<bool> hidden(instance.meshGroups.size());
            for (size_t g = 0; g < instance.meshGroups.size(); ++g) {
                hidden[g] = instance.meshGroups[g].hidden;
                instance.meshGroups[g].hidden = g != group;
            }
            instance.Render(context, phase, data, m_palette, setting.deferred == 0);
            for (size_t g = 0; g < instance.meshGroups.size(); ++g) instance.meshGroups[g].hidden = hidden[g];
        }
        if (phase >= 0 && phase < 4) m_drawn[phase].fetch_add(1);
    }
}

void ModelRenderer::Reset() {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    m_models.clear();
    m_matrices.clear();
    m_tints.Clear();
    for (auto& count : m_drawn) count.store(0);
}

const res::Holder* ModelRenderer::Model(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_models.size() ? m_models[static_cast<size_t>(index)].Get()
                                                                       : nullptr;
}

const tpk::mt::Matrix* ModelRenderer::ItemMatrix(uint16_t index) const {
    return index < m_matrices.size() ? &m_matrices[index] : nullptr;
}

uint64_t ModelRenderer::DrawnItems(xgs::umbra::RenderPhase phase) const {
    return phase >= 0 && phase < 4 ? m_drawn[phase].load() : 0;
}

}  // namespace map
