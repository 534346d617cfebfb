// The controller's animation events: binding a bundle's event lists to the
// clips, attaching callbacks, queuing the events a sampled clip crosses and
// delivering the queue.
#include "animation_physics/animation/CASController.h"
#include "base/text/DebugPrint.h"

namespace xgl::anm {

bool CASController::BindEvents(void* bundle, size_t size) {
    EventSection section;
    const bool valid = OpenEventSection(bundle, size, "CASController::BindEvents", &section);
    uint32_t total = 0;
    for (uint32_t l = 0; l < section.count; ++l) total += section.lists[l].eventCount;
    m_eventQueue.Clear();
    m_eventBindings.clear();
    m_eventBindings.reserve(total);
    for (ClipBinding& clip : m_clips) {
        clip.events = nullptr;
        clip.firstEvent = 0;
    }
    m_events = section;
    if (!valid) return false;
    for (uint32_t l = 0; l < section.count; ++l) {
        const AnimationEventList& list = section.lists[l];
        const char16_t* clipName = GetClipName(list);
        for (ClipBinding& clip : m_clips) {
            if (!NamesEqual(NameAt(clip.clip, clip.clip->name), clipName)) continue;
            // A later list of the same clip name replaces the earlier one.
            clip.events = &list;
            clip.firstEvent = static_cast<uint32_t>(m_eventBindings.size());
            const AnimationEvent* events = GetEvents(list);
            for (uint32_t e = 0; e < list.eventCount; ++e) m_eventBindings.push_back(EventBinding{{}, 0, &events[e]});
            break;
        }
    }
    return true;
}

void CASController::SetEventCallback(const char16_t* name, const tpk::ut::SmartPtr<Event::CallbackBase>& callback) {
    for (const ClipBinding& clip : m_clips) {
        if (!clip.events) continue;
        for (uint32_t e = 0; e < clip.events->eventCount; ++e) {
            EventBinding& binding = m_eventBindings[clip.firstEvent + e];
            if (NamesEqual(GetEventName(*binding.event), name)) binding.callback = callback;
        }
    }
}

std::vector<CASController::EventBinding*> CASController::CollectEventBindings(const char16_t* name) {
    std::vector<EventBinding*> out;
    for (const ClipBinding& clip : m_clips) {
        if (!clip.events) continue;
        for (uint32_t e = 0; e < clip.events->eventCount; ++e) {
            EventBinding& binding = m_eventBindings[clip.firstEvent + e];
            if (NamesEqual(GetEventName(*binding.event), name)) out.push_back(&binding);
        }
    }
    return out;
}

void CASController::EventCheck(const ClipBinding& clip, float t, float delta, int32_t layerIndex) {
    if (!clip.events) return;
    const Layer* layer = GetLayer(layerIndex);
    const int32_t animation = layer ? layer->animation : -1;
    ForEachCrossedEvent(
        *clip.events, (clip.clip->flags & kClipLoops) != 0, clip.clip->length, t, delta, [&](uint32_t e) {
            const uint32_t index = clip.firstEvent + e;
            const EventBinding& binding = m_eventBindings[index];
            if (!binding.callback) {
                tpk::DebugPrint(u"CASController::EventCheck( Unknown event : %ls)\n", GetEventName(*binding.event));
                return;
            }
            if (!m_eventQueue.Append(QueuedEvent{index, static_cast<uint32_t>(layerIndex), animation}))
                tpk::DebugPrint("CASController::EventCheck( event queue full : %llu )\n",
                                static_cast<unsigned long long>(m_eventQueue.Count()));
        });
}

void CASController::DispatchEvents() {
    // A callback may play animations, which can queue further events; only
    // the events queued before this call are delivered now.
    const uint64_t count = m_eventQueue.Count();
    for (uint64_t i = 0; i < count && i < m_eventQueue.Count(); ++i) {
        const QueuedEvent queued = m_eventQueue[i];
        const EventBinding& binding = m_eventBindings[queued.binding];
        DeliverEvent(m_events, binding, EventInfo{queued.layer, queued.animation, binding.user});
    }
}

}  // namespace xgl::anm
