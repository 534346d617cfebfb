/*
 * Registers a jump start and a dodge in the soldier's action table and passes both on to a
 * DodgeRoll. A sideways stick at the jump's enter phase switches to Dodge, which then runs the
 * roll's Enter, Step and Leave by phase. A refused lock or a finished clip sends the soldier back
 * to Stand.
 */
#include "game/soldiers/Engineer.h"

Engineer::Engineer(xgs::game::SceneObject::InitParamBase& param) : SoldierBase(param) {
    SetBaseAnimation(u"assault");
    classAgent.Bind(&stateRecord, this);
    RegisterClassActions();
    roll.Bind(this, kVuzEraridDodge);
}

Engineer::~Engineer() { classAgent.Bind(nullptr, nullptr); }

void Engineer::RegisterClassActions() {
    using Function = StateMachineTable::ActionTable::Function<Engineer>;
    auto& table = stateRecord.table;
    table.AddFunction(StateMachineTable::ActionTable::Handle(new Function(&Engineer::JumpStart, this)));
    table.AddFunction(StateMachineTable::ActionTable::Handle(new Function(&Engineer::Dodge, this)));
}

int32_t Engineer::DodgeActionIndex() const {
    const uint8_t index = classAgent.IndexOfFunction(&Engineer::Dodge);
    return index == StateMachineTable::kNoAction ? -1 : index;
}

bool Engineer::IsActionInterruptible(int32_t actionIndex) {
    // A running dodge cannot be cut off by actions that ask here first.
    if (actionIndex == DodgeActionIndex()) return false;
    return SoldierBase::IsActionInterruptible(actionIndex);
}

void Engineer::JumpStart(int32_t phase, void* a, void* b) {
    bool start = false;
    if (phase == 0 && roll.TurnsJumpIntoRoll(&start)) {
        if (start) classAgent.ChangeAction(&Engineer::Dodge);
        // Returns without the base jump even when start is false.
        return;
    }
    SoldierBase::JumpStart(phase, a, b);
}

void Engineer::Dodge(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (!roll.Enter()) agent.ChangeAction(&HumanBase::Stand);
    } else if (phase == 1) {
        if (!roll.Step()) agent.ChangeAction(&HumanBase::Stand);
    } else if (phase == 2) {
        roll.Leave();
    }
}
