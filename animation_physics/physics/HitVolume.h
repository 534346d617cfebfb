#pragma once
// A set of hit shapes (one per bone or part) that the hit queries test one
// by one while the world's broad phase sees a single box: the volume owns a
// box phantom, the only thing in the world, that encloses its enabled
// shapes, and one shape phantom per shape that never enters the world. A
// query finds the volume through the box phantom's property 1.
//
// Main thread: the owner writes the element matrices and calls Update once
// a frame, or stages them: a worker may write staged matrices and run
// StageBoxes while the main thread waits and nothing else touches the
// volume; the elements keep what they had (queries meanwhile see the last
// placement) until CommitStaged on the main thread copies the staged
// placement in and does the rest of Update. Queries call RefreshElements
// before they test the shapes. Query
// workers may call RefreshElements while the main thread waits for them and
// no one writes the matrices: the first call after an Update brings the
// element phantoms into place (they never enter the world), the others
// return at once, so the shapes may be read only after every worker is
// done. The volume holds one reference to each phantom. World units.
#include <atomic>
#include <cstdint>
#include <vector>

#include "animation_physics/physics/PhysicsCommon.h"
#include "base/math/Geometry.h"
#include "platform/physics/Body.h"
#include "platform/physics/World.h"

namespace xgs::game {
class SceneObject;
}

class HitVolume {
public:
    // The layer of volumes switched to fixed hit shapes.
    static constexpr uint32_t kFixedLayer = 13;

    struct Element {
        xgs::havok::PhysicsRef<pal::physics::ShapePhantom> phantom;
        tpk::mt::Box localBox;  // in the shape's own space
        tpk::mt::Box worldBox;  // after the last Update
        tpk::mt::Matrix matrix = tpk::mt::kIdentityMatrix;  // written by the owner
        bool enabled = true;
    };

    HitVolume() = default;
    ~HitVolume() { Clear(); }
    HitVolume(const HitVolume&) = delete;
    HitVolume& operator=(const HitVolume&) = delete;

    // Clears the volume and makes its (empty, not yet added) box phantom with
    // the filter word and properties 0 (owner), 1 (this) and 4 (the
    // counter's value, then incremented).
    void Initialize(pal::physics::World* world, uint32_t filterWord, int32_t* idCounter,
                    xgs::game::SceneObject* owner);
    // Appends an element for the shape; answers its index (-1 when the
    // volume is not initialised or the shape is missing).
    int32_t AddShape(const pal::physics::Shape* shape, const tpk::mt::Matrix& matrix, int32_t* idCounter,
                     xgs::game::SceneObject* owner);
    // Sets the property on every element's phantom (not on the box phantom).
    void SetPropertyAll(uint32_t key, uint64_t value);
    void RemovePropertyAll(uint32_t key);
    // Puts the box phantom and the element phantoms into the fixed layer;
    // elements added later still get the filter word given at Initialize.
    void SetFixedLayer();
    // Recomputes the box from the enabled elements and puts the box phantom
    // into the world (or takes it out when none is enabled).
    void Update();
    // The matrix element `index` takes at the next CommitStaged (a worker's
    // write, see above).
    tpk::mt::Matrix& StagedMatrix(size_t index);
    // Update's boxes for the staged placement: each enabled element's world
    // box from its staged matrix (its own when none was staged) and the box
    // enclosing them, kept for CommitStaged. Touches no world object.
    void StageBoxes();
    // Main thread: the staged placement into the elements, then Update's
    // world part with the staged box. An element enabled or disabled since
    // StageBoxes has the whole box recomputed here; without StageBoxes it
    // is Update with the staged matrices.
    void CommitStaged();
    // Forgets the staged placement.
    void DropStaged();
    // Moves the element phantoms to their matrices, once per Update (see
    // above for workers).
    void RefreshElements();
    // Starts loading the elements (to be written) and the box phantom.
    void Prefetch() const;
    // Starts loading the staged placement (to be read).
    void PrefetchStaged() const;
    // Drops every element and takes the box phantom out of the world.
    void Clear();

    size_t GetElementCount() const { return m_elements.size(); }
    Element& GetElement(size_t index) { return m_elements[index]; }
    const Element& GetElement(size_t index) const { return m_elements[index]; }
    pal::physics::AabbPhantom* GetBoxPhantom() const { return m_box.Get(); }
    pal::physics::World* GetWorld() const { return m_world; }
    uint32_t GetFilterWord() const { return m_filterWord; }
    // Whether the element phantoms still wait for the matrices of the last
    // Update: true until a RefreshElements has placed every one of them.
    bool IsDirty() const { return m_elementState.load(std::memory_order_acquire) != kPlaced; }
    // The index of the element whose phantom is `body`; -1, with the trace
    // "HitVolume::GetShapeHandle( not found. %X )", when none is.
    int32_t GetShapeHandle(const pal::physics::WorldObject* body) const;

    // The volume a world object names by its property 1, or null.
    static HitVolume* Of(const pal::physics::WorldObject& object);

private:
    pal::physics::World* m_world = nullptr;
    xgs::havok::PhysicsRef<pal::physics::AabbPhantom> m_box;
    std::vector<Element> m_elements;
    uint32_t m_filterWord = 0;
    // The element phantoms: waiting for the last Update's matrices, being
    // placed by the one caller of RefreshElements that claimed them, placed.
    enum ElementState : uint8_t { kWaiting, kPlacing, kPlaced };
    std::atomic<uint8_t> m_elementState{kPlaced};
    // A placement staged off the main thread, by element.
    struct Staged {
        tpk::mt::Matrix matrix = tpk::mt::kIdentityMatrix;
        tpk::mt::Box worldBox;
        bool hasMatrix = false;
        bool enabled = false;  // the element's flag when StageBoxes ran
    };
    std::vector<Staged> m_staged;
    tpk::mt::Vector m_stagedLo{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_stagedHi{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_stagedAny = false;
    bool m_boxesStaged = false;
    // The box phantom into the world with the box (lo.x not a number for a
    // box that is not finite), or out when no element is enabled.
    void PutBox(bool any, tpk::mt::Vector lo, tpk::mt::Vector hi);
};

namespace xgs::havok {

// Drops one reference of every physics object of a list and empties it.
template <typename T>
void ReleaseHkReferenceList(std::vector<PhysicsRef<T>>& list) {
    list.clear();
}

}  // namespace xgs::havok
