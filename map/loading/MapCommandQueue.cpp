/*
 * Stores calls as aligned records in one growable byte block and replays them in order. Push and
 * PushList go through Append, which lays out a record after GrowFor has made room. Both note named
 * objects in m_named as offsets, not addresses, because growth moves the block. Withdraw uses
 * those offsets to edit records in place, and Execute sees the edits when it reaches them. Execute
 * leaves the records stored, so without a Clear a second run repeats them.
 */
#include "map/loading/MapCommandQueue.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>

#include "base/text/DebugPrint.h"

namespace map {

namespace {

// Rounds up to the next multiple of 16: 20 becomes 32 and 32 stays. The mask works only while
// kAlign is a power of two.
constexpr size_t AlignUp(size_t value) { return (value + MapCommandQueue::kAlign - 1) & ~(MapCommandQueue::kAlign - 1); }

uint8_t* AllocateAligned(size_t bytes) {
    return static_cast<uint8_t*>(::operator new(bytes, std::align_val_t{MapCommandQueue::kAlign}, std::nothrow));
}

// Memory from the aligned operator new must be released with the same alignment.
void FreeAligned(uint8_t* data) {
    if (data) ::operator delete(data, std::align_val_t{MapCommandQueue::kAlign});
}

// A record's head: the callback, the payload's size (so that a withdrawn
// record can be stepped over without running it) and its state, padded so
// that the payload starts aligned.
struct RecordHead {
    MapCommandQueue::Callback callback;
    uint32_t size;
    uint32_t withdrawn;
};
// Append and Execute place the payload right after the head, so a head of any other size would
// break its alignment or waste room.
static_assert(sizeof(RecordHead) == MapCommandQueue::kAlign);

}  // namespace

MapCommandQueue::~MapCommandQueue() { Free(); }

bool MapCommandQueue::Reserve(size_t bytes) {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    if (bytes <= m_capacity) return true;
    if (bytes > m_limit) return false;
    uint8_t* data = AllocateAligned(bytes);
    if (!data) return false;
    if (m_size) std::memcpy(data, m_data, m_size);
    FreeAligned(m_data);
    m_data = data;
    m_capacity = bytes;
    return true;
}

// The caller must hold the lock. Growth is by a quarter, or to the need if that is larger: from
// 1000, a need of 1001 gives 1250 and a need of 2000 gives 2000. When the quarter step passes the
// limit, the exact need is tried instead. Moving the block makes payload addresses returned
// earlier stale.
bool MapCommandQueue::GrowFor(size_t needed) {
    if (needed <= m_capacity) return true;
    size_t grown = m_capacity + m_capacity / 4;
    if (grown < needed) grown = needed;
    if (grown > m_limit) grown = needed;
    if (grown > m_limit) {
        tpk::DebugPrint("MapCommandQueue : a record of %zu bytes does not fit (limit %zu); not recorded\n",
                        needed - m_size, m_limit);
        return false;
    }
    uint8_t* data = AllocateAligned(grown);
    if (!data) {
        tpk::DebugPrint("MapCommandQueue : no memory for %zu bytes; record dropped\n", grown);
        return false;
    }
    if (m_size) std::memcpy(data, m_data, m_size);
    FreeAligned(m_data);
    m_data = data;
    m_capacity = grown;
    return true;
}

void* MapCommandQueue::Append(Callback callback, const void* payload, size_t size) {
    if (size > UINT32_MAX) {
        tpk::DebugPrint("MapCommandQueue : a payload of %zu bytes is too large; not recorded\n", size);
        return nullptr;
    }
    // m_size ends at the last payload byte, unpadded; the next record adds the gap. From size 20
    // the head goes to 32 and the payload to 48, and a 4-byte payload leaves size 52.
    const size_t head = AlignUp(m_size);
    const size_t body = head + sizeof(RecordHead);
    if (!GrowFor(body + size)) return nullptr;
    if (head > m_size) std::memset(m_data + m_size, 0, head - m_size);
    RecordHead record{};
    record.callback = callback;
    record.size = static_cast<uint32_t>(size);
    std::memcpy(m_data + head, &record, sizeof(record));
    uint8_t* room = m_data + body;
    if (payload) {
        std::memcpy(room, payload, size);
    } else {
        std::memset(room, 0, size);
    }
    m_size = body + size;
    return room;
}

void* MapCommandQueue::Push(Callback callback, const void* payload, size_t size, const void* named) {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    void* room = Append(callback, payload, size);
    if (room && named)
        m_named[named].push_back({static_cast<size_t>(static_cast<uint8_t*>(room) - m_data) - sizeof(RecordHead), false});
    return room;
}

void* MapCommandQueue::PushList(Callback callback, const void* payload, size_t size, size_t listOffset,
                                uint32_t count) {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    // Checking the offset first keeps the subtraction from wrapping. With 8-byte pointers, a
    // 48-byte payload with its list at 16 has room for four entries.
    if (listOffset > size || count > (size - listOffset) / sizeof(void*)) {
        tpk::DebugPrint("MapCommandQueue : a list of %u entries at %zu does not fit its %zu-byte record\n", count,
                        listOffset, size);
        return nullptr;
    }
    void* room = Append(callback, payload, size);
    if (!room) return nullptr;
    const size_t first = static_cast<size_t>(static_cast<uint8_t*>(room) - m_data) + listOffset;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = first + size_t{i} * sizeof(void*);
        const void* object = nullptr;
        std::memcpy(&object, m_data + at, sizeof(object));
        // An object listed twice gets two mentions, so Withdraw clears both entries.
        if (object) m_named[object].push_back({at, true});
    }
    return room;
}

