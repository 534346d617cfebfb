#include "map/objects/MapObject_Shf.h"

#include "framework/scene/System.h"

namespace map {

MapObject_Shf::MapObject_Shf(InitParam& param)
    : MapObject_Base(param), m_shf(param.shf), m_material(param.material) {
    maxDurability = 0.0f;
}

MapObject_Shf::~MapObject_Shf() { ReleasePreload(); }

void MapObject_Shf::PlantTrees(MapObject_Trees&) {}

}  // namespace map

map::MapObject_Shf* xgs::game::System::CreateMapObject_Shf(const tpk::mt::Matrix* world,
                                                           SceneObject::InitParamBase& param) {
    return CreateTyped<map::MapObject_Shf>(world, static_cast<map::MapObject_Shf::InitParam&>(param));
}
