#pragma once
// Ring of 16-byte command units from one producer to one consumer thread. The
// ring takes no lock: one producer at a time (the device's ring: the main
// thread only; other users lock around their pushes) and one consumer thread,
// which reads through its bound Reader. Each side tells the other about
// progress in batches of 256 units, so the shared counters and the two events
// are touched once per batch. The producer blocks while the ring is full, the
// consumer while it is empty. Sizes are in bytes at Init and in units (16
// bytes) everywhere else. Owned by its user (the device, the resource manager).
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "platform/os/Os.h"

namespace xgl::gs {

class CommandRing {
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

    // Consumer side; used by one thread only.
    class Reader {
    public:
        Reader() = default;
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        // First 8 bytes of the next unit.
        void* ReadPointer();
        Callback ReadCallback();
        // First 4 bytes of the next unit.
        int32_t ReadInt();
        // Copies the next unit out.
        Unit ReadUnit();
        // Copies the next n contiguous units out.
        void ReadUnits(void* out, int32_t n);
        // Copies a value written with PushValue.
        template <typename T>
        T ReadValue() {
            static_assert(sizeof(T) <= sizeof(Unit) && std::is_trivially_copyable_v<T>);
            Unit u = ReadUnit();
            T value;
            std::memcpy(&value, u.bytes, sizeof(T));
            return value;
        }
        // Takes n contiguous units in place: the units stay the consumer's
        // until SkipUnits(n) hands them on, so the pointer stays valid until
        // then.
        const Unit* PeekUnits(int32_t n);
        void SkipUnits(int32_t n);
        // Text written by PushChars(text, n): (2n + 15) / 16 units in place.
        const char16_t* PeekChars(int32_t n);
        void SkipChars(int32_t n);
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

        int32_t ReadIndex() const { return m_readIndex; }
        int32_t Available() const { return m_available; }

    private:
        friend class CommandRing;
        void Clear(CommandRing* ring);
        // Steps 1 and 2 of a read: wait for n published units.
        void Acquire(int32_t n);
        // Steps 4 and 5: move past n units, hand back a batch.
        void Advance(int32_t n);

        CommandRing* m_ring = nullptr;
        int32_t m_available = 0;
        int32_t m_consumed = 0;
        int32_t m_readIndex = 0;
        int32_t m_pending = 0;  // units acquired and not yet advanced past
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
    void Push(const void* value8);
    void PushCallback(Callback callback);
    void PushPointer(const void* pointer) { Push(&pointer); }
    void PushInt(int32_t value);
    // One unit holding a trivially copyable value of at most 16 bytes.
    template <typename T>
    void PushValue(const T& value) {
        static_assert(sizeof(T) <= sizeof(Unit) && std::is_trivially_copyable_v<T>);
        Unit* u = BeginWrite(1);
        std::memcpy(u->bytes, &value, sizeof(T));
        EndWrite();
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
    int32_t WriteIndex() const { return m_writeIndex; }
    int32_t FreeUnits() const { return m_free; }
    int32_t Unpublished() const { return m_unpublished; }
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
    Unit* BeginWrite(int32_t n);
    // Step 5: publish once a whole batch is written.
    void EndWrite() {
        if (m_unpublished >= kBatchUnits) Publish();
    }
    bool FitsBlock(int32_t n) const;

    platform::os::Event m_dataEvent;   // auto-reset; consumer waits when empty
    platform::os::Event m_spaceEvent;  // auto-reset; producer waits when full
    Reader* m_reader = nullptr;
    tpk::ut::Buffer<Unit> m_units;
    std::atomic<int32_t> m_returned{0};
    std::atomic<int32_t> m_published{0};
    int32_t m_free = 0;
    int32_t m_unpublished = 0;
    int32_t m_writeIndex = 0;
    int32_t m_wrapSize = 0;
    int32_t m_reserveUnits = 0;
};

}  // namespace xgl::gs
