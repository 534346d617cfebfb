/*
 * Makes the render objects and collision of a model that does not animate. The constructor derives
 * a squared cull distance and a variation key from the placement, fills a description with the
 * main model and up to two LOD models, and has the map's model renderer build from it. A divided
 * model repeats this for each mesh group, with the objects held in a separate buffer. Collision is
 * made last and does not depend on whether there is something to draw. Withdraw takes all of it
 * out of the world again.
 */
#include "map/preload/Preload_Model.h"

#include "base/text/DebugPrint.h"
#include "base/text/StringUtil.h"
#include "map/loading/MapLodScales.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapPlacement.h"
#include "map/preload/PreloadCollision.h"
#include "map/rendering/MapRenderer.h"
#include "map/resource/MapResourceHolders.h"

namespace map {

namespace {

// LOD names come straight from the class record in whatever case they were written, so they are
// lower-cased here to match the store's keys.
tpk::ut::SmartPtr<res::Holder> GetModel(MapMgr* manager, const std::u16string& name) {
    if (!manager || !manager->Resources() || name.empty()) return {};
    return manager->Resources()->Store().GetResource(tpk::ToLowerAscii(name).c_str(), u"mb");
}

// Guards the cast to Holder_Model further down, and keeps other resource kinds out of the
// descriptions.
bool IsModel(const tpk::ut::SmartPtr<res::Holder>& holder) {
    return holder && (holder->Kind() == res::HolderKind::Model || holder->Kind() == res::HolderKind::SkinningModel);
}

// LOD level `level` (1 or 2) from the class record's LOD pair level - 1,
// its switch distance scaled when above 0.
void SetLod(RenderItemDesc& desc, MapMgr* manager, const uint8_t* record, uint32_t level, float lodScale) {
    // Level 1 reads pair 0 and level 2 reads pair 1. Without a name or a usable model the level
    // keeps what Init gave it, so a missing LOD does not stop the model.
    const char16_t* name = MapPlacement::ClassLodName(record, level - 1);
    if (!name || !*name) return;
    tpk::ut::SmartPtr<res::Holder> model = GetModel(manager, name);
    if (!IsModel(model)) return;
    float distance = MapPlacement::ClassLodDistance(record, level - 1);
    // Distances of 0 or below pass through unscaled.
    if (distance > 0.0f) distance *= lodScale;
    desc.levels[level].model = model;
    desc.levels[level].switchDistance = distance;
}

}  // namespace

float Preload_Model::VariationKey(const tpk::mt::Matrix& world, uint32_t keySum) {
    const float x = world.m[3][0], y = world.m[3][1], z = world.m[3][2];
    // The added 1 keeps the divisor from reaching 0 at the origin. At (0, 2, 0) with a key sum of
    // 300 the result is 1/5 + (1 + 2), about 3.2.
    return 1.0f / (x * x + y * y + z * z + 1.0f) + (static_cast<float>(keySum) * 0.0033333334f + y);
}

Preload_Model::Preload_Model(const PreloadParam& param) : Preload_Base(param) {
    MapMgr* manager = param.manager;
    const uint8_t* record = param.classRecord;
    const int32_t kind = MapPlacement::ClassKind(record);
    const MapLodScales& scales = GetMapLodScales();
    const std::u16string base = PreloadBaseName(record);
    const float key = VariationKey(param.world, param.entry ? MapPlacement::EntryKeySum(param.entry) : 0);
    const float radius = MapPlacement::ClassRadius(record);
    // A radius of 10 with a view scale of 2 gives 400, the square of 20. At or below the minimum
    // m_cull stays -1, meaning no limit.
    if (radius > kMinRadius) {
        const float scaled = radius * scales.ViewScale(kind);
        m_cull = scaled * scaled;
    }
    // The owner is set before the object is handed to the renderer; the divided objects below
    // follow the same order.
    m_object.ownerPreload = this;
    const tpk::ut::SmartPtr<ModelRenderer> models = manager ? manager->GetMapRenderer().Models() : tpk::ut::SmartPtr<ModelRenderer>();
    const tpk::TpoValue* divide = Document().FindValue(u"DivideRenderType");
    const bool divided = divide && divide->value != 0;
    tpk::ut::SmartPtr<res::Holder> model = GetModel(manager, base + u".mdb");
    if (!models) {
        tpk::DebugPrint(u"Preload_Model : no model renderer for %ls\n", (base + u".mdb").c_str());
    } else if (divided) {
        m_divided = std::make_unique<tpk::ut::Buffer<RenderObject>>();
        if (IsModel(model)) {
            auto* holder = static_cast<res::Holder_Model*>(model.Get());
            const uint64_t groups = holder->Model() ? holder->Instance().meshGroups.size() : 0;
            // Room for all groups is reserved up front, so that appending does not have to move
            // render objects that were already built.
            if (groups > 0) m_divided->SetCapacity(groups);
            for (uint64_t group = 0; group < groups; ++group) {
                m_divided->Append();
                RenderObject& object = m_divided->Back();
                object.ownerPreload = this;
                RenderItemDescList list;
                list.Append();
                RenderItemDesc& desc = list.Back();
                RenderItemDesc::Init(desc, param.world, model, m_cull, nullptr, key);
                // The description covers the whole model; this index narrows the object to one
                // mesh group. Its LOD levels are filled in afresh for each group.
                desc.meshGroup = static_cast<int32_t>(group);
                SetLod(desc, manager, record, 1, scales.LodScale(kind));
                SetLod(desc, manager, record, 2, scales.LodScale(kind));
                // Null for the bounds: a divided model does not update m_position, nor is a shadow
                // bit recorded in this branch.
                models->BuildRenderObject(object, list, m_cull, nullptr, manager);
            }
        }
    } else if (!IsModel(model)) {
        tpk::DebugPrint(u"load error name = %ls\n", (base + u".mdb").c_str());
    } else {
        RenderItemDescList list;
        list.Append();
        RenderItemDesc& desc = list.Back();
        RenderItemDesc::Init(desc, param.world, model, m_cull, nullptr, key);
        SetLod(desc, manager, record, 1, scales.LodScale(kind));
        SetLod(desc, manager, record, 2, scales.LodScale(kind));
        tpk::mt::Matrix bounds;
        // The position and the shadow bit follow only from a successful build, since the bounds
        // are an output of it.
        if (models->BuildRenderObject(m_object, list, m_cull, &bounds, manager)) {
            m_position.x = bounds.m[3][0];
            m_position.z = bounds.m[3][2];
            if (manager) manager->RecordSetBit(&m_object, xgs::umbra::Object::kShadowBit, true);
        }
    }
    // Reached on every path above, so a model that could not be loaded or drawn can still block
    // movement.
    m_collision = MakePreloadCollision(*this, param.world, m_body);
}

Preload_Model::~Preload_Model() = default;

void Preload_Model::Withdraw() {
    // m_object is detached for a divided model as well, although nothing was built into it there.
    m_object.Detach();
    if (m_divided)
        for (RenderObject& object : *m_divided) object.Detach();
    m_body.RemoveFromWorld();
}

}  // namespace map
