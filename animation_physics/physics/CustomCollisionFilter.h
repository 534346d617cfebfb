#pragma once
// A contact listener that decides, body pair by body pair, whether two
// bodies collide at all: its owner attaches it to a body, and every contact
// point of that body with a body the filter refuses is kept out of the step
// when it appears and ignored by the solver while it lasts. The group
// filter of the world still decides first; this filter can only refuse.
//
// Threads: attached and detached on the main thread while the world does
// not step; the callbacks and IsCollisionEnabled run on the stepping thread
// and may read only the two bodies and the filter's fixed settings. The
// owner keeps the filter alive while it is attached.
#include "platform/physics/Body.h"

class CustomCollisionFilter : public pal::physics::ContactListener {
public:
    // Whether the two bodies of a contact may collide.
    virtual bool IsCollisionEnabled(const pal::physics::RigidBody* a, const pal::physics::RigidBody* b) const = 0;

    void ContactPointAddedCallback(pal::physics::ContactPointAddedEvent& event) override {
        if (!IsCollisionEnabled(event.bodies[0], event.bodies[1])) event.reject = true;
    }
    void ContactPointCallback(pal::physics::ContactPointEvent& event) override {
        if (event.flags && !IsCollisionEnabled(event.bodies[0], event.bodies[1]))
            *event.flags |= pal::physics::kContactPointDisabled;
    }
};
