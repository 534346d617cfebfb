#pragma once
// Ring of 16-byte command units from one producer to one consumer thread. The
// ring takes no lock: one producer at a time (the device's ring: the main
// thread only; other users lock around their pushes) and one consumer thread,
// which reads through its bound Reader. Each side tells the other about
// progress in batches of 256 units, so the shared counters and the two events
// are touched once per batch. The producer blocks while the ring is full, the
// consumer while it is empty; either side polls briefly before it sleeps.
// Sizes are in bytes at Init and in units (16 bytes) everywhere else. Owned by
// its user (the device, the resource manager).
//
// Every push and read is inline and touches only its own side's fields: the
// device sends each draw through here, so a push costs a few instructions
// and the two sides share nothing but the units and, once per batch, one
// counter.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "platform/os/Os.h"

namespace xgl::gs {

class CommandRing {
    // Size of the cache lines that keep producer and consumer fields apart.
    static constexpr size_t kLine = 64;

public:
    struct alignas(16) Unit {
        uint8_t bytes[16];
    };
    static_assert(sizeof(Unit) == 16);

    static constexpr int32_t kBatchUnits = 256;

    class Reader;
    // First unit of every command: the callback that reads the command's
    // argument units. A null callback ends the consumer.
    using Callback = void (*)(void* context, Reader& reader);

    // Consumer side; used by one thread only. Aligned to a cache line of its
    // own so that nothing the producer writes shares a line with it.
    class alignas(kLine) Reader {
    public:
        Reader() = default;
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        // First 8 bytes of the next unit.
        void* ReadPointer() { return ReadFirst<void*>(); }
        Callback ReadCallback() { return ReadFirst<Callback>(); }
        // First 4 bytes of the next unit.
        int32_t ReadInt() { return ReadFirst<int32_t>(); }
        // Copies the next unit out.
        Unit ReadUnit() { return ReadFirst<Unit>(); }
        // Copies the next n contiguous units out.
        void ReadUnits(void* out, int32_t n) {
            std::memcpy(out, PeekUnits(n), static_cast<size_t>(n) * sizeof(Unit));
            SkipUnits(n);
        }
        // Copies a value written with PushValue.
        template <typename T>
        T ReadValue() {
            return ReadFirst<T>();
        }
        // Takes n contiguous units in place: the units stay the consumer's
        // until SkipUnits(n) hands them on, so the pointer stays valid until
        // then.
        const Unit* PeekUnits(int32_t n) {
            Acquire(n);
            return m_read;
        }
        void SkipUnits(int32_t n) { Advance(n); }
        // Text written by PushChars(text, n): (2n + 15) / 16 units in place.
        const char16_t* PeekChars(int32_t n) { return reinterpret_cast<const char16_t*>(PeekUnits(CharUnits(n))); }
        void SkipChars(int32_t n) { SkipUnits(CharUnits(n)); }
        // Takes a handle written by PushHandle out of the ring.
        template <typename T>
        tpk::ut::SmartPtr<T> TakeHandle() {
            auto* in = std::launder(reinterpret_cast<tpk::ut::SmartPtr<T>*>(const_cast<Unit*>(PeekUnits(1))));
            tpk::ut::SmartPtr<T> out(std::move(*in));
            in->~SmartPtr();
            SkipUnits(1);
            return out;
        }
        // Drops a handle written by PushHandle where it lies in the ring.
        template <typename T>
        void ReleaseHandle() {
            auto* in = std::launder(reinterpret_cast<tpk::ut::SmartPtr<T>*>(const_cast<Unit*>(PeekUnits(1))));
            in->~SmartPtr();
            SkipUnits(1);
        }

        int32_t ReadIndex() const { return static_cast<int32_t>(m_read - m_base); }
        int32_t Available() const { return m_available - (m_granted - m_budget); }

