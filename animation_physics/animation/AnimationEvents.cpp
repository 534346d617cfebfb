/*
 * Checks the event lists of an animation bundle once, then hands single events to their callbacks.
 * OpenEventSection walks the lists, events and names by offset and fills in the lists only after
 * the whole walk has passed, so the small getters can turn offsets into pointers without testing
 * them. DeliverEvent checks the one offset that walk leaves out, the parameter blob, at the time
 * of delivery. Bundle conversion and blob attachment both take the preparation lock, because they
 * may write to the shared bytes.
 */
#include "animation_physics/animation/AnimationEvents.h"

#include <mutex>

#include "animation_physics/animation/CasFormat.h"

#include "base/data/AnimationBundle.h"
#include "base/data/ByteOrder.h"
#include "base/text/DebugPrint.h"

namespace xgl::anm {

namespace {

// Offset of the event-list count and table in the bundle header.
constexpr size_t kListCountOffset = 14;
constexpr size_t kListTableOffset = 24;

// Positions are signed 64-bit counts from the bundle's start, so adding 32-bit offsets cannot
// overflow and a negative result is still seen as one.
class SectionCheck {
public:
    SectionCheck(const uint8_t* bundle, size_t size, const char* who) : m_bundle(bundle), m_size(size), m_who(who) {}

    bool Fail(const char* fault, int64_t at) {
        tpk::DebugPrint("%s( invalid animation events : %s at %lld )\n", m_who, fault, static_cast<long long>(at));
        return false;
    }
    // Dividing the remaining bytes avoids an overflow in count times bytes: with 100 bytes, a
    // table at 36 and 16-byte records, (100 - 36) / 16 = 4 records fit. Alignment is tested on the
    // real address, since the records are later read through casts.
    bool Table(int64_t at, uint64_t count, uint64_t bytes) {
        if (at < 0 || static_cast<uint64_t>(at) > m_size || count > (m_size - static_cast<uint64_t>(at)) / bytes)
            return Fail("table outside the bundle", at);
        if (((reinterpret_cast<uintptr_t>(m_bundle) + static_cast<uint64_t>(at)) & 3) != 0)
            return Fail("misaligned table", at);
        return true;
    }
    bool Name(int64_t at) {
        if (at < 0 || static_cast<uint64_t>(at) >= m_size ||
            ((reinterpret_cast<uintptr_t>(m_bundle) + static_cast<uint64_t>(at)) & 1) != 0)
            return Fail("name outside the bundle", at);
        for (uint64_t u = static_cast<uint64_t>(at); u + 2 <= m_size; u += 2)
            if (m_bundle[u] == 0 && m_bundle[u + 1] == 0) return true;
        return Fail("name runs past the end", at);
    }
    // Does no range test, so list and event words are read only after Table has accepted their
    // records.
    int32_t Word(int64_t at) const { return tpk::LoadUnaligned<int32_t>(m_bundle + at); }

private:
    const uint8_t* m_bundle;
    size_t m_size;
    const char* m_who;
};

}  // namespace

const char16_t* GetEventName(const AnimationEvent& event) {
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const uint8_t*>(&event) + event.name);
}

const AnimationEvent* GetEvents(const AnimationEventList& list) {
    return reinterpret_cast<const AnimationEvent*>(reinterpret_cast<const uint8_t*>(&list) + list.events);
}

const char16_t* GetClipName(const AnimationEventList& list) {
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const uint8_t*>(&list) + list.clipName);
}

bool OpenEventSection(void* bundle, size_t size, const char* who, EventSection* section) {
    *section = EventSection{};
    if (!bundle || size < mab::kHeaderSize) {
        tpk::DebugPrint("%s( no animation bundle )\n", who);
        return false;
    }
    {
        std::lock_guard<pal::os::CriticalSection> lock(PreparationLock());
        if (!mab::IsPrepared(bundle, size) && !mab::SwapEndian(bundle, size)) return false;
    }
    // A bundle that arrives marked prepared was not checked by the
    // preparation, so everything read here is checked here.
    auto* bytes = static_cast<uint8_t*>(bundle);
    SectionCheck check(bytes, size, who);
    const uint16_t count = tpk::LoadUnaligned<uint16_t>(bytes + kListCountOffset);
    const int64_t table = check.Word(kListTableOffset);
    // Without lists the table offset is not looked at; lists stays null and count 0, so loops over
    // the section visit nothing.
    if (count == 0) {
        section->bundle = bytes;
        section->size = size;
        return true;
    }
    if (!check.Table(table, count, sizeof(AnimationEventList))) return false;
    for (uint32_t l = 0; l < count; ++l) {
        // Offsets count from the record that holds them. With the table at 64, list 1 lies at 80,
        // and an events word of 32 there leads to 112.
        const int64_t list = table + int64_t{l} * static_cast<int64_t>(sizeof(AnimationEventList));
        const int64_t events = list + check.Word(list);
        const uint16_t eventCount = tpk::LoadUnaligned<uint16_t>(bytes + list + 12);
        if (!check.Name(list + check.Word(list + 8))) return false;
        if (eventCount == 0) continue;
        if (!check.Table(events, eventCount, sizeof(AnimationEvent))) return false;
        for (uint32_t e = 0; e < eventCount; ++e) {
            const int64_t event = events + int64_t{e} * static_cast<int64_t>(sizeof(AnimationEvent));
            if (!check.Name(event + check.Word(event))) return false;
        }
    }
    section->lists = reinterpret_cast<const AnimationEventList*>(bytes + table);
    section->count = count;
    section->bundle = bytes;
    section->size = size;
    return true;
}

void DeliverEvent(const EventSection& section, const EventBinding& binding, const EventInfo& info) {
    if (!binding.callback || !binding.event) return;
    tpk::TpoDocument parameters;
    const auto* event = reinterpret_cast<const uint8_t*>(binding.event);
    const int64_t at = (event - section.bundle) + binding.event->parameters;
    bool valid = false;
    if (at >= 0 && static_cast<uint64_t>(at) < section.size) {
        std::lock_guard<pal::os::CriticalSection> lock(PreparationLock());
        // The event stores no blob size, so the document gets everything up to the bundle's end as
        // its limit.
        valid = parameters.Attach(section.bundle + at, section.size - static_cast<size_t>(at));
    } else {
        tpk::DebugPrint(
            "invalid TPO data : %llX\n",
            static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(event) + binding.event->parameters));
    }
    // The lock is released by now, so other threads are not held up while the callback runs.
    binding.callback->Invoke(valid ? &parameters : nullptr, &info);
}

}  // namespace xgl::anm
