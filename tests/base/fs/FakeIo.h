#pragma once
// File implementations for the file tests: POSIX files whose reads can be
// held at a gate, whose opens are counted, and whose size can be hidden.
// Installed through IoBase's factory by a scope object that restores the
// default on exit.
#include <atomic>

#include "base/fs/IoBase.h"
#include "base/fs/PosixIoImplement.h"
#include "platform/os/Os.h"

namespace fstest {

struct FakeIoControl {
    std::atomic<int> opens{0};
    std::atomic<int> readsStarted{0};
    bool hideSize = false;
    pal::os::Event gate{true, true};  // manual reset, open
};

inline FakeIoControl& Control() {
    static FakeIoControl s_control;
    return s_control;
}

class FakeIoImplement : public tpk::fs::PosixIoImplement {
public:
    static tpk::fs::IoBase::ImplementBase* Make() { return new FakeIoImplement(); }
    bool Open(const tpk::WideString& path, const uint32_t* mode) override {
        bool ok = PosixIoImplement::Open(path, mode);
        if (ok) Control().opens.fetch_add(1);
        return ok;
    }
    int32_t Read(void* buffer, uint32_t size) override {
        Control().readsStarted.fetch_add(1);
        Control().gate.Wait();
        return PosixIoImplement::Read(buffer, size);
    }
    int64_t GetSize() override { return Control().hideSize ? -1 : PosixIoImplement::GetSize(); }
};

// Installs the fake for its lifetime with a fresh control record.
class ScopedFakeIo {
public:
    ScopedFakeIo() {
        Control().opens = 0;
        Control().readsStarted = 0;
        Control().hideSize = false;
        Control().gate.Set();
        tpk::fs::IoBase::SetImplementFactory(&FakeIoImplement::Make);
    }
    ~ScopedFakeIo() {
        Control().gate.Set();
        tpk::fs::IoBase::SetImplementFactory(nullptr);
    }
};

}  // namespace fstest
