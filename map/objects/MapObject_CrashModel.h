#pragma once
// The collapsing model a map object's break asks for, and the fixed
// remainder that stays where it stood. The map manager makes both from a
// collapse request at its next per-frame update; until the crash pieces and
// their simulation exist they are map objects without parts, each with its
// preload (when one is given) withdrawn when it goes.
//
// Owned by the scene system; main thread.
#include "map/objects/MapObject_Base.h"

namespace map {

class MapObject_CrashModel : public MapObject_Base {
public:
    explicit MapObject_CrashModel(InitParam& param) : MapObject_Base(param) {}
    ~MapObject_CrashModel() override;
};

class MapObject_FixedCrashModel : public MapObject_Base {
public:
    explicit MapObject_FixedCrashModel(InitParam& param) : MapObject_Base(param) {}
    ~MapObject_FixedCrashModel() override;
};

}  // namespace map
