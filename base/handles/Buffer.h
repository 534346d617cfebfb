#pragma once
// Growable array with 16-byte aligned storage: {allocator, data, capacity,
// count}. Appending grows the capacity to 2 x capacity + 2 (0, 2, 6, 14, 30 ...)
// and it never shrinks by itself. Elements are copy-constructed one by one
// when the storage moves, so counted handles keep exact counts. Not
// synchronised: owners lock around it.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "base/handles/Allocator.h"

namespace tpk::ut {

template <typename T, typename Alloc = tpk::Allocator<T>>
class Buffer {
public:
    Buffer() = default;
    Buffer(std::initializer_list<T> items) {
        SetCapacity(items.size());
        for (const T& item : items) Append(item);
    }
    Buffer(const Buffer& other) { Assign(other); }
    Buffer(Buffer&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)),
          m_capacity(std::exchange(other.m_capacity, 0)),
          m_count(std::exchange(other.m_count, 0)) {}
    Buffer& operator=(const Buffer& other) {
        if (this != &other) Assign(other);
        return *this;
    }
    Buffer& operator=(Buffer&& other) noexcept {
        if (this != &other) {
            Free();
            m_data = std::exchange(other.m_data, nullptr);
            m_capacity = std::exchange(other.m_capacity, 0);
            m_count = std::exchange(other.m_count, 0);
        }
        return *this;
    }
    ~Buffer() { Free(); }

    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    uint64_t Count() const { return m_count; }
    uint64_t Capacity() const { return m_capacity; }
    bool Empty() const { return m_count == 0; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_count; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_count; }
    T& Back() { return m_data[m_count - 1]; }

    // Destroys the elements and gives the storage back.
    void Free() {
        if (!m_data) return;
        DestroyRange(0, m_count);
        m_count = 0;
        m_alloc.Deallocate(m_data);
        m_data = nullptr;
        m_capacity = 0;
    }

    // Reallocates to exactly n elements. n == capacity: true, no change.
    // n == 0 with storage: false, no change (only Free drops storage).
    // Throws std::bad_alloc when n elements cannot be allocated.
    bool SetCapacity(uint64_t n) {
        if (n == m_capacity) return true;
        if (n == 0) return false;
        if (sizeof(T) > 1 && n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        T* storage = m_alloc.Allocate(static_cast<size_t>(n));
        if (!storage) throw std::bad_alloc();
        uint64_t keep = m_count < n ? m_count : n;
        for (uint64_t i = 0; i < keep; ++i) {
            if constexpr (std::is_copy_constructible_v<T>) new (storage + i) T(m_data[i]);
            else new (storage + i) T(std::move(m_data[i]));
        }
        Free();
        m_data = storage;
        m_count = keep;
        m_capacity = n;
        return true;
    }

    void Assign(const Buffer& other) {
        Free();
        if (other.m_count == 0) return;
        SetCapacity(other.m_count);
        for (uint64_t i = 0; i < other.m_count; ++i) new (m_data + i) T(other.m_data[i]);
        m_count = other.m_count;
    }

    // Appends a copy; grows to 2 x capacity + 2 when full. False when the
    // storage could not grow.
    template <typename... Args>
    bool Append(Args&&... args) {
        if (m_count >= m_capacity && !SetCapacity(m_capacity * 2 + 2)) return false;
        new (m_data + m_count) T(std::forward<Args>(args)...);
        ++m_count;
        return true;
    }

    void Resize(uint64_t n, const T& fill = T()) {
        if (m_capacity < n) SetCapacity(n);
        // A local copy of the data pointer: stores through it cannot alias
        // the member, so byte fills become one memset.
        T* data = m_data;
        for (uint64_t i = m_count; i < n; ++i) new (data + i) T(fill);
        if (n < m_count) DestroyRange(n, m_count);
        m_count = n;
    }

    // Removes the element at index, keeping the order of the rest.
    void RemoveAt(uint64_t index) {
        if (index >= m_count) return;
        for (uint64_t i = index; i + 1 < m_count; ++i) m_data[i] = std::move(m_data[i + 1]);
        DestroyRange(m_count - 1, m_count);
        --m_count;
    }

    void Clear() {
        DestroyRange(0, m_count);
        m_count = 0;
    }

private:
    void DestroyRange(uint64_t from, uint64_t to) {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (uint64_t i = from; i < to; ++i) m_data[i].~T();
    }

    [[no_unique_address]] Alloc m_alloc;
    T* m_data = nullptr;
    uint64_t m_capacity = 0;
    uint64_t m_count = 0;
};

}  // namespace tpk::ut