    private:
        friend class CommandRing;
        void Clear(CommandRing* ring);
        template <typename T>
        T ReadFirst() {
            static_assert(sizeof(T) <= sizeof(Unit) && std::is_trivially_copyable_v<T>);
            Acquire(1);
            T value;
            std::memcpy(&value, m_read->bytes, sizeof(T));
            Advance(1);
            return value;
        }
        // Steps 1 and 2 of a read: wait for n published units.
        void Acquire(int32_t n) {
            if (m_budget < n) [[unlikely]]
                MakeReadable(n);
        }
        // Steps 4 and 5: move past n units; the slow path wraps the index
        // and hands back a batch. Units count as consumed only once the
        // reader has moved past them, so units still held in place by
        // PeekUnits are never handed back.
        void Advance(int32_t n) {
            m_read += n;
            m_budget -= n;
            if (m_budget <= 0) [[unlikely]]
                Settle();
        }
        void MakeReadable(int32_t n);
        void Settle();
        // Moves the units read since the last grant into the counters.
        void Account();
        // Sets the budget to the units that can be read before one of the
        // counters or the wrap point needs attention.
        void Grant(int32_t atLeast);

        CommandRing* m_ring = nullptr;
        // The ring's storage and wrap point, copied at Init so that reads
        // never touch the producer's cache line.
        const Unit* m_base = nullptr;
        const Unit* m_wrapEnd = nullptr;
        const Unit* m_read = nullptr;  // next unit to read (readIndex)
        // Units that may be read without looking at anything else: no more
        // than are available, than keep the hand-back under a batch, and
        // than lie before the wrap point. The one figure the fast path tests.
        int32_t m_budget = 0;
        int32_t m_granted = 0;    // m_budget when it was last set
        int32_t m_available = 0;  // published and not yet read, as of the last grant
        int32_t m_consumed = 0;   // read and not yet handed back, as of the last grant
    };

    CommandRing() = default;
    CommandRing(const CommandRing&) = delete;
    CommandRing& operator=(const CommandRing&) = delete;
    ~CommandRing() { Release(); }

    // Sizes and zero-fills the storage, resets both events, the counters and
    // the bound reader. Both sizes must be multiples of 16 and leave room for
    // at least two batches of ring positions; false (and a trace line)
    // otherwise.
    bool Init(uint32_t totalBytes, uint32_t reserveBytes, Reader* reader);
    // Frees the storage; the ring must be re-initialised before further use.
    void Release();
    bool IsInitialised() const { return m_wrapSize > 0; }

    // Writes 8 bytes into the first half of the next unit.
    void Push(const void* value8) { WriteOne(value8, 8); }
    void PushCallback(Callback callback) {
        static_assert(sizeof(Callback) == 8);
        WriteOne(&callback, sizeof(callback));
    }
    void PushPointer(const void* pointer) { WriteOne(&pointer, sizeof(pointer)); }
    void PushInt(int32_t value) { WriteOne(&value, sizeof(value)); }
    // One unit holding a trivially copyable value of at most 16 bytes.
    template <typename T>
    void PushValue(const T& value) {
        static_assert(sizeof(T) <= sizeof(Unit) && std::is_trivially_copyable_v<T>);
        WriteOne(&value, sizeof(T));
    }
    // Copies a handle into the next unit, holding one strong reference while
    // it lies in the ring; the consumer takes or releases it.
    template <typename T>
    void PushHandle(const tpk::ut::SmartPtr<T>& handle) {
        static_assert(sizeof(tpk::ut::SmartPtr<T>) <= sizeof(Unit));
        Unit* u = BeginWrite(1);
        new (u->bytes) tpk::ut::SmartPtr<T>(handle);
        EndWrite();
    }
    // Writes n contiguous units of the given bytes (the rest of the last unit
    // zeroed). n = (bytes + 15) / 16; blocks wider than the reserve are
    // refused with a trace line (false), nothing being written.
    bool PushBlock(const void* data, uint32_t bytes);
    // A three-unit record.
    void PushPayload(const void* record48) { PushBlock(record48, 48); }
    // UTF-16 text of n units as (2n + 15) / 16 contiguous units.
    bool PushChars(const char16_t* text, int32_t n);
    // Hands everything written so far to the consumer.
    void Publish();

