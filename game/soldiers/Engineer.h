#pragma once
// The Vuz Erarid: a SoldierBase whose one move of its own is the dodge roll
// with the lower sideways threshold and the lock lowered part-way through
// (DodgeRoll with kVuzEraridDodge); no contact damage, no roll out of
// getting up. Created by the class name "Engineer"; soldier class 2.
//
// Main thread, inside the scene passes; owned by the scene's lists.
#include "game/soldiers/DodgeRoll.h"
#include "game/soldiers/SoldierBase.h"

class Engineer : public SoldierBase {
public:
    explicit Engineer(xgs::game::SceneObject::InitParamBase& param);
    ~Engineer() override;

    bool IsActionInterruptible(int32_t actionIndex) override;
    void JumpStart(int32_t phase, void* a, void* b) override;
    SoldierClassId GetSoldierClass() const override { return kSoldierEngineer; }

    void Dodge(int32_t phase, void* a, void* b);
    void StartDodge() { classAgent.ChangeAction(&Engineer::Dodge); }
    bool IsDodging() const { return classAgent.IsRunning(&Engineer::Dodge); }
    int32_t DodgeActionIndex() const;

    StateMachineTable::Agent<Engineer> classAgent;
    DodgeRoll roll;

private:
    void RegisterClassActions();
};
