#pragma once
// The Vuduvi: the dodge-roll soldier (DodgeSoldier with kVuduviDodge) whose
// roll a sideways jump or a jump press while getting up starts, during
// whose first steps the body breaks map objects, and which ignores a dodge
// event on a local player's soldier. Created by the class name
// "AssultSoldier"; soldier class 0.
//
// Main thread, inside the scene passes; owned by the scene's lists.
#include "game/soldiers/DodgeRoll.h"

class AssultSoldier : public DodgeSoldier {
public:
    explicit AssultSoldier(xgs::game::SceneObject::InitParamBase& param) : DodgeSoldier(param, kVuduviDodge) {}

    void Update(const xgs::game::UpdateContext& context) override;
    void GetUp(int32_t phase, void* a, void* b) override;
    SoldierClassId GetSoldierClass() const override { return kSoldierAssult; }
};
