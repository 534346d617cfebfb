#pragma once
// Ring of fixed-size units (16 bytes by default) from a producer to one
// consumer thread. The ring takes no lock: one producer at a time (several
// producers lock around their messages) and one consumer thread, which reads
// through its bound Reader. Each side tells the other about progress in
// batches of 256 units, so the shared counters and the two events are touched
// once per batch; an event is set only when the other side's counter was 0.
// The producer blocks while the ring is full, the consumer while it is empty;
// either side polls briefly before it sleeps. Behind the wrap size lies a
// reserve, so a block of several units that starts near the wrap point stays
// contiguous and is read in place. Sizes are in bytes at Init and in units
// everywhere else. Owned by its user (the device's command ring, the resource
// loader); IsDrained may be asked from any thread.
//
// Every push and read is inline and touches only its own side's fields:
// the device sends each draw through here, so a push costs a few
// instructions and the two sides share nothing but the units and, once per
// batch, one counter. The slow paths stay out of line.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/handles/Buffer.h"
#include "base/text/DebugPrint.h"
#include "platform/os/Os.h"

namespace tpk::th {

template <size_t UnitBytes = 16>
class UnitRing {
    // Size of the cache lines that keep producer and consumer fields apart.
    static constexpr size_t kLine = 64;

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

    // Consumer side; used by the consumer thread only. Aligned to a cache
    // line of its own so that nothing the producer writes shares a line
    // with it.
    class alignas(kLine) Reader {
    public:
        Reader() = default;
        // A reader that goes first unbinds itself, so the ring's release
        // does not write into it.
        ~Reader() {
            if (m_ring && m_ring->m_reader == this) m_ring->m_reader = nullptr;
        }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        // First 4 bytes of the next unit.
        int32_t ReadInt() { return ReadFirst<int32_t>(); }
        // First 8 bytes of the next unit.
        void* ReadPointer() { return ReadFirst<void*>(); }
        // Copies the next unit out.
        Unit ReadUnit() { return ReadFirst<Unit>(); }
        // Copies a value written with PushValue.
        template <typename T>
        T ReadValue() {
            return ReadFirst<T>();
        }
        // Copies the next n contiguous units out.
        void ReadUnits(void* out, int32_t n) {
            std::memcpy(out, PeekUnits(n), static_cast<size_t>(n) * sizeof(Unit));
            SkipUnits(n);
        }
        // Takes n contiguous units in place: the units stay the consumer's
        // until SkipUnits(n) hands them on, so the pointer stays valid until
        // then.
        const Unit* PeekUnits(int32_t n) {
            Acquire(n);
            return m_read;
        }
        void SkipUnits(int32_t n) { Advance(n); }
        // Text written by PushChars(text, n), read in place.
        const char16_t* PeekChars(int32_t n) { return reinterpret_cast<const char16_t*>(PeekUnits(CharUnits(n))); }
        void SkipChars(int32_t n) { SkipUnits(CharUnits(n)); }

        int32_t ReadIndex() const { return static_cast<int32_t>(m_read - m_base); }
        int32_t Available() const { return m_available - (m_granted - m_budget); }

    private:
        friend class UnitRing;

