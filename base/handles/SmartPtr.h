#pragma once
// Thread-safe shared handles. SmartPtr is a strong handle {control block,
// object}; WeakPtr observes the same block. The control block holds a strong
// count, a weak count that also counts every strong reference, the object and
// the function that destroys it. Counts change only by compare-and-swap from an
// observed non-zero value, so a count that reached zero stays zero; a handle's
// block word is cleared by compare-and-swap before its counts are touched, so
// two threads resetting one handle release one reference between them.
// Handles may be copied, locked and dropped on any thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace tpk::ut {

struct SmartPtrControlBlock {
    std::atomic<int32_t> strong{1};
    std::atomic<int32_t> weak{1};
    std::atomic<void*> object{nullptr};
    void (*destroy)(void*) = nullptr;

    static SmartPtrControlBlock* Create(void* object, void (*destroy)(void*));
    static void Free(SmartPtrControlBlock* block);

    // Conditional increment of a count: fails when the count is zero.
    static bool IncrementIfNonZero(std::atomic<int32_t>& count);
    // Takes a weak then a strong reference; false (and nothing held) when the
    // object is already gone.
    bool TryLock();
    // Takes a weak reference only.
    bool TryLockWeak() { return IncrementIfNonZero(weak); }
    // Gives back one strong reference (deleting the object at zero) and its
    // weak reference (freeing the block at zero).
    void ReleaseStrong();
    // Gives back one weak reference (freeing the block at zero).
    void ReleaseWeak();
};

namespace smartptr {
template <typename T>
struct DefaultDeleter {
    static void Destroy(void* p) { delete static_cast<T*>(p); }
};
}  // namespace smartptr

template <typename T>
class WeakPtr;

template <typename T, typename Deleter = smartptr::DefaultDeleter<T>>
class SmartPtr {
public:
    using element_type = T;

    SmartPtr() = default;
    SmartPtr(std::nullptr_t) {}
    // Takes ownership of a new object (strong 1, weak 1). A null object gives
    // an empty handle.
    explicit SmartPtr(T* object) {
        if (object) {
            m_block.store(SmartPtrControlBlock::Create(object, &Deleter::Destroy));
            m_object = object;
        }
    }
    SmartPtr(const SmartPtr& other) { CopyFrom(other.m_block.load(), other.m_object); }
    template <typename U, typename D, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SmartPtr(const SmartPtr<U, D>& other) {
        CopyFrom(other.Block(), static_cast<T*>(other.Get()));
    }
    SmartPtr(SmartPtr&& other) noexcept {
        m_block.store(other.m_block.exchange(nullptr));
        m_object = std::exchange(other.m_object, nullptr);
    }
    SmartPtr& operator=(const SmartPtr& other) {
        if (this != &other) Assign(other);
        return *this;
    }
    template <typename U, typename D, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SmartPtr& operator=(const SmartPtr<U, D>& other) {
        SmartPtr taken;
        taken.CopyFrom(other.Block(), static_cast<T*>(other.Get()));
        Replace(taken);
        return *this;
    }
    SmartPtr& operator=(SmartPtr&& other) noexcept {
        if (this != &other) {
            SmartPtr taken(std::move(other));
            Replace(taken);
        }
        return *this;
    }
    SmartPtr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }
    ~SmartPtr() { Reset(); }

    // Shares the source's object (empty when it is gone) in place of this
    // handle's. The new reference is taken before the old one is dropped: the
    // source may live inside the object this handle releases (p = p->next).
    void Assign(const SmartPtr& other) {
        SmartPtr taken;
        taken.CopyFrom(other.m_block.load(), other.m_object);
        Replace(taken);
    }

    void Reset() {
        if (!m_block.load()) return;
        m_object = nullptr;
        SmartPtrControlBlock* block = m_block.load();
        while (block && !m_block.compare_exchange_weak(block, nullptr)) {
        }
        if (!block) return;
        block->ReleaseStrong();
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool IsNull() const { return m_object == nullptr; }

    int32_t StrongCount() const {
        auto* b = m_block.load();
        return b ? b->strong.load() : 0;
    }
    int32_t WeakCount() const {
        auto* b = m_block.load();
        return b ? b->weak.load() : 0;
    }
    SmartPtrControlBlock* Block() const { return m_block.load(); }

    // Builds a handle sharing a block that the caller has already referenced
    // (used by WeakPtr::Lock and casts).
    static SmartPtr FromLockedBlock(SmartPtrControlBlock* block, T* object) {
        SmartPtr p;
        p.m_block.store(block);
        p.m_object = object;
        return p;
    }

private:
    void CopyFrom(SmartPtrControlBlock* block, T* object) {
        if (block && block->TryLock()) {
            m_block.store(block);
            m_object = block->object.load() ? object : nullptr;
        }
    }
    // Swaps in a handle that already holds its reference; the old words leave
    // in `taken`, whose destructor releases them after this handle is whole.
    void Replace(SmartPtr& taken) {
        T* object = std::exchange(m_object, taken.m_object);
        taken.m_object = object;
        taken.m_block.store(m_block.exchange(taken.m_block.load()));
    }

    std::atomic<SmartPtrControlBlock*> m_block{nullptr};
    T* m_object = nullptr;
};

