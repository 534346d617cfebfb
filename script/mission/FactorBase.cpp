/*
 * Decides where a condition's result comes from: the class's own test on the host or offline, the
 * host's last report on a guest. ApplyFactorState checks who sent a report and stores it by key;
 * Evaluate reads it on a later update.
 */
#include "script/mission/FactorBase.h"

#include "script/mission/MissionNetLink.h"
#include "script/mission/MissionScript.h"

int32_t FactorBase::Evaluate(MissionScript& mission) {
    const MissionNetLink& net = GetMissionNetLink();
    if (net.HasSession() && net.IsRoomHeld()) return kFactorNotYet;
    // Until the first report arrives the guest answers "not yet", so the event simply waits.
    if (net.IsGuest()) return remoteState == kFactorNoValue ? kFactorNotYet : remoteState;
    return OnCheckFactor(mission);
}

void SendFactorState(int32_t key, int32_t state) { GetMissionNetLink().SendFactorState(key, state); }

bool ApplyFactorState(MissionScript& mission, int32_t sender, int32_t key, int32_t state) {
    // Only the host decides conditions; a state from anyone else is dropped.
    if (!GetMissionNetLink().IsCurrentHost(sender)) return false;
    return SetRemoteFactorState(mission, key, state);
}

bool SetRemoteFactorState(MissionScript& mission, int32_t key, int32_t state) {
    for (MissionScript::MissionEvent& event : mission.GetEvents()) {
        const auto found = event.factors.find(key);
        if (found == event.factors.end()) continue;
        found->second->remoteState = state;
        return true;
    }
    return false;
}
