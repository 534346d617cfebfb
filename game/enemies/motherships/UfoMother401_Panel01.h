#pragma once
// The plain plate of mothership 401's grid ("UfoMother401_Panel01"): the
// panel base's life with no weapons of its own. Its gun batteries (one per
// battery locator of its model, chosen from `parts_define`) hang on the
// armed hook, OnArmedChanged, once they exist; a plate without them is the
// grid's filler. Made by its mothership; main thread only.
#include "game/enemies/motherships/UfoMother401_PanelBase.h"

class UfoMother401_Panel01 : public UfoMother401_PanelBase {
public:
    explicit UfoMother401_Panel01(xgs::game::SceneObject::InitParamBase& param) : UfoMother401_PanelBase(param) {}
};