size_t MapCommandQueue::Withdraw(const void* object) {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    const auto found = m_named.find(object);
    if (found == m_named.end()) return 0;
    size_t touched = 0;
    for (const Mention& mention : found->second) {
        if (mention.entry) {
            const void* none = nullptr;
            std::memcpy(m_data + mention.offset, &none, sizeof(none));
        } else {
            // Only the flag changes; the head keeps its size so that Execute can step over the
            // payload.
            const uint32_t withdrawn = 1;
            std::memcpy(m_data + mention.offset + offsetof(RecordHead, withdrawn), &withdrawn, sizeof(withdrawn));
        }
        ++touched;
    }
    m_named.erase(found);
    return touched;
}

bool MapCommandQueue::Names(const void* object) const {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    return m_named.find(object) != m_named.end();
}

void MapCommandQueue::Execute(void* context) {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    size_t position = 0;
    while (position + sizeof(RecordHead) <= m_size) {
        RecordHead record;
        std::memcpy(&record, m_data + position, sizeof(record));
        const uint8_t* payload = m_data + position + sizeof(RecordHead);
        if (record.withdrawn) {
            if (record.size > m_size - position - sizeof(RecordHead)) {
                tpk::DebugPrint("MapCommandQueue : record at %zu reads outside the queue; the rest is skipped\n",
                                position);
                return;
            }
            position = AlignUp(position + sizeof(RecordHead) + record.size);
            continue;
        }
        // The callback's return value, not the stored size, decides where the next record starts,
        // so it must match what was recorded. A null callback yields no end and stops the run.
        const uint8_t* end = record.callback ? record.callback(context, payload) : nullptr;
        if (!end || end < payload || end > m_data + m_size) {
            tpk::DebugPrint("MapCommandQueue : record at %zu reads outside the queue; the rest is skipped\n", position);
            return;
        }
        position = AlignUp(static_cast<size_t>(end - m_data));
    }
}

// Keeps the storage for reuse. The names must go too, as their offsets would point into records
// written later.
void MapCommandQueue::Clear() {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    m_size = 0;
    m_named.clear();
}

bool MapCommandQueue::Assign(MapCommandQueue& other) {
    if (&other == this) return true;
    // Takes both locks without deadlock, even if another thread assigns in the opposite direction.
    std::scoped_lock both(m_lock, other.m_lock);
    if (!GrowFor(other.m_size)) return false;
    if (other.m_size) std::memcpy(m_data, other.m_data, other.m_size);
    m_size = other.m_size;
    // The mentions stay valid in the copy because they are offsets from the start of the block.
    m_named = other.m_named;
    return true;
}

void MapCommandQueue::Free() {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    FreeAligned(m_data);
    m_data = nullptr;
    m_capacity = 0;
    m_size = 0;
    m_named.clear();
}

}  // namespace map
