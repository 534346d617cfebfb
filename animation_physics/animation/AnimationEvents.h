#pragma once
// Animation events: per clip, a list of timed, named events with a parameter
// blob each, stored in the animation-event section of a model's "MAB"
// bundle. This header reads that section in place, finds the events a clip's
// time crosses in one step, and defines the callback through which owners
// receive them. Both animation controllers (the CAS controller and the
// game-side clip controller) share it.
//
// Threads: OpenEventSection runs on the thread that binds events (it may
// convert the bundle once); afterwards the section is read-only. The event
// search runs wherever poses are evaluated (possibly a worker). Delivery runs
// on the main thread: it converts a parameter blob in place on first use.
// Frames are 1/60 s steps.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/data/Tpo.h"
#include "base/handles/SmartPtr.h"

namespace xgl::anm {

// One event of a prepared bundle (16 bytes); offsets count from the record.
struct AnimationEvent {
    int32_t name;
    float frame;
    uint32_t unused;
    int32_t parameters;  // a tpo parameter blob
};
static_assert(sizeof(AnimationEvent) == 16);

// One event list of a prepared bundle (16 bytes): the events of one clip in
// ascending frame order.
struct AnimationEventList {
    int32_t events;
    int32_t other;  // per-clip data the animation code does not read
    int32_t clipName;
    uint16_t eventCount;
    uint16_t otherCount;
};
static_assert(sizeof(AnimationEventList) == 16);

const char16_t* GetEventName(const AnimationEvent& event);
const AnimationEvent* GetEvents(const AnimationEventList& list);
const char16_t* GetClipName(const AnimationEventList& list);

// The event lists of a bundle, checked for reading.
struct EventSection {
    const AnimationEventList* lists = nullptr;
    uint32_t count = 0;
    uint8_t* bundle = nullptr;
    size_t size = 0;
};

// Prepares the bundle (unless already marked prepared) and checks every
// list, event and name of its event section against its size. False, with
// a trace line from `who`, when anything lies outside the bundle; the section
// is then empty. A bundle of zero lists is valid.
bool OpenEventSection(void* bundle, size_t size, const char* who, EventSection* section);

// Visits, in delivery order, the index of every event of a list that a
// clip's time crosses when it moves to t after a step of delta:
// p = t - delta; nothing when p equals t; a looping clip wraps both into
// [0, length); a forward step takes the events with p <= frame < t; a
// wrapped or backward step takes those with frame < t upward, then those
// with frame >= p downward. Each run stops at its first miss. Every window
// is closed at its start and open at its end, wrapped or not, so an event
// exactly at a step's end is delivered once, by the next step.
template <typename Visit>
void ForEachCrossedEvent(const AnimationEventList& list, bool loops, float length, float t, float delta, Visit&& visit);

// What a callback is told besides the parameters.
struct EventInfo {
    uint32_t layer;
    int32_t animation;
    uint64_t user;  // the binding's word, written by the owner
};

// Receiver of one named event. `parameters` is null when the event's blob
// failed its check. Held through shared handles; called on the main thread.
class AnimationEventCallback {
public:
    virtual ~AnimationEventCallback() = default;
    virtual void Invoke(const tpk::TpoDocument* parameters, const EventInfo* info) = 0;
};

// Calls a member function of an owner object.
template <typename T>
class AnimationEventMemberCallback final : public AnimationEventCallback {
public:
    using Function = void (T::*)(const tpk::TpoDocument* parameters, const EventInfo* info);
    AnimationEventMemberCallback(T* object, Function function) : m_object(object), m_function(function) {}
    void Invoke(const tpk::TpoDocument* parameters, const EventInfo* info) override {
        (m_object->*m_function)(parameters, info);
    }

private:
    T* m_object;
    Function m_function;
};

// One event of a bound list as an owner sees it.
struct EventBinding {
    tpk::ut::SmartPtr<AnimationEventCallback> callback;
    uint64_t user = 0;
    const AnimationEvent* event = nullptr;
};

// Checks (and converts on first use) an event's parameter blob and calls the
// binding's callback with it. The document lives for the call only.
void DeliverEvent(const EventSection& section, const EventBinding& binding, const EventInfo& info);

template <typename Visit>
void ForEachCrossedEvent(const AnimationEventList& list, bool loops, float length, float t, float delta,
                         Visit&& visit) {
    const uint32_t n = list.eventCount;
    if (n == 0) return;
    float p = t - delta;
    if (p == t) return;
    if (loops) {
        p = std::fmod(p, length);
        t = std::fmod(t, length);
    }
    const AnimationEvent* events = GetEvents(list);
    if (t > p) {
        uint32_t lo = 0;
        uint32_t hi = n;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (events[mid].frame < p)
                lo = mid + 1;
            else
                hi = mid;
        }
        for (uint32_t i = lo; i < n && p <= events[i].frame && events[i].frame < t; ++i) visit(i);
        return;
    }
    // The wrapped run tests frame < t and frame >= p, the bounds of the
    // forward run, and not frame <= t and frame > p: with those, an event
    // exactly at this step's end (at frame 0 when the step ends on the loop
    // point, say) would be delivered now and again by the next step, whose
    // window starts there, and one exactly at this step's start would be
    // skipped by both steps.
    for (uint32_t i = 0; i < n && events[i].frame < t; ++i) visit(i);
    for (uint32_t i = n; i > 0 && events[i - 1].frame >= p; --i) visit(i - 1);
}

}  // namespace xgl::anm
