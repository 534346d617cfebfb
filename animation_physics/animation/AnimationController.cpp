/*
 * Drives a model's node matrices from one clip and fires that clip's events, both from a single
 * running time. Initialize finds the clip and the matching event list and builds a table of
 * bindings, to which callbacks are attached by event name. Update settles the sampling time,
 * writes local matrices, remembers the root's world matrix, delivers the crossed events and then
 * advances the time. The sound handler runs inside that delivery and takes its position from the
 * remembered matrix, so the matrix has to be stored before the events go out.
 */
#include "animation_physics/animation/AnimationController.h"

#include "animation_physics/animation/CASController.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "base/text/DebugPrint.h"
#include "graphics/model/ModelInstance.h"

namespace game::util {

namespace anm = xgl::anm;

namespace {

constexpr size_t kInitialEventQueue = 4;

char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// The terminator is compared before it ends the loop, so a prefix does not match: "run" against
// "RUNS" fails at 0 against S. Null matches nothing, not even another null.
bool NamesEqualUpper(const char16_t* a, const char16_t* b) {
    if (!a || !b) return false;
    for (;; ++a, ++b) {
        if (UpperAscii(*a) != UpperAscii(*b)) return false;
        if (*a == 0) return true;
    }
}

}  // namespace

AnimationController::AnimationController() { m_queue.SetCapacity(kInitialEventQueue); }

bool AnimationController::Initialize(const char16_t* clipName, void* clipFile, size_t clipSize, void* bundle,
                                     size_t bundleSize) {
    m_image = nullptr;
    m_clip = nullptr;
    if (anm::PrepareClipImage(clipFile, clipSize)) {
        auto* image = static_cast<uint8_t*>(clipFile);
        const auto* header = reinterpret_cast<const anm::ClipFileHeader*>(image);
        if (header->clipCount > 0) {
            m_image = image;
            m_clip = anm::At<anm::ClipRecord>(image, header->clipTable);
        } else {
            tpk::DebugPrint(u"AnimationController::Initialize( no clip : %ls)\n", clipName);
        }
    }
    m_time = 0.0f;

    // Bindings and m_events point into the bundle of the previous call, so they are dropped before
    // the new one is opened.
    m_queue.Clear();
    m_bindings.clear();
    m_events = nullptr;
    m_firstEvent = 0;
    m_section = anm::EventSection{};
    if (bundle && anm::OpenEventSection(bundle, bundleSize, "AnimationController::Initialize", &m_section)) {
        uint32_t total = 0;
        for (uint32_t l = 0; l < m_section.count; ++l) total += m_section.lists[l].eventCount;
        m_bindings.reserve(total);
        for (uint32_t l = 0; l < m_section.count; ++l) {
            const anm::AnimationEventList& list = m_section.lists[l];
            if (!NamesEqualUpper(anm::GetClipName(list), clipName)) continue;
            m_events = &list;
            m_firstEvent = static_cast<uint32_t>(m_bindings.size());
            const anm::AnimationEvent* events = anm::GetEvents(list);
            for (uint32_t e = 0; e < list.eventCount; ++e) m_bindings.push_back(anm::EventBinding{{}, 0, &events[e]});
            break;
        }
    }
    // This has to follow the binding loop, since SetEventCallback only reaches bindings that
    // exist. The callback keeps a raw pointer to this controller.
    SetEventCallback(
        u"se", tpk::ut::MakeShared<Event::Callback<AnimationController>>(this, &AnimationController::OnSoundEvent));
    return true;
}

// Every event of that name shares the one handle, and a later call replaces it. Nothing is
// remembered for a list bound afterwards, so owners register again after each Initialize.
void AnimationController::SetEventCallback(const char16_t* name,
                                           const tpk::ut::SmartPtr<Event::CallbackBase>& callback) {
    if (!m_events) return;
    for (uint32_t e = 0; e < m_events->eventCount; ++e) {
        anm::EventBinding& binding = m_bindings[m_firstEvent + e];
        if (anm::NamesEqual(anm::GetEventName(*binding.event), name)) binding.callback = callback;
    }
}

void AnimationController::Update(tpm::ModelGpuData& model, float step) {
    if (!m_clip) return;
    float t = m_time;
    // With length 60, a time of 60.5 becomes 0.5 in a looping clip and samples at 60 in any other;
    // exactly 60 is sampled as it is in both.
    if (t > m_clip->length) {
        if (m_clip->flags & anm::kClipLoops) {
            m_time -= m_clip->length;
            t = m_time;
        } else {
            t = m_clip->length;
        }
    }

    const auto* header = reinterpret_cast<const anm::ClipFileHeader*>(m_image);
    const auto* entries = anm::At<anm::NodeEntry>(m_clip, m_clip->nodes);
    for (uint32_t e = 0; e < m_clip->nodeCount; ++e) {
        const anm::NodeEntry& entry = entries[e];
        tpm::InstanceNode* node = model.FindNode(anm::TableName(m_image, header->nameTable, entry.name));
        if (!node) continue;
        // Bit n stands for track n, so tracks 0 and 2 present give 5. The rotation and translation
        // writes below are skipped when their bit is missing.
        uint8_t mask = 0;
        for (uint32_t ch = 0; ch < 3; ++ch)
            if (entry.track[ch] != anm::kNoTrack) mask |= static_cast<uint8_t>(1u << ch);
        anm::PoseNode sampled;
        anm::SampleKeys(m_image, *m_clip, entry, mask, t, sampled);
        // Scale is sampled but never applied to the model.
        if (mask & anm::kChannelRotation)
            tpk::mt::Matrix::FromQuaternion(node->local, anm::QuaternionFromAngles(sampled.angles));
        if (mask & anm::kChannelTranslation)
            node->local.SetRow(3, {sampled.translation.x, sampled.translation.y, sampled.translation.z, 1.0f});
    }
    if (!model.nodes.empty()) m_world = model.nodes[0].world;

    if (m_events) {
        anm::ForEachCrossedEvent(*m_events, (m_clip->flags & anm::kClipLoops) != 0, m_clip->length, t, step,
                                 [&](uint32_t e) {
                                     const uint32_t index = m_firstEvent + e;
                                     if (!m_bindings[index].callback) {
                                         tpk::DebugPrint(u"AnimationController::EventCheck( Unknown event : %ls)\n",
                                                         anm::GetEventName(*m_bindings[index].event));
                                         return;
                                     }
                                     m_queue.Append(QueuedEvent{index, 0});
                                 });
        // Delivery starts after the search has finished. Callbacks must leave the queue and the
        // binding table alone, because the loop holds a fixed count and a reference into
        // m_bindings.
        const uint64_t count = m_queue.Count();
        for (uint64_t i = 0; i < count; ++i) {
            const anm::EventBinding& binding = m_bindings[m_queue[i].binding];
            anm::DeliverEvent(m_section, binding, anm::EventInfo{0, 0, binding.user});
        }
        m_queue.Clear();
    }
    // Advancing last makes the first Update sample at 0. With a step of 1 it covers the frames
    // from -1 up to 0, and the second covers 0 up to 1, which delivers an event at frame 0.
    m_time += step;
}

void AnimationController::OnSoundEvent(const tpk::TpoDocument* parameters, const anm::EventInfo*) {
    // An event whose parameters failed their check names no sound.
    if (!parameters) return;
    const char16_t* name = parameters->GetString(u"name");
    if (!name) return;
    if (anm::SoundPresetPlayer* player = anm::GetSoundPresetPlayer()) {
        const tpk::mt::Vector position = m_world.GetRow(3);
        player->PlayPresetSe(name, position);
    }
}

}  // namespace game::util
