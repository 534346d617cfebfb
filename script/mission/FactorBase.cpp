#include "script/mission/FactorBase.h"

int32_t FactorBase::Evaluate(MissionScript& mission) { return OnCheckFactor(mission); }
