#pragma once
// The map object of a placed model (".mdx" without "HAS_ANIMATION"): the
// model is drawn and its bodies stand in the world through its
// Preload_Model; the object adds the damage rules of MapObject_Base and
// withdraws the preload when it goes.
//
// Made by MapMgr::CreateObjects; owned by the scene system; main thread.
#include "map/objects/MapObject_Base.h"

namespace map {

class Preload_Model;

class MapObject_Model : public MapObject_Base {
public:
    explicit MapObject_Model(InitParam& param);
    ~MapObject_Model() override;

    const RigidBody* GetRigidBody() const override;
    // A break asks the map manager for the collapse of the object's first
    // crash part (when it names a piece collision) with a fixed remainder,
    // and wakes the bodies around it.
    void OnDamaged(DamageInfo& damage) override;

private:
    Preload_Model* ModelPreload() const;
};

}  // namespace map
