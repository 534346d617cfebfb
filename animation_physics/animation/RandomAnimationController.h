#pragma once
// Plays randomly chosen idle animations on one layer of a CAS controller at
// random intervals, so that creatures at rest twitch, look around or clean
// themselves without a script. Animations are grouped, one group per
// behaviour state of the owner; the owner selects the current group and
// steps the controller once per fixed step. Each time the layer has
// finished its previous pick and a random wait has run out, an animation of
// the group is picked by weight and played; while waiting the layer plays
// nothing.
//
// Parameter value (a parameter-file array): its first element is the list of
// groups; each group is [[minimum wait, maximum wait], restart (int, non-zero
// restarts an animation already playing), [[animation name, weight], ...]].
//
// Threads: main thread only (it draws from the global random seed). The CAS
// controller is not owned. Waits in frames of 1/60 s.
#include <cstdint>

#include "base/handles/Buffer.h"

namespace tpk {
struct TpoValue;
}

namespace xgl::anm {
class CASController;
}

class RandomAnimationController {
public:
    struct Entry {
        int32_t animation = -1;  // index in the layer; -1 when the name was not found
        float weight = 0.0f;
    };
    struct Group {
        float minimumWait = 0.0f;
        float maximumWait = 0.0f;
        float totalWeight = 0.0f;
        int32_t restart = 0;
        tpk::ut::Buffer<Entry> entries;
    };

    void Initialize(xgl::anm::CASController* controller, const char16_t* layerName, const tpk::TpoValue* value);
    // Makes a different group current and starts its wait at r x its maximum
    // wait; the current group again changes nothing.
    void SetGroup(int32_t group);
    // The position in the current group of an animation picked by weight with
    // a fresh random number; PickAnimationAt uses the given r in [0, 1).
    int32_t PickAnimation();
    int32_t PickAnimationAt(float r) const;
    // Owners pass 1.0 per fixed step.
    void Update(float step);

    int32_t GetLayer() const { return m_layer; }
    int32_t GetGroup() const { return m_group; }
    float GetTimer() const { return m_timer; }
    const tpk::ut::Buffer<Group>& GetGroups() const { return m_groups; }

    float speed = 1.0f;  // given to the layer with every pick

private:
    xgl::anm::CASController* m_controller = nullptr;
    int32_t m_layer = -1;
    int32_t m_group = -1;
    float m_timer = 0.0f;
    tpk::ut::Buffer<Group> m_groups;
};
