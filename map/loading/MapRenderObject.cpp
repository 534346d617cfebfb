/*
 * Holds the items of a render object and passes its drawing and accounting on to the renderer it
 * points to. The units in an item's levels point back at that item, so whatever copies or moves
 * items has to set these pointers again. The rest prepares data for drawing: instance rows, shared
 * tint indices and item descriptions.
 */
#include "map/loading/MapRenderObject.h"

#include "map/loading/MapModelRenderer.h"
#include "map/resource/MapResourceHolders.h"

namespace map {

// The base is made afresh, so its bitmask and cull distance are carried over by hand in the body.
// Preload and renderer are those of the source.
RenderObject::RenderObject(const RenderObject& other)
    : xgs::umbra::Object(),
      items(other.items),
      value(other.value),
      radiusSquared(other.radiusSquared),
      worldMatrix(other.worldMatrix),
      ownerPreload(other.ownerPreload),
      renderer(other.renderer) {
    SetBitmask(other.Bitmask());
    SetCullDistanceSquared(other.CullDistanceSquared());
    // The copied levels still point at the source's items.
    for (RenderItem& item : items)
        for (Unit& unit : item.levels) unit.item = &item;
}

RenderObject::~RenderObject() {
    // Levels first, then the items; the occlusion part goes last with the base.
    for (RenderItem& item : items) item.levels.Free();
    items.Free();
}

bool RenderObject::ReserveItems(uint64_t n) {
    // Asking for the present capacity succeeds without touching anything, 0 on an empty array
    // included; any other request for 0 fails.
    if (n == items.Capacity()) return true;
    if (n == 0) return false;
    if (!items.SetCapacity(n)) return false;
    // A new capacity can move the items, which would leave the units pointing at their old places.
    for (RenderItem& item : items)
        for (Unit& unit : item.levels) unit.item = &item;
    return true;
}

void RenderObject::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                          const xgs::umbra::RenderSetting& setting) {
    // The value handed on as the distance is the squared one.
    Render(context, phase, setting, distanceSquared);
}

void RenderObject::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                          const xgs::umbra::RenderSetting& setting, float distance) {
    if (renderer) renderer->Render(*this, context, phase, setting, distance);
}

void RenderObject::Account(xgl::gs::Context&, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) {
    if (renderer) renderer->Account(*this, phase, distanceSquared);
}

// Writes three rows of four floats: row k is column k of the rotation, then the position's
// component k, so out[0..3] is m[0][0], m[1][0], m[2][0] and x. Without a rotation the identity is
// used, without an item the position is 0.
void RenderObjectUnit::WriteInstance(const ModelRendererEnv& env, float (&out)[12]) const {
    const tpk::mt::Matrix* rotation = item ? env.RotationMatrix(item->rotation) : nullptr;
    const tpk::mt::Matrix& m = rotation ? *rotation : tpk::mt::kIdentityMatrix;
    for (int k = 0; k < 3; ++k) {
        out[4 * k + 0] = m.m[0][k];
        out[4 * k + 1] = m.m[1][k];
        out[4 * k + 2] = m.m[2][k];
        out[4 * k + 3] = item ? item->position[k] : 0.0f;
    }
}

// Gives equal colours one index, comparing their first three components exactly. Usable indices
// run from 0 to 0xFFFE; a full table or a failed append falls back to no tint.
uint16_t TintTable::FindOrAdd(const Colour& colour) {
    for (uint64_t i = 0; i < m_colours.Count(); ++i) {
        const Colour& stored = m_colours[i];
        if (stored[0] == colour[0] && stored[1] == colour[1] && stored[2] == colour[2])
            return static_cast<uint16_t>(i);
    }
    // 0xFFFF means "no tint": the table stops one short of it.
    if (m_colours.Count() >= 0xFFFF) return 0xFFFF;
    const auto index = static_cast<uint16_t>(m_colours.Count());
    if (!m_colours.Append(colour)) return 0xFFFF;
    return index;
}

void RenderItemDesc::Init(RenderItemDesc& desc, const tpk::mt::Matrix& matrix, tpk::ut::SmartPtr<res::Holder> model,
                          float distance, const TintTable::Colour* tint, float key) {
    // Resetting first keeps a reused description from carrying over its old tint or further
    // levels.
    desc = RenderItemDesc();
    desc.matrix = matrix;
    desc.levels[0].model = std::move(model);
    desc.levels[0].switchDistance = 0.0f;
    desc.distance = distance;
    if (tint) {
        desc.hasTint = true;
        desc.tint = *tint;
    }
    desc.key = key;
    desc.index = -1;
}

}  // namespace map
