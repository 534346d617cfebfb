/*
 * Resolves a list of node names to model indices, then draws effect points from those nodes'
 * current world boxes or from a ragdoll's surface. The bone emitter gives no point until Setup has
 * filled its entries, and GetPosition reads the entry that `current` selects without moving it on.
 * Both emitters write their outputs after the last check has passed.
 */
#include "game/vehicles/VehiclePosEmitter.h"

#include <algorithm>

#include "animation_physics/ragdoll/RagdollController.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "graphics/model/ModelInstance.h"

namespace {

// Uniform in [-r, r) from the global state.
float EmitterSpread(float r) { return -r + 2.0f * r * tpk::mt::RandomFloat(xgs::GlobalRandomSeed()); }

}  // namespace

// Entry i keeps the place of name i in the list, so a name that fails to resolve leaves -1 in its
// slot and does not shift the later ones. A null value or an empty list clears the entries of an
// earlier call.
void VehicleBonePosEmitter::Setup(const tpk::TpoValue* value) {
    const tpk::TpoValue* names = value ? value->GetElement(0) : nullptr;
    const int32_t count = names ? names->GetArrayCount() : 0;
    nodes.assign(static_cast<size_t>(std::max(count, 0)), -1);
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* name = names->GetElement(i);
        const char16_t* text = name ? name->GetString() : nullptr;
        const int32_t index = model && text ? model->FindNodeIndex(text) : -1;
        if (index < 0) tpk::DebugPrint(u"VehicleBonePosEmitter::Setup( no node : %ls )\n", text ? text : u"");
        nodes[static_cast<size_t>(i)] = index;
    }
}

bool VehicleBonePosEmitter::GetPosition(tpk::mt::Vector& position, tpk::mt::Vector& direction) {
    if (!model || current < 0 || static_cast<size_t>(current) >= nodes.size()) return false;
    const int32_t index = nodes[static_cast<size_t>(current)];
    if (index < 0 || static_cast<size_t>(index) >= model->nodes.size()) return false;
    const tpm::InstanceNode& node = model->nodes[static_cast<size_t>(index)];
    // Each axis gets its own draw. With centre 0.5, range 0.2 and half extent 2 the share lies in
    // 0.3 to 0.7, so the point moves 0.6 to 1.4 along that axis; a share of 1.1 would be cut to 1,
    // the box's face.
    const float shares[3] = {std::clamp(centre.x + EmitterSpread(range.x), -1.0f, 1.0f),
                             std::clamp(centre.y + EmitterSpread(range.y), -1.0f, 1.0f),
                             std::clamp(centre.z + EmitterSpread(range.z), -1.0f, 1.0f)};
    tpk::mt::Vector at = node.world.GetRow(3);
    // The box offset goes on unrotated.
    at.x += node.centre[0];
    at.y += node.centre[1];
    at.z += node.centre[2];
    for (int k = 0; k < 3; ++k) {
        const tpk::mt::Vector axis = node.world.GetRow(k);
        const float reach = shares[k] * node.halfExtents[k];
        at.x += axis.x * reach;
        at.y += axis.y * reach;
        at.z += axis.z * reach;
    }
    at.w = 1.0f;
    position = at;
    direction = node.world.GetRow(1);
    direction.w = 1.0f;
    return true;
}

// The search writes to locals, so a failed one cannot leave half a result with the caller.
bool VehicleRagdollPosEmitter::GetPosition(tpk::mt::Vector& position, tpk::mt::Vector& direction) {
    if (!ragdoll || !ragdoll->GetWorld()) return false;
    tpk::mt::Vector point{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector normal{0.0f, 1.0f, 0.0f, 1.0f};
    if (!ragdoll->FindRandomSurfacePoint(point, normal)) return false;
    position = point;
    direction = normal;
    return true;
}
