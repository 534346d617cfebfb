/*
 * Groups several shapes behind one bounding box phantom, so that the broad phase meets a single
 * object and the shapes are looked at once that box is hit. New matrices reach the elements
 * directly, followed by Update, or through StagedMatrix, StageBoxes and CommitStaged, which keep
 * the arithmetic apart from the change to the live elements. Both paths end in PutBox, which
 * resizes the box and marks the element phantoms as waiting. RefreshElements later moves those
 * phantoms, so a volume that no query meets need not pay for it. Initialize has to come before
 * AddShape.
 */
#include "animation_physics/physics/HitVolume.h"

#include <cfloat>
#include <cmath>

#include "animation_physics/physics/CollisionFilter.h"
#include "base/text/DebugPrint.h"
#include "platform/os/Prefetch.h"

using xgs::havok::kPropertyHitVolume;
using xgs::havok::kPropertyOwner;
using xgs::havok::kPropertyPartIndex;
using xgs::havok::PointerProperty;

namespace {

// Serves corner pairs and centre/extent pairs alike; w is not looked at.
bool FiniteBox(const tpk::mt::Vector& lo, const tpk::mt::Vector& hi) {
    return std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(lo.z) && std::isfinite(hi.x) &&
           std::isfinite(hi.y) && std::isfinite(hi.z);
}

bool FiniteMatrix(const tpk::mt::Matrix& m) {
    for (const auto& row : m.m)
        for (float v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

// The box and the element phantoms both carry this property, so a hit on either leads back to the
// volume.
HitVolume* HitVolume::Of(const pal::physics::WorldObject& object) {
    if (!object.HasProperty(kPropertyHitVolume)) return nullptr;
    return xgs::havok::PropertyPointer<HitVolume>(object.GetProperty(kPropertyHitVolume));
}

// Starts over from an empty volume. The box is created here but enters the world in PutBox, once
// an element is enabled. With a counter at 5 the box takes part index 5, a first shape added with
// the same counter takes 6, and the counter is left at 7.
void HitVolume::Initialize(pal::physics::World* world, uint32_t filterWord, int32_t* idCounter,
                           xgs::game::SceneObject* owner) {
    Clear();
    m_world = world;
    m_filterWord = filterWord;
    m_elementState.store(kWaiting, std::memory_order_release);
    m_box = pal::physics::AabbPhantom::Create({}, filterWord);
    m_box->SetProperty(kPropertyHitVolume, PointerProperty(this));
    m_box->SetProperty(kPropertyOwner, PointerProperty(owner));
    // Widened through int64_t, so a negative counter keeps its sign in the 64-bit property.
    m_box->SetProperty(kPropertyPartIndex, idCounter ? static_cast<uint64_t>(static_cast<int64_t>(*idCounter)) : 0);
    if (idCounter) ++*idCounter;
}

// Returns the element's index, or -1 with the counter untouched when there is no box, no shape or
// no phantom. The given matrix places the new phantom; the element's own matrix, which Update and
// RefreshElements read, starts as identity.
int32_t HitVolume::AddShape(const pal::physics::Shape* shape, const tpk::mt::Matrix& matrix, int32_t* idCounter,
                            xgs::game::SceneObject* owner) {
    if (!m_box || !shape) return -1;
    Element element;
    element.phantom = pal::physics::ShapePhantom::Create(shape, xgs::havok::MatrixToTransform(matrix), m_filterWord);
    if (!element.phantom) return -1;
    element.phantom->SetProperty(kPropertyOwner, PointerProperty(owner));
    element.phantom->SetProperty(kPropertyPartIndex,
                                 idCounter ? static_cast<uint64_t>(static_cast<int64_t>(*idCounter)) : 0);
    if (idCounter) ++*idCounter;
    element.enabled = true;
    element.matrix = tpk::mt::kIdentityMatrix;
    pal::physics::Aabb box;
    shape->GetAabb(pal::physics::Transform{}, 0.0f, box);
    // Centre and half extents from the corners: a side from -1 to 3 gives centre 1 and extent 2.
    element.localBox.centre = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                               (box.min.z + box.max.z) * 0.5f, 1.0f};
    element.localBox.extent = {(box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f,
                               (box.max.z - box.min.z) * 0.5f, 1.0f};
    element.worldBox = element.localBox;
    // The online key registry of the element phantoms belongs to the online
    // game, which does not exist yet.
    element.phantom->SetProperty(kPropertyHitVolume, PointerProperty(this));
    m_elements.push_back(element);
    return static_cast<int32_t>(m_elements.size()) - 1;
}

// Reaches the element phantoms but not the bounding box.
void HitVolume::SetPropertyAll(uint32_t key, uint64_t value) {
    for (Element& element : m_elements) element.phantom->SetProperty(key, value);
}

void HitVolume::RemovePropertyAll(uint32_t key) {
    for (Element& element : m_elements) element.phantom->RemoveProperty(key);
}

// Call it after the shapes are added: AddShape filters by m_filterWord, which stays as it is here.
void HitVolume::SetFixedLayer() {
    if (m_box) {
        m_box->SetCollisionFilterInfo(SetCollisionLayer(m_box->GetCollisionFilterInfo(), kFixedLayer));
        // A box already in the world has to be filtered again there for the new layer to count.
        if (m_box->GetWorld()) m_box->GetWorld()->UpdateCollisionFilterOnObject(m_box.Get());
    }
    for (Element& element : m_elements)
        element.phantom->SetCollisionFilterInfo(SetCollisionLayer(element.phantom->GetCollisionFilterInfo(), kFixedLayer));
}

namespace {

// Grows [lo, hi] by an element's world box; a box that is not finite makes
// lo.x not a number (fmin and fmax skip such an operand; the box must not).
void Enclose(const tpk::mt::Box& b, tpk::mt::Vector& lo, tpk::mt::Vector& hi) {
    lo = {std::fmin(lo.x, b.centre.x - b.extent.x), std::fmin(lo.y, b.centre.y - b.extent.y),
          std::fmin(lo.z, b.centre.z - b.extent.z), 1.0f};
    hi = {std::fmax(hi.x, b.centre.x + b.extent.x), std::fmax(hi.y, b.centre.y + b.extent.y),
          std::fmax(hi.z, b.centre.z + b.extent.z), 1.0f};
    if (!FiniteBox(b.centre, b.extent)) lo.x = NAN;
}

// Inverted bounds, so the first box enclosed replaces both. With nothing enclosed they stay
// inverted, which is why PutBox is told separately whether there was any.
constexpr tpk::mt::Vector kEmptyLo{FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
constexpr tpk::mt::Vector kEmptyHi{-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};

}  // namespace

void HitVolume::Update() {
    if (!m_box) return;
    tpk::mt::Vector lo = kEmptyLo, hi = kEmptyHi;
    bool any = false;
    for (Element& element : m_elements) {
        if (!element.enabled) continue;
        tpk::mt::TransformBox(element.worldBox, element.localBox, element.matrix);
        Enclose(element.worldBox, lo, hi);
        any = true;
    }
    PutBox(any, lo, hi);
}

// Adds the box to its world or removes it, so it must not run while queries use that world.
void HitVolume::PutBox(bool any, tpk::mt::Vector lo, tpk::mt::Vector hi) {
    if (any) {
        if (m_world && !m_box->GetWorld()) m_world->AddPhantom(m_box.Get());
        if (!FiniteBox(lo, hi)) {
            tpk::DebugPrint("HitVolume::Update( error aabb. )\n");
            lo = {-1.0f, -1.0f, -1.0f, 1.0f};
            hi = {1.0f, 1.0f, 1.0f, 1.0f};
        }
        m_box->SetAabb({{lo.x, lo.y, lo.z, 0.0f}, {hi.x, hi.y, hi.z, 0.0f}});
    } else if (pal::physics::World* world = m_box->GetWorld()) {
        world->RemovePhantom(m_box.Get());
    }
    // The matrices may have changed, so the element phantoms are out of date until RefreshElements
    // runs.
    m_elementState.store(kWaiting, std::memory_order_release);
}

// The caller fills the returned matrix, as it already counts as staged. The reference lasts until
// the staged array is resized after a change in the number of elements.
tpk::mt::Matrix& HitVolume::StagedMatrix(size_t index) {
    if (m_staged.size() != m_elements.size()) m_staged.resize(m_elements.size());
    Staged& staged = m_staged[index];
    staged.hasMatrix = true;
    return staged.matrix;
}

// Writes staged data alone, leaving the live elements, the box and the world as they were until
// CommitStaged.
void HitVolume::StageBoxes() {
    if (!m_box) return;
    if (m_staged.size() != m_elements.size()) m_staged.resize(m_elements.size());
    tpk::mt::Vector lo = kEmptyLo, hi = kEmptyHi;
    bool any = false;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        const Element& element = m_elements[i];
        Staged& staged = m_staged[i];
        // Remembered so that CommitStaged can tell whether an element was switched on or off in
        // between.
        staged.enabled = element.enabled;
        if (!element.enabled) continue;
        tpk::mt::TransformBox(staged.worldBox, element.localBox, staged.hasMatrix ? staged.matrix : element.matrix);
        Enclose(staged.worldBox, lo, hi);
        any = true;
    }
    m_stagedLo = lo;
    m_stagedHi = hi;
    m_stagedAny = any;
    m_boxesStaged = true;
}

// Staged matrices are taken over in either case; the staged boxes count only if the number of
// elements and their enabled flags still match. An element disabled after StageBoxes, for example,
// sends this to Update. Changed matrices are not compared, so none may be set between StageBoxes
// and this call.
void HitVolume::CommitStaged() {
    const bool boxes = m_boxesStaged && m_staged.size() == m_elements.size();
    m_boxesStaged = false;
    bool same = boxes;
    for (size_t i = 0; i < m_staged.size() && i < m_elements.size(); ++i) {
        Element& element = m_elements[i];
        Staged& staged = m_staged[i];
        if (staged.hasMatrix) element.matrix = staged.matrix;
        staged.hasMatrix = false;
        if (!boxes) continue;
        if (staged.enabled != element.enabled) same = false;
        if (element.enabled && staged.enabled) element.worldBox = staged.worldBox;
    }
    if (!same) {
        Update();
        return;
    }
    if (m_box) PutBox(m_stagedAny, m_stagedLo, m_stagedHi);
}

// The matrices stay in memory, but with their flags cleared the next commit ignores them.
void HitVolume::DropStaged() {
    for (Staged& staged : m_staged) staged.hasMatrix = false;
    m_boxesStaged = false;
}

void HitVolume::Prefetch() const {
    const char* bytes = reinterpret_cast<const char*>(m_elements.data());
    for (size_t at = 0; at < m_elements.size() * sizeof(Element); at += 64) __builtin_prefetch(bytes + at, 1);
    if (m_box) __builtin_prefetch(m_box.Get());
}

void HitVolume::PrefetchStaged() const { pal::os::FetchLines(m_staged.data(), m_staged.size() * sizeof(Staged)); }

// A caller that finds the placing claimed returns at once without waiting, so its return does not
// mean the phantoms are in place.
void HitVolume::RefreshElements() {
    // The load first: once in place, a volume met by many bullets is only
    // read, not written, by the workers that meet it. One caller claims the
    // placing; the volume reads as placed only once every element is.
    uint8_t waiting = kWaiting;
    if (m_elementState.load(std::memory_order_acquire) != kWaiting ||
        !m_elementState.compare_exchange_strong(waiting, kPlacing, std::memory_order_acq_rel))
        return;
    for (Element& element : m_elements) {
        // Every element is placed by its matrix except one whose matrix holds
        // a value that is not finite: converted (through a quaternion), it
        // would hand the physics kit a transform of not-a-numbers, and every
        // hit test against the shape would compare against them. Such a shape
        // keeps its last placement, as the volume's box falls back to a unit
        // box for the same matrix.
        if (!FiniteMatrix(element.matrix)) continue;
        element.phantom->SetTransform(xgs::havok::MatrixToTransform(element.matrix));
    }
    // Publishes the transforms to threads that load this state with acquire. Matrices must not
    // change during the loop, since this store would overwrite a new waiting mark.
    m_elementState.store(kPlaced, std::memory_order_release);
}

// The handle is the index AddShape returned. The bounding box is not an element, so it yields -1.
int32_t HitVolume::GetShapeHandle(const pal::physics::WorldObject* body) const {
    for (size_t i = 0; i < m_elements.size(); ++i)
        if (m_elements[i].phantom.Get() == body) return static_cast<int32_t>(i);
    tpk::DebugPrint("HitVolume::GetShapeHandle( not found. %X )\n",
                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(body)));
    return -1;
}

// Handles from AddShape are void afterwards. The box leaves its world before its reference is
// released.
void HitVolume::Clear() {
    m_elements.clear();
    if (m_world && m_box) {
        if (pal::physics::World* world = m_box->GetWorld()) world->RemovePhantom(m_box.Get());
    }
    m_box.Release();
    m_world = nullptr;
    m_staged.clear();
    m_boxesStaged = false;
}
