#pragma once
// Bases of the online layer's shared objects and asynchronous operations.
//
// InstanceObject<T>: base of every shared online object made through
// MakeInstance (session controllers, peer links, room, lobby and game
// operations). It keeps a weak handle of itself, so the object can hand out
// strong handles of itself (LockSelf) without keeping itself alive, and the
// outcome of an operation: complete, failed and an error text. An operation
// is stepped on the session worker and polled from the main thread: the
// complete and failed marks may be read on any thread; the error text only
// after IsComplete() answered true (it is written before the marks).
// Owned through tpk::ut::SmartPtr handles; the marks are never cleared.
//
// AsyncObject<T>: what the starter of an operation keeps: one shared handle
// of the operation, through which it polls IsComplete and IsFailed. The same
// handle goes to the idle job that steps the operation (ISessionManager.h).
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "base/handles/SmartPtr.h"

namespace net {

template <typename T>
class InstanceObject {
public:
    virtual ~InstanceObject() = default;
    InstanceObject(const InstanceObject&) = delete;
    InstanceObject& operator=(const InstanceObject&) = delete;

    // The operation has ended (successfully or not).
    virtual bool IsComplete() const { return m_complete.load() != 0; }
    // The operation has ended and failed.
    virtual bool IsFailed() const { return m_complete.load() != 0 && m_failed.load() != 0; }
    // The failure's text; read it only once IsComplete() is true.
    const std::u16string& GetErrorText() const { return m_errorText; }

    // A strong handle of this object; empty once its last strong handle is
    // gone (also while it is being destroyed).
    tpk::ut::SmartPtr<T> LockSelf() const { return m_self.Lock(); }
    tpk::ut::WeakPtr<T> GetWeakSelf() const { return m_self; }

    // Makes a new object and its first strong handle (strong and weak count 1
    // besides the object's own weak one), and gives the object its weak self.
    template <typename U = T, typename... Args>
    static tpk::ut::SmartPtr<U> MakeInstance(Args&&... args) {
        tpk::ut::SmartPtr<U> handle(new U(std::forward<Args>(args)...));
        static_cast<InstanceObject&>(*handle).m_self = tpk::ut::WeakPtr<T>(handle);
        return handle;
    }

protected:
    InstanceObject() = default;

    // Ends the operation successfully.
    void Complete() { m_complete.store(1); }
    // Ends the operation with a failure and its text.
    void Fail(std::u16string text) {
        m_errorText = std::move(text);
        m_failed.store(1);
        m_complete.store(1);
    }

private:
    std::u16string m_errorText;
    std::atomic<uint8_t> m_failed{0};
    std::atomic<uint8_t> m_complete{0};
    tpk::ut::WeakPtr<T> m_self;
};

template <typename T>
class AsyncObject {
public:
    AsyncObject() = default;
    explicit AsyncObject(tpk::ut::SmartPtr<T> operation) : m_operation(std::move(operation)) {}
    virtual ~AsyncObject() = default;

    const tpk::ut::SmartPtr<T>& Get() const { return m_operation; }
    T* operator->() const { return m_operation.Get(); }
    bool IsValid() const { return static_cast<bool>(m_operation); }
    // An empty holder is neither complete nor failed.
    bool IsComplete() const { return m_operation && m_operation->IsComplete(); }
    bool IsFailed() const { return m_operation && m_operation->IsFailed(); }

private:
    tpk::ut::SmartPtr<T> m_operation;
};

}  // namespace net
