#include "map/objects/MapObject_Model.h"

#include "animation_physics/physics/DamageInfo.h"
#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapPlacement.h"
#include "map/objects/MapObject_CrashModel.h"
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
    const int32_t hit = FindHitPart(damage, preload->Body());
    const tpk::TpoValue* sound = params.FindValue(u"CrashSoundType");
    const char16_t* crashSound = sound && sound->Is(tpk::TpoValueType::String) ? sound->GetString() : nullptr;
    const tpk::ut::SmartPtr<xgs::game::SceneObject> self = LockSelf();
    const tpk::ut::WeakPtr<xgs::game::SceneObject> requester(self);
    const int32_t seed = static_cast<int32_t>(tpk::mt::RandomStep(xgs::GlobalRandomSeed()) >> 48);
    const uint32_t keySum = placement ? MapPlacement::EntryKeySum(placement) : 0;
    const float variation = static_cast<float>(keySum) * 0.0033333334f;
    const tpk::mt::Vector& at = preload->Position();
    MapObject_CrashModel::InitParam request(mapoRecord, requester, hit, damage, seed, true, crashSound,
                                            preload->IsOutOfSightLong(), crashHolder,
                                            preload->Body().GetHalfExtentProduct(), {at.x, at.y, at.z, 1.0f},
                                            variation);
    request.owner = owner;
    request.document = params;
    request.classRecord = classRecord;
    request.placement = placement;
    const CrashRecords records = CrashRecords::Of(owner);
    if (const uint8_t* first = records.Piece(mapoRecord, 0)) {
        CrashPieceEntry entry;
        const int32_t kind = Kind();
        entry.fallMode = classRecord && (kind == 1 || kind == 11) ? 0 : -1;
        entry.variationKey = Preload_Model::VariationKey(GetWorld(), keySum);
        entry.record = first;
        entry.enabled = 1;
        if (records.Offset(first, 4, 2)) request.pieces.push_back(entry);
    }
    preload->Body().ActivateAround(1.0f);
    if (!request.pieces.empty() && owner) owner->RequestCollapse(requester, GetWorld(), request, true);
}

}  // namespace map

map::MapObject_Model* xgs::game::System::CreateMapObject_Model(const tpk::mt::Matrix* world,
                                                               SceneObject::InitParamBase& param) {
    return CreateTyped<map::MapObject_Model>(world, static_cast<map::MapObject_Base::InitParam&>(param));
}
