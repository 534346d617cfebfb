#pragma once
// A byte buffer of recorded calls: each record is a callback on a 16-byte
// boundary followed by its payload on the next 16-byte boundary. Objects made
// off the main thread (or while the scene steps) record their occlusion and
// physics-world work here; the main thread runs it at the next world-step
// begin, or the loading thread at the end of object creation.
//
// A record may name the object its payload points at, or a list of such
// objects: Withdraw drops every record naming an object that dies before the
// queue runs (a list loses just that entry, which then reads null), so that
// no callback ever reaches freed memory. Only records present when Withdraw
// runs are touched: a later object at the same address keeps its own.
//
// Any thread records; recording, withdrawal and execution take the queue's
// recursive lock, and execution holds it for the whole run, so a callback
// must not record into the queue that runs it (it may withdraw). Owned by
// MapMgr. Sizes in bytes.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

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
    // `named` (may be null) is the object the payload points at: Withdraw of
    // it drops the record.
    void* Push(Callback callback, const void* payload, size_t size, const void* named = nullptr);
    // The four record sizes: matrix commands, small commands, the entity
    // count, water areas.
    void* Push80(Callback callback, const void* payload, const void* named = nullptr) {
        return Push(callback, payload, 80, named);
    }
    void* Push16(Callback callback, const void* payload, const void* named = nullptr) {
        return Push(callback, payload, 16, named);
    }
    void* Push4(Callback callback, const void* payload, const void* named = nullptr) {
        return Push(callback, payload, 4, named);
    }
    void* Push48(Callback callback, const void* payload, const void* named = nullptr) {
        return Push(callback, payload, 48, named);
    }
    // A record whose payload holds `count` object pointers from byte
    // `listOffset` on (inside `size`): Withdraw of one of them sets its
    // entry to null and leaves the rest of the record.
    void* PushList(Callback callback, const void* payload, size_t size, size_t listOffset, uint32_t count);

    // Drops the records naming `object` and nulls its list entries; the
    // number of records and entries touched (0, at once, for an object the
    // queue does not name).
    size_t Withdraw(const void* object);
    // Whether a record or list entry still names the object.
    bool Names(const void* object) const;

    // Runs every record in order under the lock, skipping withdrawn ones.
    // Records whose callback would read past the size stop the run with a
    // trace line.
    void Execute(void* context);
    // Size 0 under the lock.
    void Clear();
    // Copies the other queue's records (size, contents and what they name)
    // under both locks. False when this buffer cannot grow to hold them
    // (nothing changes then).
    bool Assign(MapCommandQueue& other);
    // Gives the storage back (capacity 0).
    void Free();

    size_t Size() const { return m_size; }
    size_t Capacity() const { return m_capacity; }
    const uint8_t* Data() const { return m_data; }
    pal::os::CriticalSection& Lock() { return m_lock; }

private:
    // Where an object is named: a record's head, or a list entry's offset.
    struct Mention {
        size_t offset;
        bool entry;
    };

    bool GrowFor(size_t needed);
    void* Append(Callback callback, const void* payload, size_t size);

    mutable pal::os::CriticalSection m_lock;
    std::unordered_map<const void*, std::vector<Mention>> m_named;
    uint8_t* m_data = nullptr;
    size_t m_capacity = 0;
    size_t m_size = 0;
    size_t m_limit = kDefaultLimit;
};

}  // namespace map
