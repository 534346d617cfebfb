#pragma once
// A byte buffer of recorded calls: each record is a callback on a 16-byte
// boundary followed by its payload on the next 16-byte boundary. Objects made
// off the main thread (or while the scene steps) record their occlusion and
// physics-world work here; the main thread runs it at the next world-step
// begin, or the loading thread at the end of object creation.
//
// Any thread records; recording and execution take the queue's recursive
// lock, and execution holds it for the whole run, so a callback must not
// record into the queue that runs it. Owned by MapMgr. Sizes in bytes.
#include <cstddef>
#include <cstdint>

#include "platform/os/Os.h"

namespace map {

class MapCommandQueue {
public:
    // Reads its payload at `payload` and returns the address just past it;
    // the next record starts at the next 16-byte boundary after that.
    using Callback = const uint8_t* (*)(void* context, const uint8_t* payload);

    static constexpr size_t kAlign = 16;
    // Growth stops here: a record that would need more is refused.
    static constexpr size_t kDefaultLimit = size_t{1} << 30;

    MapCommandQueue() = default;
    ~MapCommandQueue();
    MapCommandQueue(const MapCommandQueue&) = delete;
    MapCommandQueue& operator=(const MapCommandQueue&) = delete;

    // Grows the buffer to hold at least `bytes`; false when it cannot.
    bool Reserve(size_t bytes);
    // The largest capacity growth may reach (tests lower it).
    void SetCapacityLimit(size_t bytes) { m_limit = bytes; }

    // Appends the callback record and a payload room of the given size,
    // filled from `payload` (zeros when null) while the lock is held, so that
    // a concurrent recorder's growth cannot move it under the writer. The
    // payload's address, or null when the buffer cannot grow (nothing is
    // appended then).
    void* Push(Callback callback, const void* payload, size_t size);
    // The four record sizes: matrix commands, small commands, the entity
    // count, water areas.
    void* Push80(Callback callback, const void* payload) { return Push(callback, payload, 80); }
    void* Push16(Callback callback, const void* payload) { return Push(callback, payload, 16); }
    void* Push4(Callback callback, const void* payload) { return Push(callback, payload, 4); }
    void* Push48(Callback callback, const void* payload) { return Push(callback, payload, 48); }

    // Runs every record in order under the lock. Records whose callback would
    // read past the size stop the run with a trace line.
    void Execute(void* context);
    // Size 0 under the lock.
    void Clear();
    // Copies the other queue's bytes (size and contents) under both locks.
    // False when this buffer cannot grow to hold them (nothing changes then).
    bool Assign(MapCommandQueue& other);
    // Gives the storage back (capacity 0).
    void Free();

    size_t Size() const { return m_size; }
    size_t Capacity() const { return m_capacity; }
    const uint8_t* Data() const { return m_data; }
    pal::os::CriticalSection& Lock() { return m_lock; }

private:
    bool GrowFor(size_t needed);

    pal::os::CriticalSection m_lock;
    uint8_t* m_data = nullptr;
    size_t m_capacity = 0;
    size_t m_size = 0;
    size_t m_limit = kDefaultLimit;
};

}  // namespace map
