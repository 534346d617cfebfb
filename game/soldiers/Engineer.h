#pragma once
// The Vuz Erarid: the dodge-roll soldier (DodgeSoldier with kVuzEraridDodge)
// with the lower sideways threshold and the lock lowered part-way through
// the roll; no contact damage, no roll out of getting up. Created by the
// class name "Engineer"; soldier class 2.
//
// Main thread, inside the scene passes; owned by the scene's lists.
#include "game/soldiers/DodgeRoll.h"

class Engineer : public DodgeSoldier {
public:
    explicit Engineer(xgs::game::SceneObject::InitParamBase& param) : DodgeSoldier(param, kVuzEraridDodge) {}

    SoldierClassId GetSoldierClass() const override { return kSoldierEngineer; }
};
