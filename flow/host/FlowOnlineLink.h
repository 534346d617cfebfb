#pragma once
// What the game flow asks of the online layer: closing the network down at
// a system reset and whether this peer hosts the game. The online session
// layer registers its link when it exists; until then the base answers as
// an offline program: nothing to close, always the host. Main thread only; a
// registered link outlives its users.
class FlowOnlineLink {
public:
    virtual ~FlowOnlineLink() = default;
    // Ends every session and the network layer.
    virtual void Finalize() {}
    virtual bool IsHost() const { return true; }
};

// Null gives the offline base back.
void SetFlowOnlineLink(FlowOnlineLink* link);
FlowOnlineLink& GetFlowOnlineLink();
