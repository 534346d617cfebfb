#pragma once
// The Vuduvi: a SoldierBase whose one move of its own is the dodge roll
// (DodgeRoll with kVuduviDodge), which a sideways jump or a jump press while
// getting up starts, and during whose first steps the body breaks map
// objects. Created by the class name "AssultSoldier"; soldier class 0.
//
// Main thread, inside the scene passes; owned by the scene's lists.
#include "game/soldiers/DodgeRoll.h"
#include "game/soldiers/SoldierBase.h"

class AssultSoldier : public SoldierBase {
public:
    explicit AssultSoldier(xgs::game::SceneObject::InitParamBase& param);
    ~AssultSoldier() override;

    void Update(const xgs::game::UpdateContext& context) override;
    bool IsActionInterruptible(int32_t actionIndex) override;
    void JumpStart(int32_t phase, void* a, void* b) override;
    void GetUp(int32_t phase, void* a, void* b) override;
    SoldierClassId GetSoldierClass() const override { return kSoldierAssult; }

    void Dodge(int32_t phase, void* a, void* b);
    // Starts the roll now (as a received dodge event does).
    void StartDodge() { classAgent.ChangeAction(&AssultSoldier::Dodge); }
    bool IsDodging() const { return classAgent.IsRunning(&AssultSoldier::Dodge); }
    int32_t DodgeActionIndex() const;

    StateMachineTable::Agent<AssultSoldier> classAgent;
    DodgeRoll roll;

private:
    void RegisterClassActions();
};
