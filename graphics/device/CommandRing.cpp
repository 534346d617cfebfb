#include "graphics/device/CommandRing.h"

#include "base/text/DebugPrint.h"

namespace xgl::gs {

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
    m_writeIndex = 0;
    m_returned.store(0);
    m_published.store(0);
    m_reader = reader;
    reader->Clear(this);
    return true;
}

void CommandRing::Release() {
    m_units.Free();
    m_wrapSize = 0;
    m_reserveUnits = 0;
    m_free = 0;
    m_writeIndex = 0;
    m_unpublished = 0;
    if (m_reader) m_reader->Clear(nullptr);
    m_reader = nullptr;
}

bool CommandRing::FitsBlock(int32_t n) const { return n >= 1 && n <= m_reserveUnits + 1 && n <= m_wrapSize; }

CommandRing::Unit* CommandRing::BeginWrite(int32_t n) {
    if (m_free < n) {
        // A producer that waits with a part batch still unpublished could wait
        // for units the consumer cannot see yet.
        Publish();
        while (m_free < n) {
            m_spaceEvent.Wait();
            m_free += m_returned.exchange(0);
        }
    }
    m_free -= n;
    m_unpublished += n;
    Unit* first = m_units.Data() + m_writeIndex;
    m_writeIndex += n;
    if (m_writeIndex >= m_wrapSize) m_writeIndex = 0;
    return first;
}

void CommandRing::Push(const void* value8) {
    Unit* u = BeginWrite(1);
    std::memcpy(u->bytes, value8, 8);
    EndWrite();
}

void CommandRing::PushCallback(Callback callback) {
    static_assert(sizeof(Callback) == 8);
    Push(&callback);
}

void CommandRing::PushInt(int32_t value) {
    Unit* u = BeginWrite(1);
    std::memcpy(u->bytes, &value, sizeof(value));
    EndWrite();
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
    if (m_unpublished == 0) return;
    const int32_t old = m_published.fetch_add(m_unpublished);
    if (old == 0) m_dataEvent.Set();
    m_unpublished = 0;
}

void CommandRing::DebugSetPosition(int32_t index) {
    if (!m_reader || index < 0 || index >= m_wrapSize || m_free != m_wrapSize || m_unpublished != 0 ||
        m_published.load() != 0 || m_reader->m_available != 0 || m_reader->m_consumed != 0) {
        tpk::DebugPrint("CommandRing::DebugSetPosition: ring not freshly initialised or index %d outside\n", index);
        return;
    }
    m_writeIndex = index;
    m_reader->m_readIndex = index;
}

void CommandRing::Reader::Clear(CommandRing* ring) {
    m_ring = ring;
    m_available = 0;
    m_consumed = 0;
    m_readIndex = 0;
    m_pending = 0;
}

void CommandRing::Reader::Acquire(int32_t n) {
    while (m_available < n) {
        // The producer sets the event only when it publishes into an empty
        // count; re-checking the counter after each wake makes a stale signal
        // harmless.
        int32_t got = m_ring->m_published.exchange(0);
        if (got == 0) {
            m_ring->m_dataEvent.Wait();
            got = m_ring->m_published.exchange(0);
        }
        m_available += got;
    }
    m_available -= n;
    m_consumed += n;
    m_pending += n;
}

void CommandRing::Reader::Advance(int32_t n) {
    m_pending -= n;
    m_readIndex += n;
    if (m_readIndex >= m_ring->m_wrapSize) m_readIndex = 0;
    if (m_consumed >= kBatchUnits && m_pending == 0) {
        const int32_t old = m_ring->m_returned.fetch_add(m_consumed);
        if (old == 0) m_ring->m_spaceEvent.Set();
        m_consumed = 0;
    }
}

CommandRing::Unit CommandRing::Reader::ReadUnit() {
    Acquire(1);
    Unit u = m_ring->m_units[static_cast<size_t>(m_readIndex)];
    Advance(1);
    return u;
}

void* CommandRing::Reader::ReadPointer() {
    Unit u = ReadUnit();
    void* p;
    std::memcpy(&p, u.bytes, sizeof(p));
    return p;
}

CommandRing::Callback CommandRing::Reader::ReadCallback() {
    Unit u = ReadUnit();
    Callback cb;
    std::memcpy(&cb, u.bytes, sizeof(cb));
    return cb;
}

int32_t CommandRing::Reader::ReadInt() {
    Unit u = ReadUnit();
    int32_t v;
    std::memcpy(&v, u.bytes, sizeof(v));
    return v;
}

void CommandRing::Reader::ReadUnits(void* out, int32_t n) {
    const Unit* in = PeekUnits(n);
    std::memcpy(out, in, static_cast<size_t>(n) * sizeof(Unit));
    SkipUnits(n);
}

const CommandRing::Unit* CommandRing::Reader::PeekUnits(int32_t n) {
    Acquire(n);
    return m_ring->m_units.Data() + m_readIndex;
}

void CommandRing::Reader::SkipUnits(int32_t n) { Advance(n); }

const char16_t* CommandRing::Reader::PeekChars(int32_t n) {
    return reinterpret_cast<const char16_t*>(PeekUnits(CharUnits(n)));
}

void CommandRing::Reader::SkipChars(int32_t n) { SkipUnits(CharUnits(n)); }

}  // namespace xgl::gs