        void Clear(UnitRing* ring) {
            m_ring = ring;
            m_base = ring ? ring->m_base : nullptr;
            m_wrapEnd = ring ? ring->m_wrapEnd : nullptr;
            m_read = m_base;
            m_available = 0;
            m_consumed = 0;
            m_readMark.store(m_base, std::memory_order_relaxed);
            m_held.store(0, std::memory_order_relaxed);
            Grant(0);
        }
        template <typename T>
        T ReadFirst() {
            static_assert(sizeof(T) <= sizeof(Unit) && std::is_trivially_copyable_v<T>);
            Acquire(1);
            T value;
            std::memcpy(&value, m_read->bytes, sizeof(T));
            Advance(1);
            return value;
        }
        // Waits for n published units.
        void Acquire(int32_t n) {
            if (m_budget < n) [[unlikely]]
                MakeReadable(n);
        }
        // Moves past n units; the slow path wraps the index and hands back a
        // batch. Units count as consumed only once the reader has moved past
        // them, so units still held in place by PeekUnits are never handed
        // back.
        void Advance(int32_t n) {
            m_read += n;
            m_budget -= n;
            if (m_budget <= 0) [[unlikely]]
                Settle();
        }
        // Moves the units read since the last grant into the counters.
        void Account() {
            const int32_t read = m_granted - m_budget;
            m_available -= read;
            m_consumed += read;
            m_granted = m_budget;
            if (m_read >= m_wrapEnd) m_read = m_base;
            m_readMark.store(m_read, std::memory_order_relaxed);
            m_held.store(m_available, std::memory_order_release);
        }
        // Sets the budget to the units that can be read before one of the
        // counters or the wrap point needs attention. The budget never
        // exceeds what is available, so reading the last available unit
        // always comes through Settle and clears the held count.
        void Grant(int32_t atLeast) {
            const int32_t toWrap = static_cast<int32_t>(m_wrapEnd - m_read);
            m_budget = Budget(m_available, kBatchUnits - m_consumed, toWrap, atLeast);
            m_granted = m_budget;
        }
        [[gnu::noinline]] void Settle() {
            Account();
            if (m_consumed >= kBatchUnits) {
                const int32_t old = m_ring->m_returned.fetch_add(m_consumed, std::memory_order_release);
                if (old == 0) m_ring->m_spaceEvent.Set();
                m_consumed = 0;
            }
            Grant(0);
        }
        [[gnu::noinline]] void MakeReadable(int32_t n) {
            Account();
            std::atomic<int32_t>& published = m_ring->m_published;
            int32_t round = 0;
            while (m_available < n) {
                // Polling with a plain load keeps the counter's line shared
                // while the producer is busy filling its batch.
                if (published.load(std::memory_order_relaxed) != 0) {
                    m_available += published.exchange(0, std::memory_order_acquire);
                } else if (round < kSpinRounds) {
                    ++round;
                    CpuRelax();
                } else {
                    // The producer sets the event only when it publishes into
                    // an empty count; re-checking the counter after each wake
                    // makes a stale signal harmless.
                    m_ring->m_dataEvent.Wait();
                    m_available += published.exchange(0, std::memory_order_acquire);
                }
            }
            m_held.store(m_available, std::memory_order_release);
            // A block that runs into the reserve or past the hand-back point
            // is still read whole; Advance then wraps and hands back.
            Grant(n);
        }

        UnitRing* m_ring = nullptr;
        // The ring's storage and wrap point, copied at Init so that reads
        // never touch the producer's cache line.
        const Unit* m_base = nullptr;
        const Unit* m_wrapEnd = nullptr;
        const Unit* m_read = nullptr;  // next unit to read
        // Units that may be read without looking at anything else: no more
        // than are available, than keep the hand-back under a batch, and
        // than lie before the wrap point. The one figure the fast path tests.
        int32_t m_budget = 0;
        int32_t m_granted = 0;    // m_budget when it was last set
        int32_t m_available = 0;  // published and not yet read, as of the last grant
        int32_t m_consumed = 0;   // read and not yet handed back, as of the last grant
        // For IsDrained on other threads, as of the last slow path: the read
        // position and the units taken from the producer and not yet read.
        // Reading the last available unit always ends in the slow path.
        std::atomic<const Unit*> m_readMark{nullptr};
        std::atomic<int32_t> m_held{0};
    };

    // The trace name starts the ring's trace lines ("<name>::Init: ...").
    explicit UnitRing(const char* traceName = "UnitRing") : m_name(traceName ? traceName : "UnitRing") {}
    UnitRing(const UnitRing&) = delete;
    UnitRing& operator=(const UnitRing&) = delete;
    ~UnitRing() { Release(); }