    static int32_t CharUnits(int32_t n) { return (2 * n + 15) / 16; }

    // Producer-side figures, for tests and diagnostics.
    int32_t WrapSize() const { return m_wrapSize; }
    int32_t ReserveUnits() const { return m_reserveUnits; }
    int32_t WriteIndex() const { return static_cast<int32_t>(m_write - m_base); }
    int32_t FreeUnits() const { return m_free - (m_granted - m_budget); }
    int32_t Unpublished() const { return m_unpublished + (m_granted - m_budget); }
    // Units published and not yet taken by the consumer.
    int32_t PublishedUnits() const { return m_published.load(); }
    // Units handed back by the consumer and not yet taken by the producer.
    int32_t ReturnedUnits() const { return m_returned.load(); }
    const Unit* UnitAt(int32_t index) const { return m_units.Data() + index; }
    // Moves both sides to the given position of an empty ring, so that tests
    // can exercise the wrap without pushing a whole ring first.
    void DebugSetPosition(int32_t index);

private:
    friend class Reader;
    // Steps 1 to 4 of a write of n units; returns the first unit to fill.
    // The index wraps in EndWrite's slow path, which the budget sends every
    // write that reaches the wrap point through.
    Unit* BeginWrite(int32_t n) {
        if (m_budget < n) [[unlikely]]
            MakeRoom(n);
        m_budget -= n;
        Unit* first = m_write;
        m_write = first + n;
        return first;
    }
    // Step 5: publish once a whole batch is written.
    void EndWrite() {
        if (m_budget <= 0) [[unlikely]]
            Settle();
    }
    // One unit holding the first `bytes` bytes of value (the rest as the
    // ring last left it: readers take only what was written). The budget is
    // tested before the copy, whose byte stores could otherwise alias it and
    // force it to be read again.
    void WriteOne(const void* value, size_t bytes) {
        Unit* u = BeginWrite(1);
        const bool settle = m_budget <= 0;
        std::memcpy(u->bytes, value, bytes);
        if (settle) [[unlikely]]
            Settle();
    }
    void MakeRoom(int32_t n);
    void Settle();
    // Moves the units written since the last grant into the counters and
    // wraps the write index.
    void Account();
    // Sets the budget to the units that can be written before a publish, a
    // wait or the wrap point.
    void Grant(int32_t atLeast);
    void PublishAccounted();
    bool FitsBlock(int32_t n) const;

    platform::os::Event m_dataEvent;   // auto-reset; consumer waits when empty
    platform::os::Event m_spaceEvent;  // auto-reset; producer waits when full
    Reader* m_reader = nullptr;
    tpk::ut::Buffer<Unit> m_units;
    // The two shared counters sit on lines of their own: a side polling one
    // must not slow the other side's pushes or reads.
    alignas(kLine) std::atomic<int32_t> m_returned{0};
    alignas(kLine) std::atomic<int32_t> m_published{0};
    // Producer-only fields, together on one line.
    alignas(kLine) Unit* m_base = nullptr;  // m_units.Data()
    Unit* m_wrapEnd = nullptr;              // m_base + m_wrapSize
    Unit* m_write = nullptr;                // next unit to write (writeIndex)
    // Units that may be written without looking at anything else: no more
    // than are free, than complete the batch, and than lie before the wrap
    // point. The one figure the fast path tests.
    int32_t m_budget = 0;
    int32_t m_granted = 0;      // m_budget when it was last set
    int32_t m_free = 0;         // as of the last grant
    int32_t m_unpublished = 0;  // as of the last grant
    int32_t m_wrapSize = 0;
    int32_t m_reserveUnits = 0;
};

}  // namespace xgl::gs
