#include "game/soldiers/AssultSoldier.h"

AssultSoldier::AssultSoldier(xgs::game::SceneObject::InitParamBase& param) : SoldierBase(param) {
    SetBaseAnimation(u"assault");
    classAgent.Bind(&stateRecord, this);
    RegisterClassActions();
    roll.Bind(this, kVuduviDodge);
}

AssultSoldier::~AssultSoldier() { classAgent.Bind(nullptr, nullptr); }

void AssultSoldier::RegisterClassActions() {
    using Function = StateMachineTable::ActionTable::Function<AssultSoldier>;
    auto& table = stateRecord.table;
    table.AddFunction(StateMachineTable::ActionTable::Handle(new Function(&AssultSoldier::JumpStart, this)));
    table.AddFunction(StateMachineTable::ActionTable::Handle(new Function(&AssultSoldier::GetUp, this)));
    table.AddFunction(StateMachineTable::ActionTable::Handle(new Function(&AssultSoldier::Dodge, this)));
}

int32_t AssultSoldier::DodgeActionIndex() const {
    const uint8_t index = classAgent.IndexOfFunction(&AssultSoldier::Dodge);
    return index == StateMachineTable::kNoAction ? -1 : index;
}

void AssultSoldier::Update(const xgs::game::UpdateContext& context) {
    SoldierBase::Update(context);
    roll.SendContactDamage();
}

bool AssultSoldier::IsActionInterruptible(int32_t actionIndex) {
    if (actionIndex == DodgeActionIndex()) return false;
    return SoldierBase::IsActionInterruptible(actionIndex);
}

void AssultSoldier::JumpStart(int32_t phase, void* a, void* b) {
    bool start = false;
    if (phase == 0 && roll.TurnsJumpIntoRoll(&start)) {
        if (start) classAgent.ChangeAction(&AssultSoldier::Dodge);
        return;
    }
    SoldierBase::JumpStart(phase, a, b);
}

void AssultSoldier::GetUp(int32_t phase, void* a, void* b) {
    bool start = false;
    if (phase == 1 && roll.TurnsGetUpIntoRoll(&start)) {
        if (start) {
            poseFlags &= ~DodgeRoll::kPoseBlockActions;
            classAgent.ChangeAction(&AssultSoldier::Dodge);
        }
        return;
    }
    SoldierBase::GetUp(phase, a, b);
}

void AssultSoldier::Dodge(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (!roll.Enter()) agent.ChangeAction(&HumanBase::Stand);
    } else if (phase == 1) {
        if (!roll.Step()) agent.ChangeAction(&HumanBase::Stand);
    } else if (phase == 2) {
        roll.Leave();
    }
}
