#include "map/objects/MapObject_Structure.h"

#include "framework/scene/System.h"

namespace map {

MapObject_Structure::~MapObject_Structure() { ReleasePreload(); }

}  // namespace map

map::MapObject_Structure* xgs::game::System::CreateMapObject_Structure(const tpk::mt::Matrix* world,
                                                                       SceneObject::InitParamBase& param) {
    return CreateTyped<map::MapObject_Structure>(world, static_cast<map::MapObject_Base::InitParam&>(param));
}
