#pragma once
// A condition of a mission event: the base of the EventFactor_ classes. Each
// mission update the mission script evaluates every condition of every
// event; the result codes (E_MissionEventCheckResult) say whether it holds
// and what becomes of it. Owned by one event through a SmartPtr; created and
// evaluated on the main thread inside the mission update.
#include <cstdint>

class MissionScript;

enum E_MissionEventCheckResult : int32_t {
    kFactorNotYet = 0,  // does not hold now
    kFactorDone = 1,    // holds for good: removed from its event
    kFactorHolds = 2,   // holds now, tested again next update
    kFactorCancel = 3,  // the event is removed without running
    kFactorNoValue = 4, // nothing computed or received yet
};

class FactorBase {
public:
    FactorBase() = default;
    FactorBase(const FactorBase&) = delete;
    FactorBase& operator=(const FactorBase&) = delete;
    virtual ~FactorBase() = default;

    // The condition test of the class (0 to 3).
    virtual int32_t OnCheckFactor(MissionScript& mission) = 0;
    // What the event evaluation uses: the host's received state on a guest,
    // 0 while a session has no room to agree on, else OnCheckFactor.
    int32_t Evaluate(MissionScript& mission);

    int32_t key = -1;
    int32_t remoteState = kFactorNoValue;
    int32_t lastState = kFactorNoValue;
};

// Reports a condition's changed state to the peers (through MissionNetLink).
void SendFactorState(int32_t key, int32_t state);
// Stores a state the host sent for the condition of that key; false when the
// sender is not the current host or no event holds the key.
bool ApplyFactorState(MissionScript& mission, int32_t sender, int32_t key, int32_t state);
// The same for a sender already known to be the host.
bool SetRemoteFactorState(MissionScript& mission, int32_t key, int32_t state);
