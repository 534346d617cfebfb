#pragma once
// The map object of a placed structure (".mosb"). Structures have no preload
// or parts of their own yet: the object is the base with its damage rules,
// registered with the tree group's synchronised children, and withdraws a
// preload when it has one.
//
// Made by MapMgr::CreateObjects; owned by the scene system; main thread.
#include "map/objects/MapObject_Base.h"

namespace map {

class MapObject_Structure : public MapObject_Base {
public:
    explicit MapObject_Structure(InitParam& param) : MapObject_Base(param) {}
    ~MapObject_Structure() override;
};

}  // namespace map
