#pragma once
// Ring of fixed-size units (16 bytes by default) from producers to one
// consumer thread. The ring takes no lock: producers take turns (their owner
// locks around each message) and one consumer thread reads through its bound
// Reader. Each side tells the other about progress in batches of 256 units, so
// the shared counters and the two events are touched once per batch; an event
// is set only when the other side's counter was 0. The producer blocks while
// the ring is full, the consumer while it is empty. Behind the wrap size lies
// a reserve, so a block of several units that starts near the wrap point stays
// contiguous and is read in place. Sizes are in bytes at Init and in units
// everywhere else. Owned by its user; IsDrained may be asked from any thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/handles/Buffer.h"
#include "base/text/DebugPrint.h"
#include "platform/os/Os.h"

namespace tpk::th {

template <size_t UnitBytes = 16>
class UnitRing {
public:
    static_assert(UnitBytes >= 16 && UnitBytes % 16 == 0, "units are whole multiples of 16 bytes");
    struct alignas(16) Unit {
        uint8_t bytes[UnitBytes];
    };

    static constexpr int32_t kBatchUnits = 256;

    // Units that n UTF-16 code units take.
    static constexpr int32_t CharUnits(int32_t n) {
        return static_cast<int32_t>((2 * static_cast<int64_t>(n) + UnitBytes - 1) / UnitBytes);
    }

    // Consumer side; used by the consumer thread only (ReadIndex and
    // Available may be read from elsewhere as hints).
    class Reader {
    public:
        Reader() = default;
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        // First 4 bytes of the next unit.
        int32_t ReadInt() {
            int32_t value;
            std::memcpy(&value, PeekUnits(1)->bytes, sizeof(value));
            SkipUnits(1);
            return value;
        }
        // First 8 bytes of the next unit.
        void* ReadPointer() {
            void* value;
            std::memcpy(&value, PeekUnits(1)->bytes, sizeof(value));
            SkipUnits(1);
            return value;
        }
        // Takes n contiguous units in place; they stay the consumer's until
        // SkipUnits(n) hands them on, so the pointer stays valid until then.
        const Unit* PeekUnits(int32_t n) {
            Acquire(n);
            return m_ring->m_units.Data() + m_readIndex.load(std::memory_order_relaxed);
        }
        void SkipUnits(int32_t n) { Advance(n); }
        // Text written by PushChars(text, n), read in place.
        const char16_t* PeekChars(int32_t n) { return reinterpret_cast<const char16_t*>(PeekUnits(CharUnits(n))); }
        void SkipChars(int32_t n) { SkipUnits(CharUnits(n)); }

        int32_t ReadIndex() const { return m_readIndex.load(std::memory_order_acquire); }
        int32_t Available() const { return m_available.load(std::memory_order_acquire); }

    private:
        friend class UnitRing;

        void Clear(UnitRing* ring) {
            m_ring = ring;
            m_available.store(0);
            m_consumed = 0;
            m_readIndex.store(0);
            m_pending = 0;
        }
        void Acquire(int32_t n) {
            int32_t available = m_available.load(std::memory_order_relaxed);
            while (available < n) {
                // The producer sets the event only when it publishes into an
                // empty count; re-reading the counter after each wake makes a
                // stale signal harmless.
                int32_t got = m_ring->m_published.exchange(0);
                if (got == 0) {
                    m_ring->m_dataEvent.Wait();
                    got = m_ring->m_published.exchange(0);
                }
                available += got;
            }
            m_available.store(available - n, std::memory_order_release);
            m_consumed += n;
            m_pending += n;
        }
        void Advance(int32_t n) {
            m_pending -= n;
            int32_t index = m_readIndex.load(std::memory_order_relaxed) + n;
            if (index >= m_ring->m_wrapSize) index = 0;
            m_readIndex.store(index, std::memory_order_release);
            if (m_consumed >= kBatchUnits && m_pending == 0) {
                const int32_t old = m_ring->m_returned.fetch_add(m_consumed);
                if (old == 0) m_ring->m_spaceEvent.Set();
                m_consumed = 0;
            }
        }

        UnitRing* m_ring = nullptr;
        std::atomic<int32_t> m_available{0};
        int32_t m_consumed = 0;
        std::atomic<int32_t> m_readIndex{0};
        int32_t m_pending = 0;  // units acquired and not yet advanced past
    };

    UnitRing() = default;
    UnitRing(const UnitRing&) = delete;
    UnitRing& operator=(const UnitRing&) = delete;
    ~UnitRing() { Release(); }

    // Sizes and zero-fills the storage, resets both events, the counters and
    // the bound reader. Both sizes must be whole units and leave room for at
    // least two batches of ring positions; false (and a trace line) otherwise.
    bool Init(uint32_t totalBytes, uint32_t reserveBytes, Reader* reader) {
        const uint32_t unit = sizeof(Unit);
        if (!reader || totalBytes % unit != 0 || reserveBytes % unit != 0 || reserveBytes >= totalBytes ||
            totalBytes / unit > 0x7FFFFFFFu || (totalBytes - reserveBytes) / unit < 2u * kBatchUnits) {
            DebugPrint("UnitRing::Init: refused sizes %u bytes (reserve %u)\n", totalBytes, reserveBytes);
            return false;
        }
        m_units.Free();
        m_units.Resize(totalBytes / unit, Unit{});
        m_dataEvent.Reset();
        m_spaceEvent.Reset();
        m_wrapSize = static_cast<int32_t>((totalBytes - reserveBytes) / unit);
        m_reserveUnits = static_cast<int32_t>(reserveBytes / unit);
        m_free = m_wrapSize;
        m_unpublished = 0;
        m_writeIndex.store(0);
        m_returned.store(0);
        m_published.store(0);
        m_reader = reader;
        reader->Clear(this);
        return true;
    }
    // Frees the storage; the ring must be initialised again before further use.
    void Release() {
        m_units.Free();
        m_wrapSize = 0;
        m_reserveUnits = 0;
        m_free = 0;
        m_unpublished = 0;
        m_writeIndex.store(0);
        if (m_reader) m_reader->Clear(nullptr);
        m_reader = nullptr;
    }
    bool IsInitialised() const { return m_wrapSize > 0; }

