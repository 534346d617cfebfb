/*
 * Sends the roll's contact damage after each base update, and lets a jump press while getting up
 * replace that step with a dodge.
 */
#include "game/soldiers/AssultSoldier.h"

void AssultSoldier::Update(const xgs::game::UpdateContext& context) {
    SoldierBase::Update(context);
    roll.SendContactDamage();
}

void AssultSoldier::GetUp(int32_t phase, void* a, void* b) {
    bool start = false;
    if (phase == 1 && roll.TurnsGetUpIntoRoll(&start)) {
        if (start) {
            poseFlags &= ~DodgeRoll::kPoseBlockActions;
            StartDodge();
        }
        return;
    }
    SoldierBase::GetUp(phase, a, b);
}