template <typename T, typename... Args>
SmartPtr<T> MakeShared(Args&&... args) {
    return SmartPtr<T>(new T(std::forward<Args>(args)...));
}

template <typename T>
class WeakPtr {
public:
    WeakPtr() = default;
    template <typename U, typename D, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakPtr(const SmartPtr<U, D>& strong) {
        SmartPtrControlBlock* block = strong.Block();
        if (block && block->TryLockWeak()) {
            m_block.store(block);
            m_object = static_cast<T*>(strong.Get());
        }
    }
    WeakPtr(const WeakPtr& other) { CopyFrom(other.m_block.load(), other.m_object); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakPtr(const WeakPtr<U>& other) {
        CopyFrom(other.Block(), static_cast<T*>(other.UnsafeObject()));
    }
    WeakPtr& operator=(const WeakPtr& other) {
        if (this != &other) Assign(other);
        return *this;
    }
    WeakPtr(WeakPtr&& other) noexcept {
        m_block.store(other.m_block.exchange(nullptr));
        m_object = std::exchange(other.m_object, nullptr);
    }
    WeakPtr& operator=(WeakPtr&& other) noexcept {
        if (this != &other) {
            WeakPtr taken(std::move(other));
            Replace(taken);
        }
        return *this;
    }
    ~WeakPtr() { Reset(); }

    // As SmartPtr::Assign: the new reference first, then the old one goes.
    void Assign(const WeakPtr& other) {
        WeakPtr taken;
        taken.CopyFrom(other.m_block.load(), other.m_object);
        Replace(taken);
    }

    void Reset() {
        SmartPtrControlBlock* block = m_block.load();
        while (block && !m_block.compare_exchange_weak(block, nullptr)) {
        }
        if (!block) return;
        m_object = nullptr;
        block->ReleaseWeak();
    }

    // A strong handle, empty when the object is gone.
    SmartPtr<T> Lock() const {
        SmartPtrControlBlock* block = m_block.load();
        if (block && block->TryLock()) return SmartPtr<T>::FromLockedBlock(block, m_object);
        return SmartPtr<T>();
    }
    // A strong handle of a derived type; empty when the object is gone or is
    // not of that type.
    template <typename U>
    SmartPtr<U> LockAs() const {
        SmartPtr<T> base = Lock();
        U* derived = dynamic_cast<U*>(base.Get());
        if (!derived) return SmartPtr<U>();
        SmartPtrControlBlock* block = base.Block();
        if (!block->TryLock()) return SmartPtr<U>();
        return SmartPtr<U>::FromLockedBlock(block, derived);
    }

    bool Expired() const {
        SmartPtrControlBlock* block = m_block.load();
        return !block || block->strong.load() == 0;
    }
    bool IsEmpty() const { return m_block.load() == nullptr; }
    SmartPtrControlBlock* Block() const { return m_block.load(); }
    // The cached object pointer; valid only while a strong handle is held.
    T* UnsafeObject() const { return m_object; }
    int32_t WeakCount() const {
        auto* b = m_block.load();
        return b ? b->weak.load() : 0;
    }
    int32_t StrongCount() const {
        auto* b = m_block.load();
        return b ? b->strong.load() : 0;
    }
    // Same object (or both empty).
    bool operator==(const WeakPtr& other) const { return m_block.load() == other.m_block.load(); }

private:
    void CopyFrom(SmartPtrControlBlock* block, T* object) {
        if (block && block->TryLockWeak()) {
            m_block.store(block);
            m_object = object;
        }
    }
    void Replace(WeakPtr& taken) {
        T* object = std::exchange(m_object, taken.m_object);
        taken.m_object = object;
        taken.m_block.store(m_block.exchange(taken.m_block.load()));
    }

    std::atomic<SmartPtrControlBlock*> m_block{nullptr};
    T* m_object = nullptr;
};

// Converts a strong handle to a derived type by a checked cast; empty when
// the object is not of that type.
template <typename U, typename T, typename D>
SmartPtr<U> DynamicPointerCast(const SmartPtr<T, D>& p) {
    U* derived = dynamic_cast<U*>(p.Get());
    SmartPtrControlBlock* block = p.Block();
    if (!derived || !block || !block->TryLock()) return SmartPtr<U>();
    return SmartPtr<U>::FromLockedBlock(block, derived);
}

template <typename U, typename T, typename D>
SmartPtr<U> StaticPointerCast(const SmartPtr<T, D>& p) {
    SmartPtrControlBlock* block = p.Block();
    if (!p.Get() || !block || !block->TryLock()) return SmartPtr<U>();
    return SmartPtr<U>::FromLockedBlock(block, static_cast<U*>(p.Get()));
}

}  // namespace tpk::ut
