#pragma once
// The game-side clip controller: plays the first clip of one stand-alone
// clip file (".canm") straight onto a model's nodes, without a controller
// file. A human's appeal (gesture) animation is loaded on demand through
// AsyncFile, played with this controller until its time reaches the clip
// length, then dropped. It samples by time, writes rotation and translation
// into the model nodes of the clip's node names, reports the clip's events
// from the model's bundle and plays a sound-effect preset for every event
// named "se" at the model's position.
//
// Threads: main thread only. The clip file and the bundle are owned by the
// caller and outlive the controller. Time in frames of 1/60 s.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation_physics/animation/AnimationEvents.h"
#include "animation_physics/animation/CasFormat.h"
#include "base/handles/Buffer.h"
#include "base/math/Matrix.h"

namespace tpm {
class ModelGpuData;
}

namespace game::util {

class AnimationController {
public:
    struct Event {
        using CallbackBase = xgl::anm::AnimationEventCallback;
        template <typename T>
        using Callback = xgl::anm::AnimationEventMemberCallback<T>;
    };

    AnimationController();
    AnimationController(const AnimationController&) = delete;
    AnimationController& operator=(const AnimationController&) = delete;

    // Takes the first clip of the clip file (prepared in place when needed;
    // a rejected file leaves the controller without a clip) and binds the
    // first event list of the bundle whose clip name equals clipName, ASCII
    // letters compared without case. The bundle may be null. Always true.
    bool Initialize(const char16_t* clipName, void* clipFile, size_t clipSize, void* bundle, size_t bundleSize);

    // Samples at the current time (a looping clip past its length first
    // moves back one length; any other clip holds its last frame), writes
    // the nodes, takes the model's world matrix, reports the events the
    // sampling time crossed and then advances the time by step.
    void Update(tpm::ModelGpuData& model, float step);

    void SetEventCallback(const char16_t* name, const tpk::ut::SmartPtr<Event::CallbackBase>& callback);

    bool HasClip() const { return m_clip != nullptr; }
    float GetTime() const { return m_time; }
    // The clip length in frames; 0 without a clip.
    float GetLength() const { return m_clip ? m_clip->length : 0.0f; }
    const tpk::mt::Matrix& GetWorldMatrix() const { return m_world; }
    const std::vector<xgl::anm::EventBinding>& GetEventBindings() const { return m_bindings; }

private:
    struct QueuedEvent {
        uint32_t binding;
        int32_t unused;
    };

    void OnSoundEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);

    uint8_t* m_image = nullptr;
    const xgl::anm::ClipRecord* m_clip = nullptr;
    const xgl::anm::AnimationEventList* m_events = nullptr;
    uint32_t m_firstEvent = 0;
    float m_time = 0.0f;
    std::vector<xgl::anm::EventBinding> m_bindings;
    tpk::ut::Buffer<QueuedEvent> m_queue;
    tpk::mt::Matrix m_world = tpk::mt::kIdentityMatrix;
    xgl::anm::EventSection m_section;
};

}  // namespace game::util
