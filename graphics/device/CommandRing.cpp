#include "graphics/device/CommandRing.h"

#include <algorithm>

#include "base/text/DebugPrint.h"

namespace xgl::gs {

namespace {

// A side that runs dry polls the other side's counter this many rounds before
// it sleeps on its event. A busy side fills or drains a batch of 256 units in
// well under a microsecond, so a short spin turns most waits into no system
// call at all; a pause takes some 3 to 50 ns depending on the processor, so
// the spin ends within tens of microseconds and an idle ring costs no
// processor time.
constexpr int32_t kSpinRounds = 512;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

bool CommandRing::Init(uint32_t totalBytes, uint32_t reserveBytes, Reader* reader) {
    const uint32_t unit = sizeof(Unit);
    if (!reader || totalBytes % unit != 0 || reserveBytes % unit != 0 || reserveBytes >= totalBytes ||
        totalBytes / unit > 0x7FFFFFFFu || (totalBytes - reserveBytes) / unit < 2u * kBatchUnits) {
        tpk::DebugPrint("CommandRing::Init: refused sizes %u bytes (reserve %u)\n", totalBytes, reserveBytes);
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
    Grant(0);
    m_returned.store(0);
    m_published.store(0);
    m_reader = reader;
    reader->Clear(this);
    return true;
}

void CommandRing::Release() {
    m_units.Free();
    m_base = nullptr;
    m_wrapEnd = nullptr;
    m_write = nullptr;
    m_wrapSize = 0;
    m_reserveUnits = 0;
    m_free = 0;
    m_unpublished = 0;
    m_budget = 0;
    m_granted = 0;
    if (m_reader) m_reader->Clear(nullptr);
    m_reader = nullptr;
}

bool CommandRing::FitsBlock(int32_t n) const { return n >= 1 && n <= m_reserveUnits + 1 && n <= m_wrapSize; }

void CommandRing::Account() {
    const int32_t written = m_granted - m_budget;
    m_free -= written;
    m_unpublished += written;
    m_granted = m_budget;
    if (m_write >= m_wrapEnd) m_write = m_base;
}

void CommandRing::Grant(int32_t atLeast) {
    const int32_t toWrap = static_cast<int32_t>(m_wrapEnd - m_write);
    const int32_t budget = std::min({m_free, kBatchUnits - m_unpublished, toWrap});
    m_budget = std::max({budget, atLeast, 0});
    m_granted = m_budget;
}

void CommandRing::Settle() {
    Account();
    if (m_unpublished >= kBatchUnits) PublishAccounted();
    Grant(0);
}

void CommandRing::MakeRoom(int32_t n) {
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

bool CommandRing::PushBlock(const void* data, uint32_t bytes) {
    const uint64_t n64 = (static_cast<uint64_t>(bytes) + 15) / 16;
    if (n64 == 0 || n64 > 0x7FFFFFFF || !FitsBlock(static_cast<int32_t>(n64))) {
        tpk::DebugPrint("CommandRing::PushBlock: block of %u bytes does not fit the reserve of %d units\n", bytes,
                        m_reserveUnits);
        return false;
    }
    const int32_t n = static_cast<int32_t>(n64);
    Unit* first = BeginWrite(n);
    std::memcpy(first, data, bytes);
    const uint32_t tail = static_cast<uint32_t>(n) * 16 - bytes;
    if (tail) std::memset(reinterpret_cast<uint8_t*>(first) + bytes, 0, tail);
    EndWrite();
    return true;
}

bool CommandRing::PushChars(const char16_t* text, int32_t n) {
    if (n <= 0 || !text) {
        tpk::DebugPrint("CommandRing::PushChars: refused text of %d units\n", n);
        return false;
    }
    return PushBlock(text, static_cast<uint32_t>(n) * 2);
}

void CommandRing::Publish() {
    Account();
    PublishAccounted();
    Grant(0);
}

void CommandRing::PublishAccounted() {
    if (m_unpublished == 0) return;
    const int32_t old = m_published.fetch_add(m_unpublished, std::memory_order_release);
    if (old == 0) m_dataEvent.Set();
    m_unpublished = 0;
}

void CommandRing::DebugSetPosition(int32_t index) {
    if (!m_reader || index < 0 || index >= m_wrapSize || FreeUnits() != m_wrapSize || Unpublished() != 0 ||
        m_published.load() != 0 || m_reader->Available() != 0 || m_reader->m_consumed != 0 ||
        m_reader->m_granted != m_reader->m_budget) {
        tpk::DebugPrint("CommandRing::DebugSetPosition: ring not freshly initialised or index %d outside\n", index);
        return;
    }
    m_write = m_base + index;
    Grant(0);
    m_reader->m_read = m_base + index;
    m_reader->Grant(0);
}

void CommandRing::Reader::Clear(CommandRing* ring) {
    m_ring = ring;
    m_base = ring ? ring->m_base : nullptr;
    m_wrapEnd = ring ? ring->m_wrapEnd : nullptr;
    m_read = m_base;
    m_available = 0;
    m_consumed = 0;
    Grant(0);
}

void CommandRing::Reader::Account() {
    const int32_t read = m_granted - m_budget;
    m_available -= read;
    m_consumed += read;
    m_granted = m_budget;
    if (m_read >= m_wrapEnd) m_read = m_base;
}

void CommandRing::Reader::Grant(int32_t atLeast) {
    const int32_t toWrap = static_cast<int32_t>(m_wrapEnd - m_read);
    const int32_t budget = std::min({m_available, kBatchUnits - m_consumed, toWrap});
    m_budget = std::max({budget, atLeast, 0});
    m_granted = m_budget;
}

void CommandRing::Reader::Settle() {
    Account();
    if (m_consumed >= kBatchUnits) {
        const int32_t old = m_ring->m_returned.fetch_add(m_consumed, std::memory_order_release);
        if (old == 0) m_ring->m_spaceEvent.Set();
        m_consumed = 0;
    }
    Grant(0);
}

void CommandRing::Reader::MakeReadable(int32_t n) {
    Account();
    std::atomic<int32_t>& published = m_ring->m_published;
    int32_t round = 0;
    while (m_available < n) {
        // Polling with a plain load keeps the counter's line shared while the
        // producer is busy filling its batch.
        if (published.load(std::memory_order_relaxed) != 0) {
            m_available += published.exchange(0, std::memory_order_acquire);
        } else if (round < kSpinRounds) {
            ++round;
            CpuRelax();
        } else {
            // The producer sets the event only when it publishes into an
            // empty count; re-checking the counter after each wake makes a
            // stale signal harmless.
            m_ring->m_dataEvent.Wait();
            m_available += published.exchange(0, std::memory_order_acquire);
        }
    }
    // A block that runs into the reserve or past the hand-back point is
    // still read whole; Advance then wraps and hands back.
    Grant(n);
}

}  // namespace xgl::gs
