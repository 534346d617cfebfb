#include "map/loading/MapCommandQueue.h"

#include <cstring>
#include <mutex>
#include <new>

#include "base/text/DebugPrint.h"

namespace map {

namespace {

constexpr size_t AlignUp(size_t value) { return (value + MapCommandQueue::kAlign - 1) & ~(MapCommandQueue::kAlign - 1); }

uint8_t* AllocateAligned(size_t bytes) {
    return static_cast<uint8_t*>(::operator new(bytes, std::align_val_t{MapCommandQueue::kAlign}, std::nothrow));
}

void FreeAligned(uint8_t* data) {
    if (data) ::operator delete(data, std::align_val_t{MapCommandQueue::kAlign});
}

// A record's head: the callback, padded so that the payload starts aligned.
struct RecordHead {
    MapCommandQueue::Callback callback;
    uint8_t pad[MapCommandQueue::kAlign - sizeof(MapCommandQueue::Callback)];
};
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

void* MapCommandQueue::Push(Callback callback, const void* payload, size_t size) {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    const size_t head = AlignUp(m_size);
    const size_t body = head + sizeof(RecordHead);
    if (!GrowFor(body + size)) return nullptr;
    if (head > m_size) std::memset(m_data + m_size, 0, head - m_size);
    RecordHead record{};
    record.callback = callback;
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

void MapCommandQueue::Execute(void* context) {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    size_t position = 0;
    while (position + sizeof(RecordHead) <= m_size) {
        RecordHead record;
        std::memcpy(&record, m_data + position, sizeof(record));
        const uint8_t* payload = m_data + position + sizeof(RecordHead);
        const uint8_t* end = record.callback ? record.callback(context, payload) : nullptr;
        if (!end || end < payload || end > m_data + m_size) {
            tpk::DebugPrint("MapCommandQueue : record at %zu reads outside the queue; the rest is skipped\n", position);
            return;
        }
        position = AlignUp(static_cast<size_t>(end - m_data));
    }
}

void MapCommandQueue::Clear() {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    m_size = 0;
}

bool MapCommandQueue::Assign(MapCommandQueue& other) {
    if (&other == this) return true;
    std::scoped_lock both(m_lock, other.m_lock);
    if (!GrowFor(other.m_size)) return false;
    if (other.m_size) std::memcpy(m_data, other.m_data, other.m_size);
    m_size = other.m_size;
    return true;
}

void MapCommandQueue::Free() {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    FreeAligned(m_data);
    m_data = nullptr;
    m_capacity = 0;
    m_size = 0;
}

}  // namespace map
