#pragma once
// The plain types of the physics layer: four-float vectors, rotations and
// transforms, boxes, and the counted base of every physics object with the
// handle that holds one. Nothing here depends on the physics library, so
// any layer may include it. Units: world units (metres), seconds, radians.
#include <atomic>
#include <cstdint>
#include <utility>

namespace pal::physics {

// x, y, z, w with the layout of the engine's own vector (16-byte aligned).
struct alignas(16) Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// A unit rotation quaternion: (x, y, z) the vector part, w the scalar part;
// it turns a vector v into q v q*.
struct alignas(16) Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

// A rigid placement: rotate, then translate.
struct Transform {
    Quat rotation;
    Vector4 translation;
};

// v turned by q (w of the result is v's); q v q* for a unit q.
Vector4 Rotate(const Quat& q, const Vector4& v);
// v turned by q's inverse: from the rotated frame back into the unrotated one.
Vector4 RotateInverse(const Quat& q, const Vector4& v);
// A point placed by t: rotated, then translated (w 1).
Vector4 TransformPoint(const Transform& t, const Vector4& p);

// An axis-aligned box by its corners.
struct Aabb {
    Vector4 min;
    Vector4 max;
};

// The collision layer occupies the low five bits of every filter word.
constexpr uint32_t kLayerMask = 0x1F;

// Base of every object of the physics layer that callers hold: shapes,
// bodies, phantoms, constraints, worlds, filters. A new object carries one
// reference, its creator's. Any thread may add and remove references; the
// object is deleted when the last one goes.
class ReferencedObject {
public:
    ReferencedObject();
    ReferencedObject(const ReferencedObject&) = delete;
    ReferencedObject& operator=(const ReferencedObject&) = delete;

    void AddReference() const { m_references.fetch_add(1, std::memory_order_relaxed); }
    void RemoveReference() const;
    int32_t GetReferenceCount() const { return m_references.load(std::memory_order_relaxed); }

protected:
    virtual ~ReferencedObject();

private:
    mutable std::atomic<int32_t> m_references{1};
};

// A counted handle to one physics object. Adopt takes over a reference the
// caller already owns (a new object's); copying adds one; Release gives it
// back and clears the handle. Assigning a handle to itself changes nothing.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // Shares the object: adds a reference.
    explicit Ref(T* object) : m_object(object) {
        if (m_object) m_object->AddReference();
    }
    Ref(const Ref& other) : Ref(other.m_object) {}
    Ref(Ref&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <typename U>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}
    ~Ref() { Release(); }

    Ref& operator=(const Ref& other) {
        Set(other.m_object);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            Release();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }

    // Takes over the caller's reference of a new object.
    static Ref Adopt(T* object) {
        Ref r;
        r.m_object = object;
        return r;
    }
    // Releases the held object first, then holds object (adding a reference).
    void Set(T* object) {
        if (object == m_object) return;
        if (object) object->AddReference();
        T* old = std::exchange(m_object, object);
        if (old) old->RemoveReference();
    }
    void Release() {
        if (T* old = std::exchange(m_object, nullptr)) old->RemoveReference();
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

// The number of physics objects alive in the process; the physics system
// reports the ones left when it stops.
int32_t LiveObjectCount();

}  // namespace pal::physics
