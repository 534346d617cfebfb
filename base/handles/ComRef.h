#pragma once
// Holds one interface pointer released with its own Release(); empty when
// null. Owned by one holder; not synchronised.
#include <utility>

namespace tpk::ut {

template <typename I>
class ComRef {
public:
    ComRef() = default;
    explicit ComRef(I* p) : m_ptr(p) {}
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& o) noexcept : m_ptr(std::exchange(o.m_ptr, nullptr)) {}
    ComRef& operator=(ComRef&& o) noexcept {
        if (this != &o) {
            Reset();
            m_ptr = std::exchange(o.m_ptr, nullptr);
        }
        return *this;
    }
    ~ComRef() { Reset(); }

    void Reset() {
        if (m_ptr) {
            m_ptr->Release();
            m_ptr = nullptr;
        }
    }
    void Attach(I* p) {
        Reset();
        m_ptr = p;
    }
    I* Get() const { return m_ptr; }
    I* operator->() const { return m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

private:
    I* m_ptr = nullptr;
};

}  // namespace tpk::ut