    void PushInt(int32_t value) { PushBytes(&value, sizeof(value)); }
    void PushPointer(const void* pointer) { PushBytes(&pointer, sizeof(pointer)); }
    // n contiguous units holding the given bytes, the rest of the last unit
    // zeroed. A block wider than the reserve plus one unit is refused with a
    // trace line (false) and nothing is written.
    bool PushBlock(const void* data, uint32_t bytes) {
        const uint64_t n64 = (static_cast<uint64_t>(bytes) + sizeof(Unit) - 1) / sizeof(Unit);
        if (n64 == 0 || n64 > static_cast<uint64_t>(m_reserveUnits) + 1 || n64 > static_cast<uint64_t>(m_wrapSize)) {
            DebugPrint("UnitRing::PushBlock: block of %u bytes does not fit the reserve of %d units\n", bytes,
                       m_reserveUnits);
            return false;
        }
        PushBytes(data, bytes);
        return true;
    }
    // UTF-16 text of n code units as CharUnits(n) contiguous units.
    bool PushChars(const char16_t* text, int32_t n) {
        if (!text || n <= 0) {
            DebugPrint("UnitRing::PushChars: refused text of %d units\n", n);
            return false;
        }
        return PushBlock(text, static_cast<uint32_t>(n) * 2);
    }
    // Hands everything written so far to the consumer.
    void Publish() {
        if (m_unpublished == 0) return;
        const int32_t old = m_published.fetch_add(m_unpublished);
        if (old == 0) m_dataEvent.Set();
        m_unpublished = 0;
    }

    // True when the consumer has taken every published unit and read past the
    // last written one. Any thread; the answer may be stale by the time the
    // caller acts on it.
    bool IsDrained() const {
        if (!m_reader) return true;
        return m_published.load() == 0 && m_reader->Available() == 0 &&
               m_reader->ReadIndex() == m_writeIndex.load(std::memory_order_acquire);
    }

    // Producer-side figures, for tests and diagnostics.
    int32_t WrapSize() const { return m_wrapSize; }
    int32_t ReserveUnits() const { return m_reserveUnits; }
    int32_t WriteIndex() const { return m_writeIndex.load(std::memory_order_relaxed); }
    int32_t FreeUnits() const { return m_free; }
    const Unit* UnitAt(int32_t index) const { return m_units.Data() + index; }
    // Moves both sides to a position of a freshly initialised, empty ring, so
    // that tests can reach the wrap point without filling the ring first.
    bool DebugSetPosition(int32_t index) {
        if (!m_reader || index < 0 || index >= m_wrapSize || m_free != m_wrapSize || m_unpublished != 0 ||
            m_published.load() != 0 || m_reader->Available() != 0 || m_reader->m_consumed != 0) {
            DebugPrint("UnitRing::DebugSetPosition: ring not freshly initialised or index %d outside\n", index);
            return false;
        }
        m_writeIndex.store(index);
        m_reader->m_readIndex.store(index);
        return true;
    }

private:
    // Reserves n contiguous units (waiting for space), copies the bytes in
    // and publishes once a whole batch is written.
    void PushBytes(const void* data, size_t bytes) {
        const int32_t n = static_cast<int32_t>((bytes + sizeof(Unit) - 1) / sizeof(Unit));
        if (m_free < n) {
            // Waiting with a part batch unpublished could wait for units the
            // consumer cannot see yet.
            Publish();
            while (m_free < n) {
                m_spaceEvent.Wait();
                m_free += m_returned.exchange(0);
            }
        }
        m_free -= n;
        const int32_t first = m_writeIndex.load(std::memory_order_relaxed);
        auto* out = reinterpret_cast<uint8_t*>(m_units.Data() + first);
        std::memcpy(out, data, bytes);
        const size_t tail = static_cast<size_t>(n) * sizeof(Unit) - bytes;
        if (tail) std::memset(out + bytes, 0, tail);
        int32_t next = first + n;
        if (next >= m_wrapSize) next = 0;
        m_writeIndex.store(next, std::memory_order_release);
        m_unpublished += n;
        if (m_unpublished >= kBatchUnits) Publish();
    }

    platform::os::Event m_dataEvent;   // auto-reset; the consumer waits when empty
    platform::os::Event m_spaceEvent;  // auto-reset; the producer waits when full
    Reader* m_reader = nullptr;
    ut::Buffer<Unit> m_units;
    std::atomic<int32_t> m_returned{0};
    std::atomic<int32_t> m_published{0};
    int32_t m_free = 0;
    int32_t m_unpublished = 0;
    std::atomic<int32_t> m_writeIndex{0};
    int32_t m_wrapSize = 0;
    int32_t m_reserveUnits = 0;
};

}  // namespace tpk::th
