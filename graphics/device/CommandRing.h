#pragma once
// Ring of 16-byte command units from the main thread to the render thread:
// the unit ring of base/threads with the device's own units on top, each
// command starting with the callback that reads it, and handles that keep
// their object alive while they lie in the ring. One producer at a time (the
// device's ring: the main thread only; other users lock around their pushes)
// and one consumer thread, which reads through its bound Reader. Sizes are in
// bytes at Init and in units (16 bytes) everywhere else. Owned by its user
// (the device).
#include <cstdint>
#include <new>
#include <utility>

#include "base/handles/SmartPtr.h"
#include "base/threads/UnitRing.h"

namespace xgl::gs {

class CommandRing : public tpk::th::UnitRing<16> {
    using Core = tpk::th::UnitRing<16>;

public:
    using Unit = Core::Unit;
    static_assert(sizeof(Unit) == 16);

    class Reader;
    // First unit of every command: the callback that reads the command's
    // argument units. A null callback ends the consumer.
    using Callback = void (*)(void* context, Reader& reader);

    // Consumer side; used by one thread only.
    class Reader : public Core::Reader {
    public:
        Callback ReadCallback() { return ReadValue<Callback>(); }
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
    };

    CommandRing();

    // Writes 8 bytes into the first half of the next unit.
    void Push(const void* value8) { WriteOne(value8, 8); }
    void PushCallback(Callback callback) {
        static_assert(sizeof(Callback) == 8);
        WriteOne(&callback, sizeof(callback));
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
    // A three-unit record.
    void PushPayload(const void* record48) { PushBlock(record48, 48); }
};

}  // namespace xgl::gs