    // Sizes and zero-fills the storage, resets both events, the counters and
    // the bound reader. Both sizes must be whole units and leave room for at
    // least two batches of ring positions; false (and a trace line)
    // otherwise.
    bool Init(uint32_t totalBytes, uint32_t reserveBytes, Reader* reader) {
        const uint32_t unit = sizeof(Unit);
        if (!reader || totalBytes % unit != 0 || reserveBytes % unit != 0 || reserveBytes >= totalBytes ||
            totalBytes / unit > 0x7FFFFFFFu || (totalBytes - reserveBytes) / unit < 2u * kBatchUnits) {
            DebugPrint("%s::Init: refused sizes %u bytes (reserve %u)\n", m_name, totalBytes, reserveBytes);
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
        m_base = m_units.Data();
        m_wrapEnd = m_base + m_wrapSize;
        m_write = m_base;
        m_writeMark.store(m_base, std::memory_order_relaxed);
        Grant(0);
        m_returned.store(0);
        m_published.store(0);
        m_reader = reader;
        reader->Clear(this);
        return true;
    }
    // Frees the storage; the ring must be initialised again before further
    // use.
    void Release() {
        m_units.Free();
        m_base = nullptr;
        m_wrapEnd = nullptr;
        m_write = nullptr;
        m_writeMark.store(nullptr, std::memory_order_relaxed);
        m_wrapSize = 0;
        m_reserveUnits = 0;
        m_free = 0;
        m_unpublished = 0;
        m_budget = 0;
        m_granted = 0;
        if (m_reader) m_reader->Clear(nullptr);
        m_reader = nullptr;
    }
    bool IsInitialised() const { return m_wrapSize > 0; }

    void PushInt(int32_t value) { WriteOne(&value, sizeof(value)); }
    void PushPointer(const void* pointer) { WriteOne(&pointer, sizeof(pointer)); }
    // One unit holding a trivially copyable value of at most one unit.
    template <typename T>
    void PushValue(const T& value) {
        static_assert(sizeof(T) <= sizeof(Unit) && std::is_trivially_copyable_v<T>);
        WriteOne(&value, sizeof(T));
    }
    // n contiguous units holding the given bytes, the rest of the last unit
    // zeroed. A block wider than the reserve plus one unit is refused with a
    // trace line (false) and nothing is written.
    bool PushBlock(const void* data, uint32_t bytes) {
        const uint64_t n64 = (static_cast<uint64_t>(bytes) + sizeof(Unit) - 1) / sizeof(Unit);
        if (n64 == 0 || n64 > static_cast<uint64_t>(m_reserveUnits) + 1 || n64 > static_cast<uint64_t>(m_wrapSize)) {
            DebugPrint("%s::PushBlock: block of %u bytes does not fit the reserve of %d units\n", m_name, bytes,
                       m_reserveUnits);
            return false;
        }
        const int32_t n = static_cast<int32_t>(n64);
        Unit* first = BeginWrite(n);
        std::memcpy(first, data, bytes);
        const size_t tail = static_cast<size_t>(n) * sizeof(Unit) - bytes;
        if (tail) std::memset(reinterpret_cast<uint8_t*>(first) + bytes, 0, tail);
        EndWrite();
        return true;
    }
    // UTF-16 text of n code units as CharUnits(n) contiguous units.
    bool PushChars(const char16_t* text, int32_t n) {
        if (!text || n <= 0) {
            DebugPrint("%s::PushChars: refused text of %d units\n", m_name, n);
            return false;
        }
        return PushBlock(text, static_cast<uint32_t>(n) * 2);
    }
    // Hands everything written so far to the consumer.
    void Publish() {
        Account();
        PublishAccounted();
        Grant(0);
    }

    // True when the consumer has taken every published unit and read past
    // it; units written and not yet published do not count. Any thread; the
    // answer may be stale by the time the caller acts on it. Both sides
    // leave their marks only in their slow paths, so the pushes and reads
    // stay free of shared stores.
    bool IsDrained() const {
        if (!m_reader) return true;
        return m_published.load(std::memory_order_acquire) == 0 &&
               m_reader->m_held.load(std::memory_order_acquire) == 0 &&
               m_reader->m_readMark.load(std::memory_order_relaxed) == m_writeMark.load(std::memory_order_relaxed);
    }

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
    // Moves both sides to a position of a freshly initialised, empty ring, so
    // that tests can reach the wrap point without filling the ring first.
    bool DebugSetPosition(int32_t index) {
        if (!m_reader || index < 0 || index >= m_wrapSize || FreeUnits() != m_wrapSize || Unpublished() != 0 ||
            m_published.load() != 0 || m_reader->Available() != 0 || m_reader->m_consumed != 0 ||
            m_reader->m_granted != m_reader->m_budget) {
            DebugPrint("%s::DebugSetPosition: ring not freshly initialised or index %d outside\n", m_name, index);
            return false;
        }
        m_write = m_base + index;
        m_writeMark.store(m_write, std::memory_order_relaxed);
        Grant(0);
        m_reader->m_read = m_base + index;
        m_reader->m_readMark.store(m_reader->m_read, std::memory_order_relaxed);
        m_reader->Grant(0);
        return true;
    }

protected:
    // Reserves n contiguous units (waiting for space) and returns the first
    // one to fill; EndWrite completes the write. The index wraps in
    // EndWrite's slow path, which the budget sends every write that reaches
    // the wrap point through.
    Unit* BeginWrite(int32_t n) {
        if (m_budget < n) [[unlikely]]
            MakeRoom(n);
        m_budget -= n;
        Unit* first = m_write;
        m_write = first + n;
        return first;
    }
    // Publishes once a whole batch is written.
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

    const char* Name() const { return m_name; }

private:
    friend class Reader;

    // A side that runs dry polls the other side's counter this many rounds
    // before it sleeps on its event. A busy side fills or drains a batch of
    // 256 units in well under a microsecond, so a short spin turns most
    // waits into no system call at all; a pause takes some 3 to 50 ns
    // depending on the processor, so the spin ends within tens of
    // microseconds and an idle ring costs no processor time.
    static constexpr int32_t kSpinRounds = 512;

    // The least of three limits, raised to atLeast and never below 0.
    static int32_t Budget(int32_t a, int32_t b, int32_t c, int32_t atLeast) {
        int32_t least = a < b ? a : b;
        if (c < least) least = c;
        if (atLeast > least) least = atLeast;
        return least > 0 ? least : 0;
    }

    static void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    // Moves the units written since the last grant into the counters and
    // wraps the write index.
    void Account() {
        const int32_t written = m_granted - m_budget;
        m_free -= written;
        m_unpublished += written;
        m_granted = m_budget;
        if (m_write >= m_wrapEnd) m_write = m_base;
        m_writeMark.store(m_write, std::memory_order_relaxed);
    }
    // Sets the budget to the units that can be written before a publish, a
    // wait or the wrap point.
    void Grant(int32_t atLeast) {
        const int32_t toWrap = static_cast<int32_t>(m_wrapEnd - m_write);
        m_budget = Budget(m_free, kBatchUnits - m_unpublished, toWrap, atLeast);
        m_granted = m_budget;
    }
    [[gnu::noinline]] void Settle() {
        Account();
        if (m_unpublished >= kBatchUnits) PublishAccounted();
        Grant(0);
    }
    [[gnu::noinline]] void MakeRoom(int32_t n) {
        Account();
        if (m_free < n) {
            // A producer that waits with a part batch still unpublished could
            // wait for units the consumer cannot see yet.
            PublishAccounted();
            m_free += m_returned.exchange(0, std::memory_order_acquire);
            for (int32_t round = 0; m_free < n && round < kSpinRounds; ++round) {
                CpuRelax();
                if (m_returned.load(std::memory_order_relaxed) != 0)
                    m_free += m_returned.exchange(0, std::memory_order_acquire);
            }
            while (m_free < n) {
                m_spaceEvent.Wait();
                m_free += m_returned.exchange(0, std::memory_order_acquire);
            }
        }
        // A block that runs into the reserve or past the batch still goes in
        // whole; EndWrite then wraps and publishes.
        Grant(n);
    }
    void PublishAccounted() {
        if (m_unpublished == 0) return;
        const int32_t old = m_published.fetch_add(m_unpublished, std::memory_order_release);
        if (old == 0) m_dataEvent.Set();
        m_unpublished = 0;
    }

    pal::os::Event m_dataEvent;   // auto-reset; the consumer waits when empty
    pal::os::Event m_spaceEvent;  // auto-reset; the producer waits when full
    Reader* m_reader = nullptr;
    const char* m_name;
    ut::Buffer<Unit> m_units;
    // The two shared counters sit on lines of their own: a side polling one
    // must not slow the other side's pushes or reads.
    alignas(kLine) std::atomic<int32_t> m_returned{0};
    alignas(kLine) std::atomic<int32_t> m_published{0};
    // The write position for IsDrained on other threads, as of the
    // producer's last slow path (every publish passes through it).
    alignas(kLine) std::atomic<Unit*> m_writeMark{nullptr};
    // Producer-only fields, together on one line.
    alignas(kLine) Unit* m_base = nullptr;  // m_units.Data()
    Unit* m_wrapEnd = nullptr;              // m_base + m_wrapSize
    Unit* m_write = nullptr;                // next unit to write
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

}  // namespace tpk::th
