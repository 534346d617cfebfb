#include "map/objects/MapObject_Trees.h"

#include "framework/scene/System.h"

namespace map {

MapObject_Trees::MapObject_Trees(InitParam& param) : MapObject_Base(param) {
    maxDurability = 1.0f;
    durability = 1.0f;
}

MapObject_Trees::~MapObject_Trees() = default;

void MapObject_Trees::AddMember(uint32_t index, MemberKind kind, AnyObjectCreateParam param) {
    param.group = this;
    param.groupValue = m_nextValue++;
    m_members.push_back({index, kind, std::move(param)});
}

}  // namespace map

map::MapObject_Trees* xgs::game::System::CreateMapObject_Trees(SceneObject::InitParamBase& param) {
    return CreateTyped<map::MapObject_Trees>(static_cast<map::MapObject_Base::InitParam&>(param));
}
