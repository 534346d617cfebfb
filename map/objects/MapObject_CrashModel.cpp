#include "map/objects/MapObject_CrashModel.h"

#include "framework/scene/System.h"

namespace map {

MapObject_CrashModel::~MapObject_CrashModel() { ReleasePreload(); }

MapObject_FixedCrashModel::~MapObject_FixedCrashModel() { ReleasePreload(); }

}  // namespace map

map::MapObject_CrashModel* xgs::game::System::CreateMapObject_CrashModel(const tpk::mt::Matrix* world,
                                                                         SceneObject::InitParamBase& param) {
    return CreateTyped<map::MapObject_CrashModel>(world, static_cast<map::MapObject_Base::InitParam&>(param));
}

map::MapObject_FixedCrashModel* xgs::game::System::CreateMapObject_FixedCrashModel(
    const tpk::mt::Matrix* world, SceneObject::InitParamBase& param) {
    return CreateTyped<map::MapObject_FixedCrashModel>(world, static_cast<map::MapObject_Base::InitParam&>(param));
}
