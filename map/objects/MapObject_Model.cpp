/*
 * Answers body queries and damage for a placed model by way of its preload, which holds the
 * bodies. The preload is looked up on each call, so one that is missing or of another type simply
 * yields no body and no collapse.
 */
#include "map/objects/MapObject_Model.h"

#include "framework/scene/System.h"
#include "map/loading/MapPlacement.h"
#include "map/preload/Preload_Model.h"

namespace map {

MapObject_Model::MapObject_Model(InitParam& param) : MapObject_Base(param) {}

MapObject_Model::~MapObject_Model() {
    ReleasePreload();
}

Preload_Model* MapObject_Model::ModelPreload() const { return dynamic_cast<Preload_Model*>(GetPreload().Get()); }

const RigidBody* MapObject_Model::GetRigidBody() const {
    const Preload_Model* preload = ModelPreload();
    return preload ? &preload->Body() : nullptr;
}

void MapObject_Model::OnDamaged(DamageInfo& damage) {
    if (!WouldBreak(damage)) return;
    Preload_Model* preload = ModelPreload();
    if (!preload) return;
    // An object without a placement uses a key sum of 0, so its variation key then depends on the
    // world matrix alone.
    const uint32_t keySum = placement ? MapPlacement::EntryKeySum(placement) : 0;
    RequestFirstPartCollapse(damage, *preload, preload->Body(), Preload_Model::VariationKey(GetWorld(), keySum));
}

}  // namespace map

map::MapObject_Model* xgs::game::System::CreateMapObject_Model(const tpk::mt::Matrix* world,
                                                               SceneObject::InitParamBase& param) {
    return CreateTyped<map::MapObject_Model>(world, static_cast<map::MapObject_Base::InitParam&>(param));
}
